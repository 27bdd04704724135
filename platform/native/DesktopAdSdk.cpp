/*
 * Simulates an ad SDK: commands arrive by name in Call, which updates what is loaded and on screen
 * and queues the matching listener calls. The user actions change the same screen state and report
 * through the same queue. One thread empties that queue in order, outside the lock, so listeners
 * never run on the thread that caused the event. Only the queue and its flags are guarded by the
 * mutex; the ad state belongs to the main thread. A rewarded video moves from Playing to Ended or
 * ConfirmClose, and CloseReward finishes it and loads the next.
 */
#include "platform/native/DesktopAdSdk.h"

#include <set>

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"

namespace platform {
namespace {

// A missing level or one of the wrong type yields an empty object, so the constructor keeps its
// defaults instead of failing.
nlohmann::json AdSettings(const nlohmann::json& settings) {
  if (!settings.is_object()) return nlohmann::json::object();
  auto desktop = settings.find("desktop");
  if (desktop == settings.end() || !desktop->is_object()) return nlohmann::json::object();
  auto ads = desktop->find("ads");
  return ads != desktop->end() && ads->is_object() ? *ads : nlohmann::json::object();
}

// The index counts from 0 but the message from 1: i = 1 reports "missing argument 2".
int64_t IntArg(const NativeArgs& args, size_t i, const std::string& method) {
  if (i >= args.size()) throw NativeError(method + ": missing argument " + std::to_string(i + 1));
  return AsInt(args[i]);
}

std::string TextArg(const NativeArgs& args, size_t i, const std::string& method) {
  if (i >= args.size()) throw NativeError(method + ": missing argument " + std::to_string(i + 1));
  return AsText(args[i]);
}

// Waits a frame before the first tick, so showing a video never ends it in the same call. The life
// check must come between the wait and the tick, because the tick uses the SDK object, which may
// have been destroyed meanwhile.
Task<> CountDown(std::weak_ptr<int> life, int play, std::function<bool(int, double)> tick) {
  while (true) {
    co_await NextFrame();
    if (life.expired()) co_return;
    if (!tick(play, Engine::Inst().DeltaTime())) co_return;
  }
}

}  // namespace

DesktopAdSdk::DesktopAdSdk(const nlohmann::json& settings, ListenerLookup lookup) : lookup_(std::move(lookup)) {
  const nlohmann::json ads = AdSettings(settings);
  if (auto it = ads.find("fill"); it != ads.end() && it->is_boolean()) fill_ = it->get<bool>();
  // Zero is accepted and ends the video on its first tick; a negative or non-numeric value keeps
  // the default.
  if (auto it = ads.find("reward_seconds"); it != ads.end() && it->is_number() && it->get<double>() >= 0)
    rewardSeconds_ = it->get<double>();
  if (auto it = ads.find("auto"); it != ads.end() && it->is_string()) {
    const std::string mode = it->get<std::string>();
    if (mode == "ask" || mode == "watch" || mode == "close-early")
      auto_ = mode;
    else
      Report(LogLevel::Warning, "desktop.ads.auto: unknown mode \"" + mode + "\"; the user closes the video");
  }
  // Started last, so the thread finds the lookup and the settings already in place.
  thread_ = std::thread([this] { ListenerThread(); });
}

DesktopAdSdk::~DesktopAdSdk() {
  {
    // Setting the flag under the mutex keeps the listener thread from missing it between testing
    // its condition and going to sleep. The join then waits for queued calls to finish, so this
    // object must not be destroyed from a listener.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// Keep this set in step with the branches of Call: a name listed here without a branch ends in the
// NativeError at its end.
bool DesktopAdSdk::Handles(const std::string& method) {
  static const std::set<std::string> methods = {
      "InitGroMoreSdk", "GoReward",           "showRewardAd",       "isRewardReady",       "GoBanner",
      "showBannerAd",   "clearStatus",        "GoInterstitialFull", "showInterFullAd",     "isInterstitialReady",
      "GoInterstitialFull2", "showInterFullAd2", "isInterstitialReady2"};
  return methods.count(method) > 0;
}

// Only the readiness questions answer through the return value; other outcomes reach the app later
// through the listener queue.
NativeValue DesktopAdSdk::Call(const std::string& method, const NativeArgs& args) {
  if (method == "InitGroMoreSdk") {
    // Read only so that a call without its second argument throws before anything is marked as
    // started.
    TextArg(args, 1, method);  // the channel
    started_ = true;
    // As the phone's SDK does, a rewarded video is loaded at start, so a first play finds one.
    PreloadReward();
    return std::monostate{};
  }
  if (method == "GoReward") {
    rewardPlacement_ = TextArg(args, 0, method);
    rewardReady_ = fill_ && !rewardPlacement_.empty();
    if (!rewardReady_) Report(LogLevel::Info, "desktop ads: no rewarded video to load");
    return std::monostate{};
  }
  // A video loaded during a play does not count as ready until that play is closed.
  if (method == "isRewardReady") return rewardReady_ && reward_.stage == RewardStage::None;
  if (method == "showRewardAd") {
    ShowReward();
    return std::monostate{};
  }
  if (method == "GoBanner") {
    TextArg(args, 0, method);
    const int width = static_cast<int>(IntArg(args, 1, method));
    const int height = static_cast<int>(IntArg(args, 2, method));
    banner_.width = width;
    anyBannerLoaded_ = fill_;
    bannerLoaded_[height] = fill_;
    if (fill_)
      Emit(AdListener::BannerLoad, "onAdLoaded");
    else
      Emit(AdListener::BannerLoad, "onAdFailedToLoad", {std::string("no fill")});
    return std::monostate{};
  }
  if (method == "showBannerAd") {
    const int64_t where = IntArg(args, 0, method);
    const int height = static_cast<int>(IntArg(args, 1, method));
    if (!anyBannerLoaded_) {
      Emit(AdListener::Banner, "onAdShowFail", {std::string("no banner loaded")});
      return std::monostate{};
    }
    banner_.shown = true;
    // Only 1 means the top; any other number leaves the flag false.
    banner_.top = where == 1;
    banner_.height = height;
    Changed();
    Emit(AdListener::MyBanner, "showAD");
    Emit(AdListener::Banner, "onAdShow");
    return std::monostate{};
  }
  if (method == "clearStatus") {
    banner_.shown = false;
    anyBannerLoaded_ = false;
    bannerLoaded_.clear();
    Changed();
    return std::monostate{};
  }
  // The trailing digit picks the slot in interReady_: "showInterFullAd2" uses 2, "showInterFullAd"
  // uses 1.
  const int kind = method.back() == '2' ? 2 : 1;
  if (method == "GoInterstitialFull" || method == "GoInterstitialFull2") {
    interReady_[kind] = fill_ && !TextArg(args, 0, method).empty();
    return std::monostate{};
  }
  if (method == "isInterstitialReady" || method == "isInterstitialReady2") return interReady_[kind];
  if (method == "showInterFullAd" || method == "showInterFullAd2") {
    // Unlike a rewarded video, a show that cannot happen is dropped without telling a listener.
    if (!interReady_[kind] || inter_.kind != 0) return std::monostate{};
    // Showing uses up the load; the app must ask for the next one, as nothing reloads it here.
    interReady_[kind] = false;
    inter_.kind = kind;
    Changed();
    Emit(AdListener::Interstitial, "onInterstitialFullShow");
    return std::monostate{};
  }
  throw NativeError("no native ad method " + method);
}

void DesktopAdSdk::ShowReward() {
  if (!rewardReady_ || reward_.stage != RewardStage::None) {
    Emit(AdListener::Reward, "onRewardedAdShowFail", {std::string(rewardReady_ ? "a video is playing" : "no video loaded")});
    return;
  }
  rewardReady_ = false;
  rewardClicked_ = false;
  reward_ = {RewardStage::Playing, rewardSeconds_};
  // Each play gets its own number and closing raises it again. The first play is 1, its close
  // makes 2, and the next play is 3, so a count-down still holding 1 stops at its next tick.
  const int play = ++play_;
  Changed();
  Emit(AdListener::MyReward, "showAD",
       {std::string(kAdSource), rewardPlacement_, std::string(kEcpm), int64_t{kBiddingType}});
  Emit(AdListener::Reward, "onRewardedAdShow");
  // Takes the same steps as a user, Playing to ConfirmClose to closed, and returns before a
  // count-down is started.
  if (auto_ == "close-early") {
    TapRewardClose();
    ConfirmRewardClose();
    return;
  }
  // Without an engine there are no frames to count, so the video stays in Playing until it is
  // closed by hand.
  if (!Engine::Current()) return;
  Spawn(CountDown(life_, play, [this](int which, double dt) {
    // ConfirmClose passes this test, so time keeps running while the question is open: with 2
    // seconds left, a question open for 1.5 leaves 0.5 after a cancel.
    if (which != play_ || reward_.stage == RewardStage::None) return false;
    reward_.secondsLeft -= dt;
    if (reward_.secondsLeft > 0) return true;
    // The video has ended (also over an open close question): the reward is earned.
    reward_ = {RewardStage::Ended, 0};
    Changed();
    // Queued before any close, so the listener hears of the reward first.
    Emit(AdListener::Reward, "onRewardVerify", {std::string("reward")});
    if (auto_ == "watch") CloseReward(true);
    return false;
  }));
}

// While the close question is open neither branch applies, so a second tap changes nothing.
void DesktopAdSdk::TapRewardClose() {
  if (reward_.stage == RewardStage::Ended) {
    CloseReward(true);
  } else if (reward_.stage == RewardStage::Playing) {
    reward_.stage = RewardStage::ConfirmClose;
    Changed();
  }
}

void DesktopAdSdk::ConfirmRewardClose() {
  if (reward_.stage == RewardStage::ConfirmClose) CloseReward(false);
}

void DesktopAdSdk::CancelRewardClose() {
  if (reward_.stage != RewardStage::ConfirmClose) return;
  reward_.stage = RewardStage::Playing;
  Changed();
}

void DesktopAdSdk::TapRewardAd() {
  if (reward_.stage == RewardStage::None) return;
  Emit(AdListener::Reward, "onRewardClick");
}

void DesktopAdSdk::PreloadReward() {
  // A placement the app has chosen is kept for later loads; the preload name only fills an empty
  // one.
  if (rewardPlacement_.empty()) rewardPlacement_ = kPreloadPlacement;
  rewardReady_ = fill_;
  if (!rewardReady_) Report(LogLevel::Info, "desktop ads: no rewarded video to load");
}

// State is cleared and the next video loaded before the closing call is queued, so an app that
// reacts to it by asking for readiness sees the new load.
void DesktopAdSdk::CloseReward(bool rewarded) {
  reward_ = {};
  ++play_;
  // The next video loads after each play.
  PreloadReward();
  Changed();
  if (rewarded)
    Emit(AdListener::Reward, "onRewardedAdClosed");
  else
    Emit(AdListener::MyReward, "CloseAdNoReward");
}

void DesktopAdSdk::TapBanner() {
  if (banner_.shown) Emit(AdListener::Banner, "onAdClicked");
}

void DesktopAdSdk::CloseInterstitial() {
  // Keeps a second close from reporting the same ad twice.
  if (inter_.kind == 0) return;
  inter_.kind = 0;
  Changed();
  Emit(AdListener::Interstitial, "onInterstitialFullClosed");
}

void DesktopAdSdk::Emit(std::string interfaceName, std::string method, NativeArgs args) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(interfaceName), std::move(method), std::move(args)});
  }
  wake_.notify_one();
}

void DesktopAdSdk::ListenerThread() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    // Stopping is honoured only once the queue is empty; with calls left, the loop goes on and
    // makes them.
    if (queue_.empty()) {
      if (stop_) return;
      continue;
    }
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the removal, so Flush cannot mistake an empty queue for a
    // finished call.
    busy_ = true;
    // The lookup and the listener run unlocked; a listener that led to Emit would otherwise
    // deadlock on this mutex.
    lock.unlock();
    std::shared_ptr<NativeListener> listener = lookup_ ? lookup_(next.interfaceName) : nullptr;
    if (!listener) {
      Report(LogLevel::Warning, "desktop ads: no listener registered for " + next.interfaceName + " (" + next.method + ")");
    } else {
      // An exception escaping the thread would end the process, so a failing listener is logged
      // and the next call still goes out.
      try {
        listener->Invoke(next.method, next.args);
      } catch (const std::exception& e) {
        Report(LogLevel::Error, "desktop ads: listener " + next.method + " failed: " + e.what());
      }
    }
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

void DesktopAdSdk::Flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

}  // namespace platform
