// The ad manager's play rules, the hand-off of SDK listener calls to the main thread, the
// load throttle, and whole rewarded plays against the SDK stand-in and the sandbox.
#include <gtest/gtest.h>

#include <thread>

#include "account/NativeBridge.h"
#include "ads/ADMgr.h"
#include "ads/GromoreAsApi.h"
#include "ads/RewardAd.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "net/RequestWeb.h"
#include "net/UserData.h"
#include "platform/native/DesktopNativeLayer.h"
#include "platform/net/Reachability.h"
#include "support/TimeUtil.h"
#include "tests/chat/ChatFixture.h"
#include "tests/support/BusListen.h"

namespace {

using platform::DesktopAdSdk;
using platform::DesktopNativeLayer;

class Ads : public chat_test::ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    // Wall-clock time follows the virtual clock, from a fixed local noon.
    ZarnGame::TimeUtil::SetClock([this] {
      return base + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::duration<double>(engine->Time()));
    });
  }
  void TearDown() override {
    if (layer) layer->Ads().Flush();
    // The stand-in's listener thread stops before the engine goes.
    platform::NativeLayer::Install(std::make_unique<DesktopNativeLayer>());
    layer = nullptr;
    ChatFixture::TearDown();
  }

  // What the start-up does for the ads, with these "desktop.ads" settings, against a
  // sandbox with this configuration; signed in.
  void Start(const nlohmann::json& ads, const nlohmann::json& config = {}) {
    nlohmann::json patch = {{"game_config", {{"cVideoCD", 0}, {"cCustomerInv", 10}}}};
    patch.merge_patch(config);
    StartSandbox(patch);
    auto native = std::make_unique<DesktopNativeLayer>(nlohmann::json{{"desktop", {{"ads", ads}}}});
    layer = native.get();
    platform::NativeLayer::Install(std::move(native));
    NativeBridge::Reset();
    ZarnGame::InstallAdListeners();
    ADMgr::RegisterSdkListeners();
    ADMgr::InitGromore("zarn_desktop");
    FetchConfig();
    SignIn();
  }

  size_t NativeCalls(const std::string& method) const {
    size_t n = 0;
    for (const auto& c : layer->Calls()) n += c.method == method;
    return n;
  }
  // Lets the stand-in's thread make its calls, then the frames act on them.
  void Settle(double seconds = 0.5) {
    layer->Ads().Flush();
    RunFor(seconds);
  }
  bool Tipped(const std::string& text) const { return std::find(tips.begin(), tips.end(), text) != tips.end(); }
  // Plays until the video is up (registered, shown).
  bool PlayUntilShown() {
    if (!ADMgr::PlayAD(sEventType::UIRewardVideo, VideoRewardCallBackType::Common, nullptr)) return false;
    return RunUntil([this] { return layer->Ads().Reward().stage != DesktopAdSdk::RewardStage::None; }, 10);
  }

  std::chrono::system_clock::time_point base = [] {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 6;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
  }();
  DesktopNativeLayer* layer = nullptr;
  double wall = 0;  // seconds of a wall clock that a test moves by hand
};

// The order of the rules: allowance, network, readiness, cool-down; each refusal says why.
TEST_F(Ads, PlayRulesRefuseInTheirOrderWithTheirTip) {
  Start({{"fill", false}});
  struct Case {
    const char* why;
    int videosLeft;
    bool signedInToday;
    bool network;
    const char* tip;  // nullptr: none
    size_t reLogins, failReports;
  } cases[] = {
      {"no videos left today", 0, true, true, ADMgr::kNoVideosLeft, 0, 0},
      {"no videos left, a new day since sign-in", 0, false, true, nullptr, 1, 0},
      {"no network", 3, true, false, ADMgr::kNoNetwork, 0, 0},
      {"no video ready", 3, true, true, ADMgr::kLoading, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    tips.clear();
    client->sent.clear();
    RunFor(3.5);  // the failure report's own throttle is over
    Global::rewardRedCount = c.videosLeft;
    ZarnGame::TimeUtil::loginTime = c.signedInToday ? ZarnGame::TimeUtil::Now()
                                                    : ZarnGame::TimeUtil::Now().AddSeconds(-86400);
    platform::net::SetReachabilityOverride(c.network ? platform::net::NetworkReachability::ReachableViaLocalAreaNetwork
                                                     : platform::net::NetworkReachability::NotReachable);
    std::string told;
    EXPECT_FALSE(ADMgr::PlayAD(sEventType::UIRewardVideo, VideoRewardCallBackType::Common, nullptr,
                               [&told](const std::string& t) { told = t; }));
    platform::net::SetReachabilityOverride(platform::net::NetworkReachability::ReachableViaLocalAreaNetwork);
    RunFor(0.5);
    EXPECT_EQ(told, c.tip ? c.tip : "");
    if (c.tip) EXPECT_TRUE(Tipped(c.tip));
    else EXPECT_TRUE(tips.empty() || !Tipped(ADMgr::kNoVideosLeft));
    EXPECT_EQ(client->CountTo("v1/DSA"), c.reLogins);
    EXPECT_EQ(client->CountTo("v1/rew"), c.failReports);
  }
  // A play that finds no video ready starts a load.
  EXPECT_GE(NativeCalls("GoReward"), 1u);
}

// cVideoCD 30: a refused attempt restarts the cool-down and says so (the whole 30 s to
// wait); exactly 30 s is refused.
TEST_F(Ads, ClickCoolDownCountsFromTheLastAttempt) {
  Start({{"fill", true}, {"auto", "ask"}},
        {{"game_config", {{"cVideoCD", 30}}}, {"allowance", {{"reward_videos", 20}}}});
  GlobalRecords::gameConfig.cVideoCD = 30;
  // The wall clock moves only by the steps below, to the tick.
  ZarnGame::TimeUtil::SetClock([this, frozen = ZarnGame::TimeUtil::SystemNow()] {
    return frozen + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(wall));
  });
  struct Step {
    double at;  // seconds after the previous attempt
    bool plays;
  };
  const std::vector<std::vector<Step>> runs = {{{31, true}, {31, true}}, {{31, true}, {20, false}, {20, false}},
                                               {{31, true}, {30, false}}};
  for (const auto& run : runs) {
    for (const Step& s : run) {
      RunFor(1);
      wall += s.at;
      // Each play ends before the next (closed without reward).
      if (layer->Ads().Reward().stage != DesktopAdSdk::RewardStage::None) {
        layer->Ads().TapRewardClose();
        layer->Ads().ConfirmRewardClose();
      }
      GromoreAsApi::RewardAsApi::LoadAdReward();
      Global::rewardRedCount = 3;
      tips.clear();
      EXPECT_EQ(ADMgr::PlayAD(sEventType::UIRewardVideo, VideoRewardCallBackType::Common, nullptr), s.plays)
          << "at +" << s.at;
      RunFor(0.1);
      EXPECT_EQ(Tipped("请勿频繁点击广告，30秒后再试"), !s.plays)
          << "at +" << s.at << (tips.empty() ? "" : " tip " + tips[0]);
    }
  }
}

// A listener call made on the SDK's thread changes nothing until the next frame.
TEST_F(Ads, ListenerCallsFromTheSdkThreadAreActedOnInTheNextFrame) {
  Start({{"fill", true}});
  auto glue = layer->Listener(platform::AdListener::MyReward);
  auto banner = layer->Listener(platform::AdListener::BannerLoad);
  ASSERT_TRUE(glue && banner);
  struct Case {
    const char* ecpm;
    const char* stored;
  } cases[] = {{"1234", "12.34"}, {"", "0"}, {"abc", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ecpm);
    RewardAd::pEcpm = "unchanged";
    GromoreAsApi::BannerAsApi::isBannerReady = false;
    std::thread sdk([&] {
      glue->Invoke("showAD", {std::string("pangle"), std::string("9001"), std::string(c.ecpm), int64_t{2}});
      banner->Invoke("onAdLoaded", {});
    });
    sdk.join();
    EXPECT_EQ(RewardAd::pEcpm, "unchanged");
    EXPECT_FALSE(GromoreAsApi::BannerAsApi::isBannerReady);
    engine->RunFrames(1);
    EXPECT_EQ(RewardAd::pEcpm, c.stored);
    EXPECT_EQ(RewardAd::videoID, "9001");
    EXPECT_EQ(RewardAd::biddingType, "2");
    EXPECT_TRUE(GromoreAsApi::BannerAsApi::isBannerReady);
  }
}

// cCustomerInv 10: throttled loads start at most once per 10 s; a load after a close always.
TEST_F(Ads, ThrottledLoadsStartOncePerInterval) {
  Start({{"fill", true}});
  GlobalRecords::gameConfig.cCustomerInv = 10;
  RewardAd::canLoadRewardAd = true;
  const size_t before = NativeCalls("GoReward");
  RewardAd::loadVideo(false);
  RunFor(3);
  RewardAd::loadVideo(false);
  EXPECT_EQ(NativeCalls("GoReward"), before + 1);
  RewardAd::loadVideo(true);
  EXPECT_EQ(NativeCalls("GoReward"), before + 2);
  RunFor(7.1);
  RewardAd::loadVideo(false);
  EXPECT_EQ(NativeCalls("GoReward"), before + 3);
}

TEST_F(Ads, PlayKeyIsTheDigestOfPlacementAndSecond) {
  EXPECT_EQ(RewardAd::PlayKey("102437016", 1715000000), RewardAd::PlayKey("102437016", 1715000000));
  EXPECT_NE(RewardAd::PlayKey("102437016", 1715000000), RewardAd::PlayKey("102437016", 1715000001));
  EXPECT_EQ(RewardAd::PlayKey("", 0).size(), 32u);
}

// A full watch: registered, shown with its count-down, verified, closed, claimed once; the
// tip and the new allowance are there at once, and the event goes to the server once.
TEST_F(Ads, AFullWatchGrantsTheServersRewardOnce) {
  Start({{"fill", true}, {"reward_seconds", 15}, {"auto", "ask"}},
        {{"allowance", {{"free_questions", 2}, {"questions_per_video", 3}}}});
  CheckChatMgr::Subscribe_Daily_Num = 0;
  GromoreAsApi::RewardAsApi::LoadAdReward();
  int rewarded = 0;
  ASSERT_TRUE(ADMgr::PlayAD(sEventType::UIRewardVideo, VideoRewardCallBackType::Common,
                            [&rewarded](const RewardVideoCheckBack* r) { rewarded += r ? r->Ae : -100; }));
  ASSERT_TRUE(RunUntil([this] { return layer->Ads().Reward().stage == DesktopAdSdk::RewardStage::Playing; }, 10));
  EXPECT_EQ(client->CountTo("v1/5YH"), 1u);
  // Clicked twice: one report.
  layer->Ads().TapRewardAd();
  layer->Ads().TapRewardAd();
  Settle();
  EXPECT_EQ(client->CountTo("v1/BGQ"), 1u);
  // Closing before the end is refused by nothing but the question; the user goes on.
  layer->Ads().TapRewardClose();
  EXPECT_EQ(layer->Ads().Reward().stage, DesktopAdSdk::RewardStage::ConfirmClose);
  layer->Ads().CancelRewardClose();
  RunFor(14);
  EXPECT_EQ(layer->Ads().Reward().stage, DesktopAdSdk::RewardStage::Playing);
  RunFor(1.2);
  EXPECT_EQ(layer->Ads().Reward().stage, DesktopAdSdk::RewardStage::Ended);
  Settle();
  EXPECT_EQ(client->CountTo("v1/QW1"), 1u);
  EXPECT_EQ(client->CountTo("v1/XVX"), 0u);
  layer->Ads().TapRewardClose();
  Settle(1);
  ASSERT_TRUE(RunUntil([] { return CheckChatMgr::Subscribe_Daily_Num == 5; }, 10));
  // The tip names this play's grant; the count holds the new total.
  EXPECT_TRUE(Tipped("恭喜了你获得了3次免费提问次数"));
  EXPECT_FALSE(Tipped("恭喜了你获得了5次免费提问次数"));
  EXPECT_EQ(rewarded, 3);
  EXPECT_EQ(Global::rewardRedCount, 2);
  EXPECT_EQ(Global::dailyVideoCount, 1);
  EXPECT_TRUE(CheckChatMgr::CheckChatSubscribe_Daily_Num());
  RunFor(1);
  EXPECT_EQ(client->CountTo("v1/XVX"), 1u);
  // One event report of the play's event (the click's own report came earlier).
  size_t uiEvents = 0;
  for (const auto& r : client->SentTo("v1/QAV")) uiEvents += BodyOf(r).value("Type", "") == "UIRewardVideo";
  EXPECT_EQ(uiEvents, 1u);
  // The next video is loaded at once after the close.
  EXPECT_TRUE(layer->Ads().Call("isRewardReady", {}) == platform::NativeValue{true});
}

// A button asks over the bus, with its own callback (a pop-up's closes its window): the
// reward reaches it once. Claiming the same play again is refused by the server and grants
// nothing more.
TEST_F(Ads, AButtonsPlayOverTheBusRunsItsCallbackOnTheRewardAndOnlyOnce) {
  Start({{"fill", true}, {"reward_seconds", 2}, {"auto", "watch"}},
        {{"allowance", {{"free_questions", 0}, {"questions_per_video", 3}}}});
  CheckChatMgr::Subscribe_Daily_Num = 0;
  GromoreAsApi::RewardAsApi::LoadAdReward();
  Settle();
  std::vector<int> landed;
  const RewardCallBack onReward = [&landed](const RewardVideoCheckBack* r) { landed.push_back(r ? r->subscribe_daily_num : -1); };
  ASSERT_TRUE(ZarnGame::Notices::Announce(ZarnGame::RewardPlayRequested{"UIRewardVideo", onReward}, "rewarded play"));
  ASSERT_TRUE(RunUntil([&landed] { return !landed.empty(); }, 30));
  EXPECT_EQ(landed, std::vector<int>{3});
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 3);
  EXPECT_EQ(Global::rewardRedCount, 2);
  size_t claims = 0;
  for (const auto& r : client->SentTo("v1/XVX")) claims += BodyOf(r).value("Type", "") == "UIRewardVideo";
  EXPECT_EQ(claims, 1u);

  // The same play (its skey unchanged) claimed a second time.
  tips.clear();
  RewardUtil::CommonVideoReward(sEventType::UIRewardVideo, VideoRewardCallBackType::Common, onReward);
  ASSERT_TRUE(RunUntil([this] { return client->CountTo("v1/XVX") == 2; }, 10));
  Settle(2);
  EXPECT_EQ(landed.size(), 1u);
  EXPECT_EQ(Global::rewardRedCount, 2);
  EXPECT_FALSE(Tipped("恭喜了你获得了3次免费提问次数"));
}

// Closing early grants nothing: no claim is sent, and the next video loads.
TEST_F(Ads, ClosingEarlyGrantsNothing) {
  Start({{"fill", true}, {"auto", "close-early"}}, {{"allowance", {{"free_questions", 0}}}});
  CheckChatMgr::Subscribe_Daily_Num = 0;
  GromoreAsApi::RewardAsApi::LoadAdReward();
  const size_t loads = NativeCalls("GoReward");
  ASSERT_TRUE(ADMgr::PlayAD(sEventType::UIRewardVideo, VideoRewardCallBackType::Common, nullptr));
  ASSERT_TRUE(RunUntil([this] { return client->CountTo("v1/5YH") == 1; }, 10));
  // The early close goes from the stand-in's thread to a frame, whose reload goes back to
  // the stand-in: settle until the round has ended (a loaded machine needs more than one).
  Settle(2);
  for (int i = 0; i < 50 && (layer->Ads().Reward().stage != DesktopAdSdk::RewardStage::None ||
                             NativeCalls("GoReward") < loads + 1);
       ++i)
    Settle(0.2);
  EXPECT_EQ(layer->Ads().Reward().stage, DesktopAdSdk::RewardStage::None);
  EXPECT_EQ(client->CountTo("v1/QW1"), 0u);
  EXPECT_EQ(client->CountTo("v1/XVX"), 0u);
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 0);
  EXPECT_EQ(NativeCalls("GoReward"), loads + 1);
}

// A claim for a play the server never heard the reward of is refused once the server's
// wait for it is over; the user reads why, and nothing is granted.
TEST_F(Ads, AClaimWithoutTheRewardEventIsRefused) {
  Start({{"fill", true}, {"auto", "ask"}}, {{"allowance", {{"free_questions", 0}}}, {"ads", {{"verify_wait_ms", 300}}}});
  CheckChatMgr::Subscribe_Daily_Num = 0;
  GromoreAsApi::RewardAsApi::LoadAdReward();
  ASSERT_TRUE(PlayUntilShown());
  // The SDK's close arrives without its reward verification.
  layer->Listener(platform::AdListener::Reward)->Invoke("onRewardedAdClosed", {});
  ASSERT_TRUE(RunUntil([this] { return Tipped("视频未看完，无法获得奖励"); }, 10));
  EXPECT_EQ(client->CountTo("v1/XVX"), 1u);
  EXPECT_FALSE(RewardUtil::HasUnclaimedPlay());
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 0);
  EXPECT_FALSE(Tipped("恭喜了你获得了3次免费提问次数"));
}

// The first attempt finds the video the SDK loaded at its start; one within the cool-down
// after start-up says how long to wait, and the attempt after that wait plays.
TEST_F(Ads, TheFirstAttemptAfterTheCoolDownPlays) {
  // The wall clock moves only by the steps below; the cool-down starts with the SDK's start.
  ZarnGame::TimeUtil::SetClock([this, frozen = ZarnGame::TimeUtil::SystemNow()] {
    return frozen + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(wall));
  });
  Start({{"fill", true}, {"auto", "ask"}}, {{"game_config", {{"cVideoCD", 5}}}});
  EXPECT_EQ(NativeCalls("GoReward"), 0u);
  wall = 2;
  EXPECT_FALSE(PlayUntilShown());
  RunFor(0.1);
  EXPECT_TRUE(Tipped("请勿频繁点击广告，5秒后再试"));
  EXPECT_FALSE(Tipped(ADMgr::kLoading));
  wall += 5.5;
  EXPECT_TRUE(PlayUntilShown());
  EXPECT_EQ(client->CountTo("v1/rew"), 0u);
}

// At the day's limit the start-up sign-in's day counts: the limit is said and nobody signs
// in again; on a later day the first attempt signs in again, silently.
TEST_F(Ads, AtTheDailyLimitTheLimitIsSaidUntilTheNextDay) {
  Start({{"fill", true}}, {{"allowance", {{"reward_videos", 0}}}});
  ASSERT_EQ(Global::rewardRedCount, 0);
  client->sent.clear();
  std::string told;
  EXPECT_FALSE(ADMgr::PlayAD(sEventType::UIRewardVideo, VideoRewardCallBackType::Common, nullptr,
                             [&told](const std::string& t) { told = t; }));
  RunFor(1);
  EXPECT_EQ(told, ADMgr::kNoVideosLeft);
  EXPECT_TRUE(Tipped(ADMgr::kNoVideosLeft));
  EXPECT_EQ(client->CountTo("v1/DSA"), 0u);
  tips.clear();
  base += std::chrono::hours(13);  // past local midnight
  EXPECT_FALSE(ADMgr::PlayAD(sEventType::UIRewardVideo, VideoRewardCallBackType::Common, nullptr));
  EXPECT_TRUE(RunUntil([this] { return client->CountTo("v1/DSA") == 1; }, 10));
  EXPECT_FALSE(Tipped(ADMgr::kNoVideosLeft));
}

// Banner heights follow the screen width; with the build switch off nothing is asked.
TEST_F(Ads, BannerHeightsAndTheBuildSwitch) {
  BannerAd::screenWidth = 1080;
  EXPECT_EQ(BannerAd::CalBannerHeight(BannerHeightType::Long), 720);
  EXPECT_EQ(BannerAd::CalBannerHeight(BannerHeightType::Mid), 540);
  EXPECT_EQ(BannerAd::CalBannerHeight(BannerHeightType::Short), 300);
  Start({{"fill", true}});
  ADMgr::AddBannerADPlayRuleListener(std::function<bool()>([] { return true; }), std::function<void()>());
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    Global::local_gameConfig.IsNOBanner_Int = on;
    BannerMgr::drawTenth = [] { return 1; };
    GlobalRecords::gameConfig.cTopBannerRate = 10;
    int height = -1;
    BannerPos pos = BannerPos::Top;
    ADMgr::PlayBannerWithLongORMid(height, pos, false, 0, {}, {});
    EXPECT_EQ(height, on ? 720 : 0);
    EXPECT_EQ(pos, on ? BannerPos::Top : BannerPos::None);
  }
  Settle();
  EXPECT_TRUE(layer->Ads().Banner().shown);
  EXPECT_TRUE(layer->Ads().Banner().top);
  Global::local_gameConfig.IsNOBanner_Int = true;
  BannerMgr::drawTenth = nullptr;
}

}  // namespace
