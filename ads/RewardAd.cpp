/*
 * Carries a rewarded play from its key to the granted reward. RewardAd holds the play's settings,
 * throttles loads and registers the play under a fresh key; RewardUtil reports the SDK's
 * verification, asks the server for the reward and applies the answer. A closed play waits in
 * m_unclaimed, so a check that failed on the way can be sent again under the same skey. All of it
 * is static state: the timers and answers still pending carry the run number they started under,
 * and a Reset in between makes them do nothing.
 */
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

// Empty until the placement is first read; Reset empties it again.
std::optional<std::string>& Placement() {
  static std::optional<std::string> placement;
  return placement;
}

// The throttle timer of one run of the state; a reset orphans the timer of the last run.
int& ThrottleRun() {
  static int run = 0;
  return run;
}

// The run is compared after the wait, not before: a timer from before a Reset would otherwise cut
// short the throttle of a newer load.
platform::Task<> ReopenLoads(int run, double seconds) {
  co_await platform::WaitSeconds(seconds);
  if (run == ThrottleRun()) RewardAd::canLoadRewardAd = true;
}

}  // namespace

// RewardIDGromore is computed on every read, so the first answer is kept and the play keys use one
// placement until Reset. The reference points into that kept value and must not be held across a
// Reset.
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

// Only a load with isPlayAfterLoad false looks at the throttle or starts it. With cCustomerInv at
// 30, a second such load within 30 seconds is dropped, not queued; a negative setting counts as 0.
void RewardAd::loadVideo(bool isPlayAfterLoad) {
  if (!isPlayAfterLoad) {
    if (!canLoadRewardAd) return;
    canLoadRewardAd = false;
    const double wait = std::max(0, GlobalRecords::gameConfig.cCustomerInv);
    // The timer needs a running engine. Without one the flag is reopened at once, or no later
    // throttled load would get through.
    if (platform::Engine::Current())
      platform::Spawn(ReopenLoads(ThrottleRun(), wait));
    else
      canLoadRewardAd = true;
  }
  GromoreAsApi::RewardAsApi::LoadAdReward();
}

// The seconds follow the placement as decimal digits with no separator: "p1" at 1700000000 hashes
// "p11700000000". Two plays of one placement within the same second get the same key.
std::string RewardAd::PlayKey(const std::string& placement, int64_t unixSeconds) {
  return ZarnGame::Encryption::MD5Encrypt::Md5(placement + std::to_string(unixSeconds));
}

void RewardAd::ShowReward() {
  // Set before the request, so that the adId body source already yields this play's key.
  id = PlayKey(mPlacementId_rewardvideo_all(), ZarnGame::TimeUtil::GetTimeStamp());
  RequestWeb::RewardVideoFirst();
}

// Each source reads its field when it is called, so values set after the installation are still
// picked up.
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

// Other reward types, or null data, open the view with a record of zeros. With no view path set,
// only the type is noted.
void RewardADData::ShowReward(const RewardVideoCheckBack* data, RewardType rewardType) {
  m_RewardType = rewardType;
  RewardData record;
  if (rewardType == RewardType::VideoRewardData && data) record.AE = data->Ae;
  if (!RewardViewUtil::RewardViewPath.empty()) ZarnGame::Notices::ShowView(RewardViewUtil::RewardViewPath, record);
}

namespace {
// Bumped by a reset, so the answers of an earlier run change nothing.
int& ClaimRun() {
  static int run = 0;
  return run;
}
}  // namespace

void RewardUtil::ReportVerify() {
  // Counted before the request goes out, so a check started right afterwards already waits for
  // this report.
  ++m_verifyReportsOut;
  RequestWeb::RewardVideoOnReward([run = ClaimRun()] {
    if (run == ClaimRun() && m_verifyReportsOut > 0) --m_verifyReportsOut;
  });
}

void RewardUtil::CommonVideoReward(sEventType eventType, VideoRewardCallBackType callBackType, RewardCallBack rewardFun) {
  VideoRewardCallBack = std::move(rewardFun);
  videoRewardCallBackType = callBackType;
  Reward_sEventType = eventType;
  if (!Global::RequestWeb) return;
  // The skey is copied now because RequestWeb::skey is shared and may hold another value by the
  // time of a retry.
  m_unclaimed = UnclaimedPlay{RequestWeb::skey};
  SendCheck();
}

// An empty rewardFun keeps the callback stored when the video closed.
void RewardUtil::RetryClaim(RewardCallBack rewardFun) {
  if (!m_unclaimed || m_unclaimed->checking) return;
  if (rewardFun) VideoRewardCallBack = std::move(rewardFun);
  SendCheck();
}

// Needs m_unclaimed to be set, which both callers ensure. The checking flag goes up before the
// wait, so a RetryClaim during it sends no second check.
void RewardUtil::SendCheck() {
  m_unclaimed->checking = true;
  // The run is a parameter, not a capture: parameters are copied into the coroutine's frame, while
  // captures would die with this temporary lambda at the first suspension.
  platform::Spawn([](int run) -> platform::Task<> {
    // The check goes once the verify report has been answered (or has failed), within a bound.
    if (platform::Engine::Current()) {
      // With the 10 second bound, a wait begun at engine time 42 ends by about 52 even if a report
      // is still unanswered.
      const double until = platform::Engine::Inst().Time() + kVerifyWaitSeconds;
      co_await platform::WaitUntil(
          [until] { return m_verifyReportsOut == 0 || platform::Engine::Inst().Time() >= until; });
    }
    if (run != ClaimRun() || !m_unclaimed) co_return;
    RequestWeb::skey = m_unclaimed->skey;
    RequestWeb::RequestRewardClaim(
        sEventTypeName(Reward_sEventType),
        [run](ZarnGame::HttpCallBackArgs* args) {
          if (run != ClaimRun()) return;
          m_unclaimed.reset();
          auto answer = args ? args->Json2T<RewardVideoCheckBack>() : nullptr;
          if (!answer) {
            Log::W("reward check: an empty answer grants nothing");
            return;
          }
          ApplyReward(*answer);
        },
        [run](ZarnGame::HttpCallBackArgs* args) {
          if (run != ClaimRun() || !m_unclaimed) return;
          if (args && args->Failure == ZarnGame::HttpFailureType::ServerError) {
            // The server decided (its message is on screen): nothing to retry.
            Log::W("reward check refused: " + args->DataMsg);
            m_unclaimed.reset();
            return;
          }
          Log::W("reward check failed: nothing granted yet, the play can be claimed again");
          // The play stays open with checking false, the one state in which RetryClaim sends
          // again.
          m_unclaimed->checking = false;
          ZarnGame::Notices::ShowTip(kClaimFailedTip, 2.5f);
        });
  }(ClaimRun()));
}

// The counters are stored first, so the play's callback and the two listeners already see the new
// allowance.
void RewardUtil::ApplyReward(const RewardVideoCheckBack& answer) {
  Global::rewardRedCount = answer.reward_daily_remain;
  Global::dailyVideoCount = answer.DailyVideoCount;
  CheckChatMgr::Subscribe_Daily_Num = answer.subscribe_daily_num;
  // The tip names what this play granted, not the new total; a member (no limit) needs none.
  if (answer.Ae > 0 && answer.subscribe_daily_num >= 0) {
    std::string tip = kRewardTip;
    // Replaces the three characters "{0}" with the count, such as "3". The tip text must keep that
    // placeholder: without it find returns npos and replace throws.
    tip.replace(tip.find("{0}"), 3, std::to_string(answer.Ae));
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
  m_unclaimed.reset();
  m_verifyReportsOut = 0;
  ++ClaimRun();
}
