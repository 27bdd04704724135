#pragma once
// The desktop stand-in for the phone's ad SDK and its native glue. The desktop native layer
// routes the ad methods of the activity and the application here. It keeps what a real SDK
// keeps (which ads are loaded, what is on screen), runs the rewarded player's count-down on
// frame time, and calls the app's listener objects from a thread of its own, as a phone's
// SDK may, so the app must hand each call to the main thread before acting on it.
//
// Like the phone's SDK it loads a rewarded video when it starts and after each play.
//
// Settings (member "desktop.ads" of the settings, all optional):
//   {"fill": true,            // loads succeed; false: every load fails (no ad to show)
//    "reward_seconds": 15,    // the rewarded video's count-down, seconds of frame time
//    "auto": "ask"}           // "ask": the user closes; "watch": closes itself at the end;
//                             // "close-early": closes at once and confirms (no reward)
//
// What is on screen is read by the player view (platform/qt/AdPlayer) once a frame; its
// buttons call the user actions below, as do tests and scripts.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "platform/native/NativeLayer.h"

namespace platform {

// The listener interfaces of the ad SDK and of the app's native glue, and the activity
// methods that register them.
namespace AdListener {
inline constexpr const char* Reward = "com.bytedance.msdk.api.v2.ad.reward.GMRewardedAdListener";
inline constexpr const char* MyReward = "com.qv.push2.MyRewardListener";
inline constexpr const char* Interstitial = "com.bytedance.msdk.api.v2.ad.interstitialFull.GMInterstitialFullAdListener";
inline constexpr const char* BannerLoad = "com.bytedance.msdk.api.v2.ad.banner.GMBannerAdLoadCallback";
inline constexpr const char* Banner = "com.bytedance.msdk.api.v2.ad.banner.GMBannerAdListener";
inline constexpr const char* MyBanner = "com.qv.push2.MyBannerListener";
}  // namespace AdListener
namespace AdRegistrar {
inline constexpr const char* Reward = "setRewardListener";
inline constexpr const char* MyReward = "setMyRewardListener";
inline constexpr const char* Interstitial = "setInterstitialFullListener";
inline constexpr const char* BannerLoad = "setBannerLoadCallback";
inline constexpr const char* Banner = "setBannerListener";
inline constexpr const char* MyBanner = "setMyBannerListener";
}  // namespace AdRegistrar

class DesktopAdSdk {
 public:
  using ListenerLookup = std::function<std::shared_ptr<NativeListener>(const std::string& interfaceName)>;

  enum class RewardStage { None, Playing, Ended, ConfirmClose };
  struct RewardScreen {
    RewardStage stage = RewardStage::None;
    double secondsLeft = 0;
  };
  struct BannerScreen {
    bool shown = false;
    bool top = false;
    int height = 0;  // pixels, as the app asked
    int width = 0;
  };
  // 0 none, 1 interstitial, 2 full-screen.
  struct InterstitialScreen {
    int kind = 0;
  };

  static constexpr const char* kAdSource = "desktop";
  static constexpr const char* kEcpm = "1234";  // hundredths, as the glue reports it
  static constexpr int kBiddingType = 1;
  // The placement of the video loaded before the app asked for one.
  static constexpr const char* kPreloadPlacement = "desktop-preload";

  DesktopAdSdk(const nlohmann::json& settings, ListenerLookup lookup);
  ~DesktopAdSdk();  // makes the listener calls still queued, then stops the thread
  DesktopAdSdk(const DesktopAdSdk&) = delete;
  DesktopAdSdk& operator=(const DesktopAdSdk&) = delete;

  // The activity and application methods this answers.
  static bool Handles(const std::string& method);
  NativeValue Call(const std::string& method, const NativeArgs& args);

  // ---- what is on screen (main thread)
  RewardScreen Reward() const { return reward_; }
  BannerScreen Banner() const { return banner_; }
  InterstitialScreen Interstitial() const { return inter_; }
  bool Started() const { return started_; }
  std::string AutoMode() const { return auto_; }
  // Bumped on every change of what is on screen, so a view redraws only then.
  int Revision() const { return revision_; }

  // ---- the user (main thread)
  // The close button: after the count-down it closes with the reward; before, it asks.
  void TapRewardClose();
  // "关闭广告将无法获得奖励" answered yes: closes without reward.
  void ConfirmRewardClose();
  // Answered no: the video goes on.
  void CancelRewardClose();
  void TapRewardAd();
  void TapBanner();
  void CloseInterstitial();

  // Waits until every listener call queued so far has been made (tests; any thread but the
  // listener thread).
  void Flush();

 private:
  struct Pending {
    std::string interfaceName;
    std::string method;
    NativeArgs args;
  };
  void Emit(std::string interfaceName, std::string method, NativeArgs args = {});
  void ListenerThread();
  void ShowReward();
  void CloseReward(bool rewarded);
  // Loads the next rewarded video on the SDK's own account (at start and after a play).
  void PreloadReward();
  void Changed() { ++revision_; }

  bool fill_ = true;
  double rewardSeconds_ = 15;
  std::string auto_ = "ask";
  ListenerLookup lookup_;

  // Main-thread state.
  bool started_ = false;
  std::string rewardPlacement_;
  bool rewardReady_ = false;
  bool rewardClicked_ = false;
  int play_ = 0;  // the play under way, so a count-down of an earlier play stops
  RewardScreen reward_;
  std::map<int, bool> bannerLoaded_;  // by height asked at load
  bool anyBannerLoaded_ = false;
  BannerScreen banner_;
  bool interReady_[3] = {false, false, false};
  InterstitialScreen inter_;
  int revision_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // the count-down stops with this object

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Pending> queue_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace platform
