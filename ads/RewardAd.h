#pragma once
// A rewarded play from the ad manager's acceptance to the reward: the play's key and its
// registration with the server, showing the loaded video, the throttled loads, and the
// reward check whose answer lands in the app's allowance (RewardUtil).
#include <functional>
#include <optional>
#include <string>

#include "ads/ADTypes.h"

class RewardAd {
 public:
  static inline bool canLoadRewardAd = true;
  static inline sEventType type = sEventType::UIRewardVideo;
  static inline VideoRewardCallBackType videoRewardCallBackType = VideoRewardCallBackType::Common;
  static inline RewardCallBack serveBackData;
  static inline std::string id;  // the play key: 32 lower-case hex digits
  static inline std::string adSource, videoID, pEcpm, biddingType;
  static inline bool thisADisClick = false;

  // The rewarded placement as read when this state was first used.
  static const std::string& mPlacementId_rewardvideo_all();

  static void GetRewardADConfig(sEventType type, VideoRewardCallBackType callBackType, RewardCallBack serveBackData);
  static bool hasAdReady();
  // isPlayAfterLoad true (after a close): at once; false: at most once per cCustomerInv s.
  static void loadVideo(bool isPlayAfterLoad);
  // Registers the play with the server; the answer shows the video (SHOW_REWARD_VIDEO).
  static void ShowReward();
  // The play key of a placement at a Unix second.
  static std::string PlayKey(const std::string& placement, int64_t unixSeconds);

  // The server body members that describe the ad on screen (adSource, play key, ...).
  static void InstallBodySources();
  static void Reset();  // tests
};

// What the reward view would receive; a video reward fills only AE.
struct RewardData {
  float Dia_Exp_StartPos[3] = {0, 0, 0};
  int Red = 0, exp = 0, Diamond = 0, PotRed = 0, TxPotRed = 0, AE = 0, tjhcNum = 0, Walkthrough = 0;
};

class RewardViewUtil {
 public:
  static inline std::string RewardViewPath;
  static inline std::string InternalRewardViewPath;
  static void SetViewPath(std::string viewPath, std::string internalViewPath) {
    RewardViewPath = std::move(viewPath);
    InternalRewardViewPath = std::move(internalViewPath);
  }
};

class RewardADData {
 public:
  RewardType GetRewardType() const { return m_RewardType; }
  void ShowReward(const RewardVideoCheckBack* data, RewardType rewardType);

 private:
  RewardType m_RewardType = RewardType::None;
};

class RewardUtil {
 public:
  static inline RewardCallBack VideoRewardCallBack;
  static inline VideoRewardCallBackType videoRewardCallBackType = VideoRewardCallBackType::Common;
  static inline sEventType Reward_sEventType = sEventType::UIRewardVideo;
  static inline std::function<void()> m_ClearCount;
  static inline std::function<void()> m_CheckTask;
  static inline RewardADData rewardADData;

  static constexpr const char* kRewardTip = "恭喜了你获得了{0}次免费提问次数";
  static constexpr const char* kClaimFailedTip = "奖励发放失败，请稍后重试";
  // How long the reward check waits for the play's verify report to be answered.
  static constexpr double kVerifyWaitSeconds = 10;

  // The SDK verified the reward: reports it to the server; the reward check waits for
  // that report's answer, since the server grants only a play it heard verified.
  static void ReportVerify();
  // Asks the server for the reward of a closed video. Each check is sent once; one that
  // got no answer (network, HTTP error, unusable answer) tips and stays open for the same
  // play (RetryClaim); one the server answered, granted or refused, closes the play.
  static void CommonVideoReward(sEventType eventType, VideoRewardCallBackType callBackType, RewardCallBack rewardFun);
  // A closed play whose reward check has not been answered.
  static bool HasUnclaimedPlay() { return m_unclaimed.has_value(); }
  // Sends that play's check again (nothing while one is on its way); `rewardFun`, if
  // given, replaces the play's callback.
  static void RetryClaim(RewardCallBack rewardFun);
  // The counters, the tip, the callbacks and the event report of a granted reward.
  static void ApplyReward(const RewardVideoCheckBack& answer);
  static void SendUserEventType(sEventType eventType, bool isSend);
  static void AddRewardClearCountListener(std::function<void()> action) { m_ClearCount = std::move(action); }
  static void AddCheckTaskListener(std::function<void()> action) { m_CheckTask = std::move(action); }
  static void ShowReward(const RewardVideoCheckBack* data, RewardType rewardType) {
    rewardADData.ShowReward(data, rewardType);
  }
  static void Reset();  // tests

 private:
  struct UnclaimedPlay {
    std::string skey;
    bool checking = false;  // its check is on its way
  };
  static inline std::optional<UnclaimedPlay> m_unclaimed;
  static inline int m_verifyReportsOut = 0;
  static void SendCheck();
};
