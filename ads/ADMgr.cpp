#include "ads/ADMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "account/NativeBridge.h"
#include "ads/GromoreAsApi.h"
#include "ads/RewardAd.h"
#include "app/Global.h"
#include "app/MessageManager.h"
#include "app/Notices.h"
#include "net/NetWorkUtil.h"
#include "net/RequestWeb.h"
#include "net/UserData.h"
#include "platform/core/Engine.h"
#include "platform/native/DesktopAdSdk.h"
#include "platform/native/NativeLayer.h"
#include "screens/GuideController.h"
#include "support/Log.h"
#include "support/TimeUtil.h"
#include "ui/ButtonAction.h"
#include "support/Singletons.h"

using ZarnGame::Log;
using ZarnGame::Notices::ShowTip;

namespace {

struct State {
  // Starts at creation, so the first rewarded play also has to wait out the cool-down from that
  // moment.
  ZarnGame::DateTime lastGetRewardVideoTime = ZarnGame::TimeUtil::Now();
  RewardCallBack callBack;
  GromoreInit gromoreInit;
  InterstitialAd interstitialAd;
  QuanpinAD quanpinAD;
  BannerMgr bannerMgr;  // its creation loads the banners
};

// Gives access to the slot without filling it, so the getters can answer null; S() is the access
// that creates.
std::unique_ptr<State>& Mgr() {
  static std::unique_ptr<State> state;
  return state;
}

State& S() {
  if (!Mgr()) Mgr() = std::make_unique<State>();
  return *Mgr();
}

void Tell(const std::string& text, const TipCallBack& tip) {
  ShowTip(text, 2.5f);
  if (tip) tip(text);
}

// ---- the six listener proxies: each call arrives on the SDK's thread and is handed to the
// main thread (the engine's posted work) before it touches anything of the app.

class MainThreadListener : public platform::NativeListener, public std::enable_shared_from_this<MainThreadListener> {
 public:
  // The engine is taken when the listener is made, since Invoke runs on another thread. Register
  // the listeners while an engine is current; otherwise their events are dropped.
  MainThreadListener() : engine_(platform::Engine::Current()) {}
  void Invoke(const std::string& method, const platform::NativeArgs& args) final {
    if (!engine_) return;
    // The posted work holds the listener and copies of the method and arguments, because the SDK's
    // call has returned by the time it runs. shared_from_this needs an owner, so listeners have to
    // be made with make_shared.
    engine_->Post([self = shared_from_this(), method, args] { self->OnMain(method, args); });
  }

 protected:
  virtual void OnMain(const std::string& method, const platform::NativeArgs& args) = 0;

 private:
  platform::Engine* engine_;
};

std::string TextAt(const platform::NativeArgs& args, size_t i) {
  // Answers may carry fewer arguments than expected or other types: a whole number becomes its
  // decimal text, and a missing or unconvertible argument becomes empty.
  if (i >= args.size()) return {};
  try {
    if (const auto* n = std::get_if<int64_t>(&args[i])) return std::to_string(*n);
    return platform::AsText(args[i]);
  } catch (const std::exception&) {
    return {};
  }
}

// The glue reports the eCPM in hundredths; the server gets it as a decimal.
std::string EcpmText(const std::string& hundredths) {
  char* end = nullptr;
  const double v = std::strtod(hundredths.c_str(), &end);
  // The whole text must be a number: "1234" gives 12.34, while "12a" stops early and gives "0", as
  // does an empty text.
  if (hundredths.empty() || end != hundredths.c_str() + hundredths.size()) return "0";
  std::ostringstream out;
  // Fifteen digits keep the decimal value without binary rounding noise: 12.34 stays "12.34" and
  // 1200 hundredths become "12".
  out << std::setprecision(15) << v / 100;
  return out.str();
}

class RewardInInterface : public MainThreadListener {
  void OnMain(const std::string& method, const platform::NativeArgs& args) override {
    if (method == "onRewardClick") {
      if (RewardAd::thisADisClick) return;
      RequestWeb::RewardVideoOnClick();
      RewardUtil::SendUserEventType(sEventType::OnRewardAdClick, true);
      RewardAd::thisADisClick = true;
    } else if (method == "onRewardVerify") {
      RewardUtil::ReportVerify();
    } else if (method == "onRewardedAdClosed") {
      RewardUtil::CommonVideoReward(RewardAd::type, RewardAd::videoRewardCallBackType, RewardAd::serveBackData);
      RewardAd::loadVideo(true);
    } else if (method == "onRewardedAdShowFail") {
      Log::W("rewarded video failed to show: " + TextAt(args, 0));
    }
  }
};

class MyRewardInInterface : public MainThreadListener {
  void OnMain(const std::string& method, const platform::NativeArgs& args) override {
    if (method == "showAD") {
      // The arguments come in a fixed order: source, video id, eCPM in hundredths, bidding type.
      // They are kept in RewardAd's static fields.
      RewardAd::adSource = TextAt(args, 0);
      RewardAd::videoID = TextAt(args, 1);
      RewardAd::pEcpm = EcpmText(TextAt(args, 2));
      RewardAd::biddingType = TextAt(args, 3);
      RewardAd::thisADisClick = false;
    } else if (method == "CloseAdNoReward") {
      // A video closed without a reward skips the reward handling but still loads its successor.
      RewardAd::loadVideo(true);
    }
  }
};

class InterstitalInInterface : public MainThreadListener {
  void OnMain(const std::string& method, const platform::NativeArgs&) override {
    if (method == "onInterstitialFullShow") {
      // Each showing starts with a fresh click flag, so one click per showing is reported.
      InterstitialAd::thisADisClick = false;
      RewardUtil::SendUserEventType(sEventType::OnInterAdShow, true);
      InterstitialAd::isInterstitialAdShow = true;
    } else if (method == "onInterstitialFullClick") {
      if (InterstitialAd::thisADisClick) return;
      RewardUtil::SendUserEventType(sEventType::OnInterAdClick, true);
      InterstitialAd::thisADisClick = true;
    } else if (method == "onInterstitialFullClosed") {
      InterstitialAd::isInterstitialAdShow = false;
      // The event may run after Reset has removed the manager; the getter then gives null and
      // nothing is loaded.
      if (auto* ad = ADMgr::GetInterstitialAd()) ad->loadInterstitialAd();
    }
  }
};

class BannerLoadInterface : public MainThreadListener {
  void OnMain(const std::string& method, const platform::NativeArgs&) override {
    // This flag decides in BannerMgr::ShowBanner between showing a banner and loading one.
    if (method == "onAdLoaded") GromoreAsApi::BannerAsApi::isBannerReady = true;
    if (method == "onAdFailedToLoad") GromoreAsApi::BannerAsApi::isBannerReady = false;
  }
};

class BannerInterface : public MainThreadListener {
  void OnMain(const std::string& method, const platform::NativeArgs&) override {
    if (method == "onAdClicked") {
      if (BannerAd::thisADisClick) return;
      RewardUtil::SendUserEventType(sEventType::OnBannerAdClick, true);
      BannerAd::thisADisClick = true;
    } else if (method == "onAdShowFail") {
      // A banner that failed to show no longer counts as ready, so the next request loads again.
      GromoreAsApi::BannerAsApi::isBannerReady = false;
    }
  }
};

class MyBannerInterface : public MainThreadListener {
  void OnMain(const std::string& method, const platform::NativeArgs&) override {
    if (method != "showAD") return;
    // This is what releases the waiting MoveWhenShown routine and lets ADMgr::HideBanner act.
    BannerMgr::BannerIsShow = true;
    RewardUtil::SendUserEventType(sEventType::OnBannerAdShow, true);
    BannerAd::thisADisClick = false;
  }
};

}  // namespace

// ---- rewarded play

bool ADMgr::PlayAD(sEventType eventType, VideoRewardCallBackType callBackType, RewardCallBack callBack,
                   TipCallBack tip) {
  return PlayAD(ADParams{eventType, callBackType, std::move(callBack)}, std::move(tip));
}

bool ADMgr::PlayAD(const ADParams& params, TipCallBack tip) {
  State& s = S();
  // A watched video whose reward check got no answer is claimed again before another plays.
  if (RewardUtil::HasUnclaimedPlay()) {
    RewardUtil::RetryClaim(params.callBack);
    return false;
  }
  if (Global::rewardRedCount <= 0) {
    if (ZarnGame::TimeUtil::IsOneDay(ZarnGame::TimeUtil::loginTime, ZarnGame::TimeUtil::Now())) {
      Tell(kNoVideosLeft, tip);
    } else {
      // A new day since sign-in: the silent sign-in brings the new day's allowance.
      RequestWeb::RequestGetUserDataRepeat();
    }
    return false;
  }
  if (ZarnGame::NetWorkUtil::IsNotNetwork()) {
    Tell(kNoNetwork, tip);
    return false;
  }
  if (!RewardAd::hasAdReady()) {
    RequestWeb::RequestFailReward();
    ShowTip(kLoading, 2.5f);
    RewardAd::loadVideo(false);
    if (tip) tip(kLoading);
    return false;
  }
  s.callBack = params.callBack;
  RewardAd::GetRewardADConfig(params.eventType, params.videoRewardCallBackType, params.callBack);
  const ZarnGame::DateTime now = ZarnGame::TimeUtil::Now();
  const auto elapsed = now - s.lastGetRewardVideoTime;
  s.lastGetRewardVideoTime = now;
  const double cd = GlobalRecords::gameConfig.cVideoCD;
  const double elapsedSeconds = std::chrono::duration<double>(elapsed).count();
  if (elapsedSeconds > cd) {
    RewardAd::ShowReward();
    return true;
  }
  // This attempt restarted the cool-down: the next one plays after the whole of it.
  Tell(CoolDownTip(cd), tip);
  return false;
}

std::string ADMgr::CoolDownTip(double secondsLeft) {
  const int wait = std::max(1, static_cast<int>(std::ceil(secondsLeft)));
  return std::string(NOT_ClickAD) + "，" + std::to_string(wait) + "秒后再试";
}

// Asking for the time creates the manager if needed, which also loads the banners.
ZarnGame::DateTime ADMgr::lastGetRewardVideoTime() { return S().lastGetRewardVideoTime; }

namespace {
void Bind(const platform::ui::Button& button, const platform::ui::TextElement& countDown, bool grey,
          std::function<void()> action) {
  ExtendUtil::ButtonAction(button, std::move(action));
  platform::ui::TextElement text = countDown;
  text.SetText("");
  if (grey) text.node().SetActive(false);  // the cool-down overlay starts finished
}
}  // namespace

void ADMgr::Add_ADListener(const platform::ui::Button& button, const platform::ui::TextElement& countDown,
                           ADParams params, bool grey, TipCallBack tip) {
  // The parameters are moved into the click action, because the click comes long after this call
  // has returned.
  Bind(button, countDown, grey, [params = std::move(params), tip = std::move(tip)] { PlayAD(params, tip); });
}

void ADMgr::Add_ADListener(const platform::ui::Button& button, const platform::ui::TextElement& countDown,
                           ADParams params, bool grey, TipCallBack tip, std::function<void()> after) {
  Bind(button, countDown, grey, [params = std::move(params), tip = std::move(tip), after = std::move(after)] {
    PlayAD(params, tip);
    // Runs after the attempt whether or not a video was shown, as the result of PlayAD is not
    // looked at.
    if (after) after();
  });
}

void ADMgr::Add_ADListenerIf(const platform::ui::Button& button, const platform::ui::TextElement& countDown,
                             ADParams params, bool grey, TipCallBack tip, std::function<bool()> canPlay) {
  Bind(button, countDown, grey, [params = std::move(params), tip = std::move(tip), canPlay = std::move(canPlay)] {
    // The condition is asked at each click, not at binding time. An empty condition blocks the
    // play.
    if (canPlay && canPlay()) PlayAD(params, tip);
  });
}

void ADMgr::Add_ADListener(const platform::ui::Button& button, const platform::ui::TextElement& countDown,
                           ADParams params, bool grey, TipCallBack tip, std::function<void()> other,
                           std::function<bool()> instead) {
  Bind(button, countDown, grey,
       [params = std::move(params), tip = std::move(tip), other = std::move(other), instead = std::move(instead)] {
         // When the condition holds, the other action takes the place of the video. An empty
         // condition means the video plays.
         if (instead && instead()) {
           if (other) other();
         } else {
           PlayAD(params, tip);
         }
       });
}

void ADMgr::Remove_ADListener(const platform::ui::Button& button, bool grey) {
  platform::ui::Button b = button;
  // Removes all click actions of the button, including ones that other code added.
  b.RemoveAllClicks();
}

void ADMgr::AddRewardClearCountListener(std::function<void()> action) {
  RewardUtil::AddRewardClearCountListener(std::move(action));
}
void ADMgr::AddCheckTaskListener(std::function<void()> action) { RewardUtil::AddCheckTaskListener(std::move(action)); }

// ---- start

void ADMgr::RegisterSdkListeners() {
  auto& layer = platform::NativeLayer::Inst();
  const platform::NativeRef activity = NativeBridge::CurrentActivity();
  // Names and listeners are paired by position: entry i here belongs to entry i of the listeners
  // array below. Keep both in the same order, and adapt the loop bound when adding a pair.
  const std::pair<const char*, const char*> names[] = {
      {platform::AdRegistrar::Reward, platform::AdListener::Reward},
      {platform::AdRegistrar::MyReward, platform::AdListener::MyReward},
      {platform::AdRegistrar::Interstitial, platform::AdListener::Interstitial},
      {platform::AdRegistrar::BannerLoad, platform::AdListener::BannerLoad},
      {platform::AdRegistrar::Banner, platform::AdListener::Banner},
      {platform::AdRegistrar::MyBanner, platform::AdListener::MyBanner}};
  std::shared_ptr<platform::NativeListener> listeners[] = {
      std::make_shared<RewardInInterface>(),     std::make_shared<MyRewardInInterface>(),
      std::make_shared<InterstitalInInterface>(), std::make_shared<BannerLoadInterface>(),
      std::make_shared<BannerInterface>(),        std::make_shared<MyBannerInterface>()};
  for (size_t i = 0; i < 6; ++i) layer.RegisterListener(activity, names[i].first, names[i].second, listeners[i]);
  RewardAd::InstallBodySources();
}

void ADMgr::InitGromore(const std::string& channel) { S().gromoreInit.Init(channel); }

// Lets the caller choose when the manager is built, and with it when the first banners load; later
// calls change nothing.
void ADMgr::EnsureCreated() { S(); }

// ---- the other kinds

void ADMgr::AddIntADPlayRuleListener(PlayRule playRule, ClearRule clearRule) {
  // The first registration also loads the ad if the server flag allows it, so it serves as the
  // start of this ad kind.
  S().interstitialAd.SetADPlayRuleListener(std::move(playRule), std::move(clearRule));
}
void ADMgr::AddQuanPingADPlayRuleListener(PlayRule playRule, ClearRule clearRule) {
  S().quanpinAD.SetADPlayRuleListener(std::move(playRule), std::move(clearRule));
}
void ADMgr::AddBannerADPlayRuleListener(PlayRule playRule, ClearRule clearRule) {
  S().bannerMgr.SetADPlayRuleListener(std::move(playRule), std::move(clearRule));
}

// Returns the opposite of the build setting. Callers negate it again, so ads pass exactly when
// local_gameConfig.IsNOBanner_Int is true.
bool ADMgr::IsNoBanner_Int() { return !Global::local_gameConfig.IsNOBanner_Int; }

void ADMgr::PlayADInt(const ADObjects& objs) {
  // These two gates come before the server flag and the play rule, which the ad object checks
  // itself. A closed gate also leaves the manager uncreated.
  if (ZarnGame::GuideController::HasGuide() && !IsNoBanner_Int()) S().interstitialAd.ShowIntersitial(objs);
}

void ADMgr::PlayADQuanpin(const ADObjects& objs) {
  if (ZarnGame::GuideController::HasGuide() && !IsNoBanner_Int()) S().quanpinAD.PlayQuanpinAD(objs);
}

void ADMgr::Banner(BannerType type, int& height, BannerPos& bannerPos, bool moveUI, float sourcePosY,
                   const platform::ui::Node& bg, const ADObjects& objs) {
  // Cleared here as well, since a closed gate skips ShowBanner and callers must still get "no
  // banner".
  height = 0;
  bannerPos = BannerPos::None;
  if (ZarnGame::GuideController::HasGuide() && !IsNoBanner_Int())
    S().bannerMgr.ShowBanner(type, height, bannerPos, moveUI, bg, sourcePosY, objs);
}

void ADMgr::SwitchBannerWithLong(int& height, BannerPos& bannerPos, bool moveUI, float sourcePosY,
                                 const platform::ui::Node& bg, const ADObjects& objs) {
  Banner(BannerType::Long, height, bannerPos, moveUI, sourcePosY, bg, objs);
}
void ADMgr::SwitchBannerWithMid(int& height, BannerPos& bannerPos, bool moveUI, float sourcePosY,
                                const platform::ui::Node& bg, const ADObjects& objs) {
  Banner(BannerType::Mid, height, bannerPos, moveUI, sourcePosY, bg, objs);
}
void ADMgr::PlayBannerWithLongORMid(int& height, BannerPos& bannerPos, bool moveUI, float sourcePosY,
                                    const platform::ui::Node& bg, const ADObjects& objs) {
  Banner(BannerType::LongOrMid, height, bannerPos, moveUI, sourcePosY, bg, objs);
}

void ADMgr::HideBanner(BannerHeightType bannerHeightType, bool isClean) {
  // Acts only once the SDK has reported a banner as shown; hiding also loads the next one of the
  // given height.
  if (ZarnGame::GuideController::HasGuide() && !IsNoBanner_Int() && BannerMgr::BannerIsShow)
    S().bannerMgr.HideBanner(bannerHeightType, isClean);
}

void ADMgr::HideBanner(bool isClean) {
  // Without a height, the banner manager uses the one chosen by its last request.
  if (ZarnGame::GuideController::HasGuide() && !IsNoBanner_Int() && BannerMgr::BannerIsShow)
    S().bannerMgr.HideBanner(isClean);
}

// Null before first use and after Reset. The three getters never create the manager, so a late SDK
// event cannot bring it back.
BannerMgr* ADMgr::GetBannerMgr() { return Mgr() ? &Mgr()->bannerMgr : nullptr; }
InterstitialAd* ADMgr::GetInterstitialAd() { return Mgr() ? &Mgr()->interstitialAd : nullptr; }
QuanpinAD* ADMgr::GetQuanpinAD() { return Mgr() ? &Mgr()->quanpinAD : nullptr; }

void ADMgr::Reset() {
  // Destroying the state also ends a waiting banner move. The flags below are static and would
  // outlive it, so they are set back one by one.
  Mgr().reset();
  RewardAd::Reset();
  RewardUtil::Reset();
  GromoreID::Reset();
  GromoreAsApi::BannerAsApi::isBannerReady = false;
  BannerMgr::BannerIsShow = false;
  BannerAd::thisADisClick = false;
  BannerAd::isSuccessCallBackCompleted.clear();
  InterstitialAd::isInterstitialAdShow = false;
  InterstitialAd::thisADisClick = false;
  ADBase::PopUpShowing = false;
}

namespace ZarnGame {
void InstallAdListeners() {
  auto* bus = Message::MessageManager::Inst();
  static Message::Subscription show, load, play;
  bus->Resubscribe<RewardVideoRegistered>(show,
                                          [](const RewardVideoRegistered&) { GromoreAsApi::RewardAsApi::ShowAdReward(); });
  bus->Resubscribe<RewardVideoLoadRequested>(load, [](const RewardVideoLoadRequested&) { RewardAd::loadVideo(false); });
  bus->Resubscribe<RewardPlayRequested>(play, [](const RewardPlayRequested& request) {
    sEventType event = sEventType::UIRewardVideo;
    for (int i = 0; i <= static_cast<int>(sEventType::UIRewardVideo); ++i)
      if (sEventTypeName(static_cast<sEventType>(i)) == request.eventName) event = static_cast<sEventType>(i);
    // The button's own callback (a pop-up closes its window on the reward), if it sent one.
    ADMgr::PlayAD(event, VideoRewardCallBackType::Common, request.onReward);
  });
}
}  // namespace ZarnGame

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { ADMgr::Reset(); });
}  // namespace
