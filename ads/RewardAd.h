#pragma once
// A rewarded play from the ad manager's acceptance to the reward: the play's key and its
// registration with the server, showing the loaded video, the throttled loads, and the
// reward check whose answer lands in the app's allowance (RewardUtil).
#include <functional>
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

  // Asks the server for the reward of a closed video (sent once, never retried).
  static void CommonVideoReward(sEventType eventType, VideoRewardCallBackType callBackType, RewardCallBack rewardFun);
  // The counters, the tip, the callbacks and the event report of a granted reward.
  static void ApplyReward(const RewardVideoCheckBack& answer);
  static void SendUserEventType(sEventType eventType, bool isSend);
  static void AddRewardClearCountListener(std::function<void()> action) { m_ClearCount = std::move(action); }
  static void AddCheckTaskListener(std::function<void()> action) { m_CheckTask = std::move(action); }
  static void ShowReward(const RewardVideoCheckBack* data, RewardType rewardType) {
    rewardADData.ShowReward(data, rewardType);
  }
  static void Reset();  // tests
};
