#include "ads/RewardAd.h"

#include <optional>

#include "ads/GromoreAsApi.h"
#include "app/GameConfig.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "net/RequestWeb.h"
#include "net/ServerPara.h"
#include "net/UserData.h"
#include "crypto/MD5Encrypt.h"
#include "platform/core/Engine.h"
#include "support/Log.h"
#include "support/TimeUtil.h"

using ZarnGame::Log;

namespace {

std::optional<std::string>& Placement() {
  static std::optional<std::string> placement;
  return placement;
}

// The throttle timer of one run of the state; a reset orphans the timer of the last run.
int& ThrottleRun() {
  static int run = 0;
  return run;
}

platform::Task<> ReopenLoads(int run, double seconds) {
  co_await platform::WaitSeconds(seconds);
  if (run == ThrottleRun()) RewardAd::canLoadRewardAd = true;
}

}  // namespace

const std::string& RewardAd::mPlacementId_rewardvideo_all() {
  if (!Placement()) Placement() = GromoreID::RewardIDGromore();
  return *Placement();
}

void RewardAd::GetRewardADConfig(sEventType eventType, VideoRewardCallBackType callBackType, RewardCallBack back) {
  type = eventType;
  videoRewardCallBackType = callBackType;
  serveBackData = std::move(back);
}

bool RewardAd::hasAdReady() { return GromoreAsApi::RewardAsApi::RewardADIsReady(); }

void RewardAd::loadVideo(bool isPlayAfterLoad) {
  if (!isPlayAfterLoad) {
    if (!canLoadRewardAd) return;
    canLoadRewardAd = false;
    const double wait = std::max(0, GlobalRecords::gameConfig.cCustomerInv);
    if (platform::Engine::Current())
      platform::Spawn(ReopenLoads(ThrottleRun(), wait));
    else
      canLoadRewardAd = true;
  }
  GromoreAsApi::RewardAsApi::LoadAdReward();
}

std::string RewardAd::PlayKey(const std::string& placement, int64_t unixSeconds) {
  return ZarnGame::Encryption::MD5Encrypt::Md5(placement + std::to_string(unixSeconds));
}

void RewardAd::ShowReward() {
  id = PlayKey(mPlacementId_rewardvideo_all(), ZarnGame::TimeUtil::GetTimeStamp());
  RequestWeb::RewardVideoFirst();
}

void RewardAd::InstallBodySources() {
  auto& s = ServerParaSources::Current();
  s.adSource = [] { return adSource; };
  s.adId = [] { return id; };
  s.videoID = [] { return videoID; };
  s.ecpm = [] { return pEcpm; };
  s.biddingType = [] { return biddingType; };
}

void RewardAd::Reset() {
  canLoadRewardAd = true;
  ++ThrottleRun();
  type = sEventType::UIRewardVideo;
  videoRewardCallBackType = VideoRewardCallBackType::Common;
  serveBackData = nullptr;
  id.clear();
  adSource.clear();
  videoID.clear();
  pEcpm.clear();
  biddingType.clear();
  thisADisClick = false;
  Placement().reset();
}

void RewardADData::ShowReward(const RewardVideoCheckBack* data, RewardType rewardType) {
  m_RewardType = rewardType;
  RewardData record;
  if (rewardType == RewardType::VideoRewardData && data) record.AE = data->Ae;
  if (!RewardViewUtil::RewardViewPath.empty()) ZarnGame::Notices::ShowView(RewardViewUtil::RewardViewPath, record);
}

void RewardUtil::CommonVideoReward(sEventType eventType, VideoRewardCallBackType callBackType, RewardCallBack rewardFun) {
  VideoRewardCallBack = std::move(rewardFun);
  videoRewardCallBackType = callBackType;
  Reward_sEventType = eventType;
  if (!Global::RequestWeb) return;
  RequestWeb::RequestRewardClaim(
      sEventTypeName(eventType),
      [](ZarnGame::HttpCallBackArgs* args) {
        if (!args) return;
        auto answer = args->Json2T<RewardVideoCheckBack>();
        if (!answer) {
          Log::W("reward check: an empty answer grants nothing");
          return;
        }
        ApplyReward(*answer);
      },
      [](ZarnGame::HttpCallBackArgs*) { Log::W("reward check failed: nothing granted"); });
}

void RewardUtil::ApplyReward(const RewardVideoCheckBack& answer) {
  Global::rewardRedCount = answer.reward_daily_remain;
  Global::dailyVideoCount = answer.DailyVideoCount;
  CheckChatMgr::Subscribe_Daily_Num = answer.subscribe_daily_num;
  if (answer.subscribe_daily_num > 0) {
    std::string tip = kRewardTip;
    tip.replace(tip.find("{0}"), 3, std::to_string(answer.subscribe_daily_num));
    ZarnGame::Notices::ShowTip(tip, 2.5f);
  }
  if (VideoRewardCallBack) VideoRewardCallBack(&answer);
  SendUserEventType(Reward_sEventType, true);
  if (videoRewardCallBackType == VideoRewardCallBackType::Common) ShowReward(&answer, RewardType::VideoRewardData);
  if (m_ClearCount) m_ClearCount();
  if (m_CheckTask) m_CheckTask();
}

void RewardUtil::SendUserEventType(sEventType eventType, bool isSend) {
  if (!isSend || Global::DevolopType == static_cast<int>(ZarnGame::DevelopType::NoNet)) return;
  RequestWeb::Record(eventType);
}

void RewardUtil::Reset() {
  VideoRewardCallBack = nullptr;
  videoRewardCallBackType = VideoRewardCallBackType::Common;
  Reward_sEventType = sEventType::UIRewardVideo;
  m_ClearCount = nullptr;
  m_CheckTask = nullptr;
  rewardADData = {};
}
