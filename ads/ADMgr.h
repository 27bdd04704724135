#pragma once
// The one entry point through which the app asks for ads: the rewarded play under its rules
// (daily allowance, network, readiness, click cool-down), the build switch in front of the
// other kinds, the custom rule registrations, button bindings, and the SDK start.
#include <memory>
#include <string>

#include "ads/ADBase.h"
#include "ads/ADTypes.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "support/DateTime.h"

class ADMgr {
 public:
  static constexpr const char* NOT_ClickAD = "请勿频繁点击广告";
  static constexpr const char* kNoVideosLeft = "今日激励视频观看次数已达上限";
  static constexpr const char* kNoNetwork = "请检查您的设备是否链接网络";
  static constexpr const char* kLoading = "广告加载中，请稍后再试";

  static bool PlayAD(sEventType eventType, VideoRewardCallBackType callBackType, RewardCallBack callBack,
                     TipCallBack tip = {});
  static bool PlayAD(const ADParams& params, TipCallBack tip = {});
  // The refusal of an attempt within the cool-down: "请勿频繁点击广告，N秒后再试".
  static std::string CoolDownTip(double secondsLeft);

  // Binds the button to a rewarded play (click sound and press effect).
  static void Add_ADListener(const platform::ui::Button& button, const platform::ui::TextElement& countDown, ADParams params,
                             bool grey, TipCallBack tip);
  // ... then runs `after`.
  static void Add_ADListener(const platform::ui::Button& button, const platform::ui::TextElement& countDown, ADParams params,
                             bool grey, TipCallBack tip, std::function<void()> after);
  // ... plays only while `canPlay` answers true (never when it is empty).
  static void Add_ADListenerIf(const platform::ui::Button& button, const platform::ui::TextElement& countDown, ADParams params,
                               bool grey, TipCallBack tip, std::function<bool()> canPlay);
  // ... `other` when `instead` answers true, else plays (plays when `instead` is empty).
  static void Add_ADListener(const platform::ui::Button& button, const platform::ui::TextElement& countDown, ADParams params,
                             bool grey, TipCallBack tip, std::function<void()> other, std::function<bool()> instead);
  static void Remove_ADListener(const platform::ui::Button& button, bool grey);
  static void Remove_ADListenerWithFunc(const platform::ui::Button& button, bool grey) { Remove_ADListener(button, grey); }

  static void AddRewardClearCountListener(std::function<void()> action);
  static void AddCheckTaskListener(std::function<void()> action);

  // The start-up: the six listener proxies go to the native layer first (RegisterSdkListeners),
  // then the SDK starts with the channel (InitGromore).
  static void RegisterSdkListeners();
  static void InitGromore(const std::string& channel);

  static void AddIntADPlayRuleListener(PlayRule playRule, ClearRule clearRule);
  static void AddQuanPingADPlayRuleListener(PlayRule playRule, ClearRule clearRule);
  static void AddBannerADPlayRuleListener(PlayRule playRule, ClearRule clearRule);
  static void PlayADInt(const ADObjects& objs);
  static void PlayADQuanpin(const ADObjects& objs);
  static void SwitchBannerWithLong(int& height, BannerPos& bannerPos, bool moveUI, float sourcePosY,
                                   const platform::ui::Node& bg, const ADObjects& objs);
  static void SwitchBannerWithMid(int& height, BannerPos& bannerPos, bool moveUI, float sourcePosY,
                                  const platform::ui::Node& bg, const ADObjects& objs);
  static void PlayBannerWithLongORMid(int& height, BannerPos& bannerPos, bool moveUI, float sourcePosY,
                                      const platform::ui::Node& bg, const ADObjects& objs);
  static void HideBanner(BannerHeightType bannerHeightType, bool isClean);
  static void HideBanner(bool isClean);
  static bool IsNoBanner_Int();

  static BannerMgr* GetBannerMgr();
  static InterstitialAd* GetInterstitialAd();
  static QuanpinAD* GetQuanpinAD();
  static ZarnGame::DateTime lastGetRewardVideoTime();

  // Tests: the manager's state back to before its first use.
  static void Reset();

 private:
  static void EnsureCreated();
  static void Banner(BannerType type, int& height, BannerPos& bannerPos, bool moveUI, float sourcePosY,
                     const platform::ui::Node& bg, const ADObjects& objs);
};

namespace ZarnGame {
// The ad layer listens for the server layer's and the buttons' news: a registered play
// (SHOW_REWARD_VIDEO), a load (LOAD_REWARD_VIDEO), a button's rewarded play
// (PLAY_REWARD_VIDEO: the event name to claim under). The start-up calls it once.
void InstallAdListeners();
}  // namespace ZarnGame
