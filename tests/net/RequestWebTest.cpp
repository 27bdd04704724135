// The server call catalogue over loopback: retry counts that belong to one call, the
// reward claim, the failed-play throttle, the silent re-login, plans and memberships.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "NetFixture.h"
#include "account/ClientStoredServerData.h"
#include "app/DataManager.h"
#include "app/GameConfig.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "app/LifeCycle.h"
#include "net/HttpManager.h"
#include "net/NetListeners.h"
#include "net/RequestWeb.h"
#include "net/SAccount.h"
#include "net/ServerPara.h"
#include "net/ServerSheets.h"
#include "net/UserData.h"
#include "net/WWWFormUtil.h"
#include "support/PoolManager.h"
#include "support/TimeUtil.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ZarnGame::HttpCallBackArgs;
using ZarnGame::Data::ClientStoredServerData;

namespace zarn_test {
namespace {

// Calls the functions of RequestWeb and checks both ends: the paths and bodies the server
// received, and what the answers changed in Global, GlobalRecords, the stored ids and the
// fixture's recorders. A test sets the server's handler first, makes the call and then pumps
// frames, since the answer is handled only while frames run. Where nothing is meant to change, it
// waits for the request to arrive and then runs a little longer, so that an unwanted effect has
// time to appear.
class RequestWebTest : public NetFixture {
 protected:
  // The paths the server saw, in order.
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const auto& r : server->Requests()) paths.push_back(r.path);
    return paths;
  }
};

TEST_F(RequestWebTest, TheConfigurationFetchHandsTheSheetOver) {
  // cVideoCD is sent as text and read as the number 45. A success of 0 inside data does not matter
  // to the verdict, which follows code.
  AnswerAll({{"code", 0}, {"data", {{"success", 0}, {"cVideoCD", "45"}}}});
  std::shared_ptr<GameConfigSheet> sheet;
  RequestWeb::RequestGameConfig([&](HttpCallBackArgs* args) { sheet = args->Json2T<GameConfigSheet>(); });
  ASSERT_TRUE(RunUntil([&] { return sheet != nullptr; }, 5));
  EXPECT_EQ(sheet->cVideoCD, 45);
  EXPECT_THAT(Paths(), ElementsAre("/v1/vxd"));
}

TEST_F(RequestWebTest, ANoNetBuildConfiguresAtOnceAndSendsNothing) {
  Global::DevolopType = static_cast<int>(ZarnGame::DevelopType::NoNet);
  Global::RequestWeb = false;
  int calls = 0;
  // A marker that is never dereferenced. It differs from null, so a null seen afterwards shows
  // that the callback was given null.
  HttpCallBackArgs* seen = reinterpret_cast<HttpCallBackArgs*>(1);
  RequestWeb::RequestGameConfig([&](HttpCallBackArgs* args) {
    ++calls;
    seen = args;
  });
  // No frame has run yet, so the callback ran inside the call, unlike with a network. Callbacks
  // for the configuration have to cope both with that and with null arguments.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, nullptr);
  RequestWeb::RequestRefreshTime();
  RequestWeb::RequestQuerySubscribe();
  RequestWeb::RequestSubscribeConfig(nullptr);
  RequestWeb::RequestRewardClaim("UIRewardVideo", nullptr);
  RunFor(2);
  EXPECT_THAT(client->sent, IsEmpty());
}

// Calls with retry counts of their own, all at once against a server that is down: each
// is sent as often as its own count allows, and none changes the count of the others or
// of later calls.
TEST_F(RequestWebTest, ConcurrentCallsKeepTheirOwnRetryCounts) {
  Global::isA = true;
  server->Close();
  int configErrors = 0, claimErrors = 0;
  // HasError adds 1 only for a transport or HTTP failure, so a callback that came for another
  // reason would leave the count at 0.
  RequestWeb::RequestGameConfig(nullptr, [&](HttpCallBackArgs* args) { configErrors += args->HasError; });
  RequestWeb::RequestQuerySubscribe();
  RequestWeb::RequestRewardClaim("UIRewardVideo", nullptr,
                                 [&](HttpCallBackArgs* args) { claimErrors += args->HasError; });
  RequestWeb::RequestRefreshTime();
  // Checked while all four calls are under way: passing a count for one call must not go through
  // the manager's shared setting, not even for a moment that others could see.
  EXPECT_EQ(http->Retry, Global::Retry);
  RunFor(10);
  RequestWeb::RequestRefreshTime();  // a later call
  RunFor(10);

  std::map<std::string, std::vector<double>> sends;  // per endpoint
  // Groups the send times by the last part of the address, so a path ending in /v1/vxd is filed
  // under "vxd".
  for (const auto& s : client->sent) sends[s.request.url.substr(s.request.url.rfind('/') + 1)].push_back(s.at);
  // Compares times relative to the endpoint's first send, within 0.1 s, and fails on a differing
  // number of sends before indexing.
  auto near = [](const std::vector<double>& times, std::vector<double> expected) {
    if (times.size() != expected.size()) return false;
    for (size_t i = 0; i < times.size(); ++i)
      if (std::abs(times[i] - times[0] - expected[i]) > 0.1) return false;
    return true;
  };
  EXPECT_TRUE(near(sends["vxd"], {0, 1, 3}));  // 5 retries, stopped by the network pop-up at the third send
  EXPECT_TRUE(near(sends["OIU"], {0, 1, 3}));  // the subscription query's 3 retries: the same
  EXPECT_TRUE(near(sends["XVX"], {0}));        // the claim: once
  EXPECT_EQ(sends["KYJ"].size(), 4u);          // each refresh twice, by the manager's count (1)
  EXPECT_EQ(configErrors, 1);
  EXPECT_EQ(claimErrors, 1);
  // The configuration fetch and the subscription query each reach the third failed send that opens
  // the pop-up. The claim stops after one send and the refresh after two, so they open none.
  EXPECT_EQ(popUps.size(), 2u);
  EXPECT_EQ(http->Retry, Global::Retry);
  EXPECT_TRUE(Global::isA);  // the failed query leaves the payment to be confirmed
}

TEST_F(RequestWebTest, TheRewardClaimIsSentOnceAndEndsInOneCallbackHoweverItEnds) {
  using Kind = ZarnGame::HttpFailureType;
  struct Case {
    const char* name;
    std::function<Reply(const ReceivedRequest&)> reply;
    Kind failure;  // None: the success callback
  } cases[] = {
      {"answered",
       [](auto& r) {
         return Answer(r, {{"code", 0}, {"data", {{"Ae", 1}, {"reward_daily_remain", 4}}}});
       },
       Kind::None},
      {"server error code",
       [](auto& r) {
         return Answer(r, {{"code", 3}, {"msg", "今日已领完"}});
       },
       Kind::ServerError},
      {"HTTP 500", [](auto&) { return Reply::Text("", 500); }, Kind::HttpStatus},
      {"empty body", [](auto&) { return Reply::Text(""); }, Kind::BadAnswer},
      {"not an envelope", [](auto&) { return Reply::Text("garbage"); }, Kind::BadAnswer},
  };
  // High enough that a claim following the manager's count would be sent again within the 8 s run
  // below.
  http->Retry = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's list grows over all cases, so each case compares with the count before it.
    const size_t before = server->Requests().size();
    server->SetHandler(c.reply);
    std::shared_ptr<RewardVideoCheckBack> answer;
    int successes = 0, errors = 0;
    Kind failure = Kind::None;
    RequestWeb::RequestRewardClaim(
        "UIRewardVideo",
        [&](HttpCallBackArgs* args) {
          ++successes;
          // Converted inside the callback, where the arguments are valid; the shared record can be
          // kept afterwards.
          answer = args->Json2T<RewardVideoCheckBack>();
        },
        [&](HttpCallBackArgs* args) {
          ++errors;
          failure = args->Failure;
        });
    // Retries would come 1 s and 3 s after the first send, so this is long enough to catch them as
    // well as a second callback.
    RunFor(8);
    EXPECT_EQ(server->Requests().size(), before + 1);
    EXPECT_EQ(server->Requests().back().path, "/v1/XVX");
    EXPECT_EQ(successes, c.failure == Kind::None ? 1 : 0);
    EXPECT_EQ(errors, c.failure == Kind::None ? 0 : 1);
    EXPECT_EQ(failure, c.failure);
    if (c.failure == Kind::None) {
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer->reward_daily_remain, 4);
    }
    EXPECT_EQ(http->Retry, 5);
  }
  // The claim carries its headers and the event name.
  const auto body = BodyOf(server->Requests().back());
  EXPECT_EQ(body["Type"], "UIRewardVideo");

  // A claim whose body cannot be made sends nothing and still ends in its error callback,
  // after the call has returned.
  ServerParaSources::Current().adSource = []() -> std::string { throw std::runtime_error("no ad on screen"); };
  client->sent.clear();
  int errors = 0;
  Kind failure = Kind::None;
  RequestWeb::RequestRewardClaim("UIRewardVideo", nullptr, [&](HttpCallBackArgs* args) {
    ++errors;
    failure = args->Failure;
  });
  // The error is known already, yet it is held back until a later frame, so the caller's code
  // after the call runs first.
  EXPECT_EQ(errors, 0);
  RunFor(1);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(failure, Kind::NotSent);
  EXPECT_THAT(client->sent, IsEmpty());
}

// The account deletion carries the stored ids and nothing else, goes out once however it
// ends, and ends in exactly one callback; a server that is down gives a network failure
// and no network pop-up (the caller tells the user).
TEST_F(RequestWebTest, TheAccountDeletionSendsTheStoredIdsOnceAndEndsInOneCallback) {
  using Kind = ZarnGame::HttpFailureType;
  SignIn("12345678", "0123456789abcdef");
  struct Case {
    const char* name;
    std::function<Reply(const ReceivedRequest&)> reply;  // null: the server is down
    Kind failure;
  } cases[] = {
      {"deleted", [](auto& r) { return Answer(r, {{"code", 0}, {"data", nlohmann::json::object()}}); }, Kind::None},
      {"refused", [](auto& r) { return Answer(r, {{"code", 1102}, {"msg", "用户不存在"}}); }, Kind::ServerError},
      {"HTTP 500", [](auto&) { return Reply::Text("", 500); }, Kind::HttpStatus},
      {"server down", nullptr, Kind::Transport},
  };
  http->Retry = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case without a reply closes the server for good, so it has to be the last one.
    if (c.reply)
      server->SetHandler(c.reply);
    else
      server->Close();
    client->sent.clear();
    int successes = 0, errors = 0;
    Kind failure = Kind::None;
    RequestWeb::RequestUserDel([&](HttpCallBackArgs*) { ++successes; },
                               [&](HttpCallBackArgs* args) {
                                 ++errors;
                                 failure = args->Failure;
                               });
    RunFor(10);
    // Counted at the client, because a closed server sees no request. It has to stop the test on
    // failure, since the next line reads the first entry.
    ASSERT_EQ(client->sent.size(), 1u);
    EXPECT_EQ(client->sent[0].request.url.substr(client->sent[0].request.url.rfind('/') + 1), "udl");
    EXPECT_EQ(successes, c.failure == Kind::None ? 1 : 0);
    EXPECT_EQ(errors, c.failure == Kind::None ? 0 : 1);
    EXPECT_EQ(failure, c.failure);
  }
  EXPECT_THAT(popUps, IsEmpty());
  const auto& seen = server->Requests();
  ASSERT_FALSE(seen.empty());
  // Compares the whole text, so an additional member or a different order fails the test; BodyOf
  // keeps the members in the order they were sent.
  EXPECT_EQ(BodyOf(seen.front()).dump(), R"({"verifyinfo":{"UserID":"12345678","TokenID":"0123456789abcdef"}})");
  // The call itself forgets nothing: that is the caller's, after a success.
  EXPECT_EQ(ClientStoredServerData::UserID(), "12345678");
  EXPECT_EQ(ClientStoredServerData::TokenID(), "0123456789abcdef");
}

TEST_F(RequestWebTest, TwoFailedPlayReportsWithinThreeSecondsSendOne) {
  AnswerAll({{"code", 0}});
  // The four calls fall at 0, 1, 2.5 and 3.1 s, and the first and the last are sent. The two
  // dropped calls do not lengthen the pause: counted from the one at 2.5 s, the call at 3.1 s
  // would still be held back.
  RequestWeb::RequestFailReward();
  RunFor(1);
  RequestWeb::RequestFailReward();
  RunFor(1.5);
  RequestWeb::RequestFailReward();
  EXPECT_EQ(client->sent.size(), 1u);
  RunFor(0.6);  // 3 s after the first
  RequestWeb::RequestFailReward();
  RunFor(0.5);
  EXPECT_EQ(client->sent.size(), 2u);
  EXPECT_THAT(Paths(), ElementsAre("/v1/rew", "/v1/rew"));
  // The second report started a new pause half a second ago, so the flag is down again.
  EXPECT_FALSE(RequestWeb::canRequestFailAD);
}

TEST_F(RequestWebTest, TheSilentReLoginStoresTheIdsAndTellsTheUser) {
  // Reset so that the value checked below can only come from the answer's ServerTime.
  ZarnGame::TimeUtil::currentServerTime = 0;
  // Numbers come partly as text and partly as numbers, and both forms have to reach the integer
  // fields.
  AnswerAll({{"code", 0},
             {"data",
              {{"userid", "u-2"},
               {"tokenid", "t-22222222"},
               {"RewardRedCount", "6"},
               {"ServerTime", "1700000123"},
               {"LastLoginTime", 1699990000},
               {"cClientMoreGameUrlBtnShow", 1},
               {"cClientNoticePushContentShow", "1"}}}});
  RequestWeb::RequestGetUserDataRepeat();
  // The stored id serves as the signal: the checks that follow run without further frames, so the
  // other effects have to be complete by then.
  ASSERT_TRUE(RunUntil([] { return ClientStoredServerData::UserID() == "u-2"; }, 5));
  EXPECT_EQ(ClientStoredServerData::TokenID(), "t-22222222");
  ASSERT_NE(GlobalRecords::userData.sUserData, nullptr);
  EXPECT_EQ(GlobalRecords::userData.sUserData->userid, "u-2");
  EXPECT_EQ(Global::rewardRedCount, 6);
  EXPECT_EQ(ZarnGame::TimeUtil::currentServerTime, 1700000123);
  EXPECT_EQ(ZarnGame::TimeUtil::lastLoginTime, 1699990000);
  // The two switches are stored under the sheet's member names without the leading c.
  EXPECT_EQ(ZarnGame::DataManager::Inst()->GetIntValue("ClientMoreGameUrlBtnShow"), 1);
  EXPECT_EQ(ZarnGame::DataManager::Inst()->GetIntValue("ClientNoticePushContentShow"), 1);
  EXPECT_EQ(videoLoads, 1);
  EXPECT_THAT(tips, ElementsAre("登陆超时，已为您自动重新登陆"));
  EXPECT_EQ(server->Requests()[0].path, "/v1/DSA");
}

TEST_F(RequestWebTest, ABlockedReLoginStoresTheIdsButShowsNoTipAndLoadsNoVideo) {
  AnswerAll({{"code", 0},
             {"data",
              {{"userid", "u-3"},
               {"tokenid", "t-33333333"},
               {"popUpContent", {{"buttonList", {{{"type", "exit"}, {"content", "退出"}}}}}}}}});
  RequestWeb::RequestGetUserDataRepeat();
  ASSERT_TRUE(RunUntil([] { return ClientStoredServerData::UserID() == "u-3"; }, 5));
  // The ids are stored by now; the extra frames would let a tip or a video load show up late.
  RunFor(0.2);
  EXPECT_EQ(videoLoads, 0);
  EXPECT_THAT(tips, IsEmpty());
  EXPECT_EQ(popUps.size(), 1u);
  // The exit button switches the views off, which is what sets this answer apart from an ordinary
  // re-login.
  EXPECT_THAT(viewSwitches, ElementsAre(false));
}

TEST_F(RequestWebTest, AReLoginWithoutIdsOnlyStoresTheTwoInts) {
  SignIn("u-1", "t-11111111");
  // A userid without a tokenid is no usable pair, so neither it nor the user record is taken over.
  AnswerAll({{"code", 0}, {"data", {{"userid", "u-9"}, {"cClientMoreGameUrlBtnShow", "1"}}}});
  RequestWeb::RequestGetUserDataRepeat();
  // The stored number is the one visible change this answer makes, so it is what the test waits
  // for.
  ASSERT_TRUE(RunUntil([] { return ZarnGame::DataManager::Inst()->GetIntValue("ClientMoreGameUrlBtnShow") == 1; }, 5));
  EXPECT_EQ(ClientStoredServerData::UserID(), "u-1");
  EXPECT_EQ(GlobalRecords::userData.sUserData, nullptr);
  EXPECT_THAT(tips, IsEmpty());
}

// Members of the wrong type (as a distorted answer has them) or of a shape no issued id
// has: the stored identity stays and nothing is told.
TEST_F(RequestWebTest, AReLoginWithAnUnusableIdentityKeepsTheStoredOne) {
  // The first two fail by type, an object as userid and an array as tokenid. The others are
  // strings refused for their content: an empty id, one with a space, and a token of 300
  // characters.
  const nlohmann::json cases[] = {
      {{"userid", {{"unexpected", {1, 2}}}}, {"tokenid", "t-99999999"}},
      {{"userid", "u-9"}, {"tokenid", {"t-99999999"}}},
      {{"userid", ""}, {"tokenid", "t-99999999"}},
      {{"userid", "u 9"}, {"tokenid", "t-99999999"}},
      {{"userid", "u-9"}, {"tokenid", std::string(300, 't')}},
  };
  for (const auto& ids : cases) {
    SCOPED_TRACE(ids.dump());
    // Signed in anew for each case, so that an identity wrongly taken over in one case does not
    // spoil the next.
    SignIn("u-1", "t-11111111");
    GlobalRecords::userData.sUserData.reset();
    tips.clear();
    const size_t before = server->Requests().size();
    AnswerAll({{"code", 0}, {"data", ids}});
    RequestWeb::RequestGetUserDataRepeat();
    // Nothing in the client is meant to change, so the arrival of the request is all there is to
    // wait for; the frames after it let the answer be handled.
    ASSERT_TRUE(RunUntil([&] { return server->Requests().size() > before; }, 5));
    RunFor(0.2);
    EXPECT_EQ(ClientStoredServerData::UserID(), "u-1");
    EXPECT_EQ(ClientStoredServerData::TokenID(), "t-11111111");
    EXPECT_EQ(GlobalRecords::userData.sUserData, nullptr);
    EXPECT_THAT(tips, IsEmpty());
  }
}

// The calls that spend or grant something go out once however often the caller would
// retry; the others keep the retry count. The answer call waits longer than the chat's
// 61-second watchdog before its transfer counts as failed.
TEST_F(RequestWebTest, CallsThatSpendOrGrantAreSentOnceAndTheAnswerOutwaitsTheWatchdog) {
  // timeout is what the outgoing request has to carry; 0 is expected wherever the endpoint has no
  // time limit of its own.
  struct Case {
    const std::string& url;
    size_t sends;
    double timeout;
  } cases[] = {
      {SAccount::answer(), 1, SAccount::kAnswerTransferTimeout},
      {SAccount::UserSubs(), 1, 0},
      {SAccount::rewardVideoCheck(), 1, 0},
      {SAccount::WeixinUpdate(), 1, 0},
      {SAccount::preAnswer(), 3, 0},
      {SAccount::requestGameConfigurationSheet(), 3, 0},
  };
  EXPECT_GT(SAccount::kAnswerTransferTimeout, 61);
  server->Close();
  http->Retry = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    client->sent.clear();
    int errors = 0;
    // The final 2 is this call's own count and allows three sends. It takes effect for preAnswer
    // and the configuration, while the other four stay at one send, so the limit goes with the
    // address and overrides the caller. The retry callback, though empty inside, keeps the network
    // pop-up out of the way.
    http->GetServerDataWithForm<ZarnGame::DataBase>(
        c.url, ZarnGame::WWWFormUtil::CustomData("{}"), [](HttpCallBackArgs*) {}, false,
        [&](HttpCallBackArgs*) { ++errors; }, [] {}, 2);
    // With two retries the last send falls at 3 s, so every case has ended by then.
    RunFor(8);
    EXPECT_EQ(errors, 1);
    ASSERT_EQ(client->sent.size(), c.sends);
    for (const auto& sent : client->sent) EXPECT_EQ(sent.request.timeoutSeconds, c.timeout);
  }
}

TEST_F(RequestWebTest, PlansAreSortedHighestFirstAndTheViewOpens) {
  // The sort values are 3, the text "1", none and 2. Text counts as its number and a plan without
  // the member goes to the end, which gives a, c, b, none.
  AnswerAll(
      {{"code", 0},
       {"data",
        {{"cSubscribeConfig",
          {{{"id", "a"}, {"sort", 3}}, {{"id", "b"}, {"sort", "1"}}, {{"id", "none"}}, {{"id", "c"}, {"sort", 2}}}}}}});
  int backs = 0;
  // The callback does not run when the plans arrive. It is kept in Global::secondEndAction and
  // runs when that is called.
  RequestWeb::RequestSubscribeConfig([&] { ++backs; });
  ASSERT_TRUE(RunUntil([this] { return plansOpened == 1; }, 5));
  std::vector<std::string> order;
  for (const auto& plan : GlobalRecords::subscribeConfig.cSubscribeConfig) order.push_back(plan.id.get<std::string>());
  EXPECT_THAT(order, ElementsAre("a", "c", "b", "none"));
  // Has to stop the test if empty, since calling an empty std::function throws.
  ASSERT_TRUE(Global::secondEndAction);
  Global::secondEndAction();
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(server->Requests()[0].path, "/v1/bbc");
}

TEST_F(RequestWebTest, ASubscriptionQueryUpdatesTheMembershipAndRunsTheStatusCallbacks) {
  GlobalRecords::userData.sUserData = std::make_shared<UserInfoSheet>();
  int statusRuns = 0;
  RequestWeb::AddSubsStatusCallBack([&] { ++statusRuns; });
  // Adds 10 where the first callback adds 1, so a total of 11 shows that each ran exactly once,
  // and 22 after the second query that they stay registered.
  RequestWeb::AddSubsStatusCallBack([&] { statusRuns += 10; });
  // Stands for a payment still to be confirmed; the answered query has to clear it.
  Global::isA = true;
  AnswerAll({{"code", 0},
             {"data",
              {{"userid", "u-1"},
               {"user_type", "2"},
               {"subscribe_end_day", "2025-01-31"},
               {"subscribe_status", 1},
               {"subscribe_daily_num", -1}}}});
  RequestWeb::RequestQuerySubscribe();
  ASSERT_TRUE(RunUntil([&] { return statusRuns == 11; }, 5));
  EXPECT_FALSE(Global::isA);
  const auto& user = *GlobalRecords::userData.sUserData;
  EXPECT_EQ(user.user_type, 2);
  EXPECT_EQ(user.subscribe_end_day, "2025-01-31");
  EXPECT_EQ(user.subscribe_status, 1);
  EXPECT_EQ(user.subscribe_daily_num, -1);
  ASSERT_EQ(memberships.size(), 1u);
  EXPECT_EQ(memberships[0].dailyNum, -1);
  EXPECT_EQ(memberships[0].userType, 2);
  EXPECT_EQ(memberships[0].endDay, "2025-01-31");

  // Without a user id: nothing changes, the callbacks still run.
  AnswerAll({{"code", 0}, {"data", {{"user_type", 0}}}});
  // The answer's user_type 0 must not replace the stored 2, because without a userid it cannot be
  // tied to the user.
  RequestWeb::RequestQuerySubscribe();
  ASSERT_TRUE(RunUntil([&] { return statusRuns == 22; }, 5));
  EXPECT_EQ(GlobalRecords::userData.sUserData->user_type, 2);
  EXPECT_EQ(memberships.size(), 1u);
}

TEST_F(RequestWebTest, BannerEventsCarryTheVideoIdAndSwitchTheBannerByTheAnswer) {
  GlobalRecords::userData.sUserData = std::make_shared<UserInfoSheet>();
  AnswerAll({{"code", 0}, {"data", {{"BannerStatus", "1"}, {"InterStatus", 0}}}});
  // The answer to a banner event also carries BannerStatus, here as text, which is written to the
  // user record set up above.
  RequestWeb::Record(sEventType::OnBannerAdShow);
  ASSERT_TRUE(RunUntil([] { return GlobalRecords::userData.sUserData->BannerStatus == 1; }, 5));
  auto body = BodyOf(server->Requests()[0]);
  EXPECT_EQ(body["Type"], "OnBannerAdShow");
  EXPECT_TRUE(body.contains("VideoID"));

  RequestWeb::Record(sEventType::OnRewardAdClick);
  ASSERT_TRUE(RunUntil([this] { return server->Requests().size() == 2; }, 5));
  body = BodyOf(server->Requests()[1]);
  EXPECT_EQ(body["Type"], "OnRewardAdClick");
  // A reward event goes out without VideoID; the member is added for the banner event only.
  EXPECT_FALSE(body.contains("VideoID"));
  EXPECT_EQ(server->Requests()[1].path, "/v1/QAV");
}

TEST_F(RequestWebTest, ClickAndRewardReportsCarryTheKeyOfThePlaysRegistration) {
  // Only the registration's answer has a key, so the key in the two later bodies can have come
  // from nowhere else.
  server->SetHandler([](const ReceivedRequest& r) {
    if (r.path == "/v1/5YH") return Answer(r, {{"code", 0}, {"data", {{"skey", "play-777"}}}});
    return Answer(r, {{"code", 0}});
  });
  RequestWeb::RewardVideoFirst();
  // The video is shown after the registration was answered, so by now skey is set. Click and
  // reward reports made before that could not carry this play's key.
  ASSERT_TRUE(RunUntil([this] { return videoShows == 1; }, 5));
  EXPECT_EQ(RequestWeb::skey, "play-777");
  RequestWeb::RewardVideoOnClick();
  RequestWeb::RewardVideoOnReward();
  ASSERT_TRUE(RunUntil([this] { return server->Requests().size() == 3; }, 5));
  EXPECT_THAT(Paths(), ElementsAre("/v1/5YH", "/v1/BGQ", "/v1/QW1"));
  EXPECT_EQ(BodyOf(server->Requests()[1])["skey"], "play-777");
  EXPECT_EQ(BodyOf(server->Requests()[2])["skey"], "play-777");
}

TEST_F(RequestWebTest, TheRefreshCallTipsOnlyForDevelopers) {
  AnswerAll({{"code", 0}});
  RequestWeb::RequestRefreshTime();
  ASSERT_TRUE(RunUntil([this] { return server->Requests().size() == 1; }, 5));
  // The server has the request before the client has handled the answer, so a few more frames are
  // needed for a tip to have its chance.
  RunFor(0.2);
  EXPECT_THAT(tips, IsEmpty());
  ZarnGame::Log::IsActive(true);
  RequestWeb::RequestRefreshTime();
  ASSERT_TRUE(RunUntil([this] { return !tips.empty(); }, 5));
  EXPECT_THAT(tips, ElementsAre("刷新时长"));
  EXPECT_EQ(server->Requests()[0].path, "/v1/KYJ");
}

TEST_F(RequestWebTest, AModerationFailureReportPassesTheAnswerOn) {
  AnswerAll({{"code", 0}, {"data", nlohmann::json::object()}});
  int calls = 0;
  // Counts only when Json2T yields a record. The empty object in data is enough for that, whereas
  // an answer without data gives null.
  RequestWeb::RequestFailKeyword([&](HttpCallBackArgs* args) { calls += args->Json2T<FailKeyword>() ? 1 : 0; });
  ASSERT_TRUE(RunUntil([&] { return calls == 1; }, 5));
  EXPECT_EQ(server->Requests()[0].path, "/v1/QAA");
  EXPECT_THAT(BodyOf(server->Requests()[0])["verifyinfo"].size(), 2u);
}

TEST_F(RequestWebTest, TheAppShellReachesTheServerLayerThroughTheBus) {
  // Has to come before the announcement below, because these listeners are what turns a notice
  // into a server call.
  ZarnGame::InstallNetListeners();
  ZarnGame::LifeCycleAddConfig config;
  config.Add(ZarnGame::LifeObject::Of(HttpManager::Inst()));
  // Only the HttpManager was added by hand; Init puts the PoolManager behind it, and the checks
  // below rely on that order.
  config.Init();
  ASSERT_GE(config.Objects.size(), 2u);
  EXPECT_EQ(config.Objects[0].identity, HttpManager::Inst());
  EXPECT_EQ(config.Objects[1].identity, ZarnGame::PoolManager::Inst());

  AnswerAll({{"code", 0}});
  // The notice leads to the same endpoint as RequestRefreshTime, without the announcing side
  // naming the server layer.
  ZarnGame::Notices::Announce(ZarnGame::OnlineTimeRefreshDue{}, "online-time refresh");
  ASSERT_TRUE(RunUntil([this] { return server->Requests().size() == 1; }, 5));
  EXPECT_EQ(server->Requests()[0].path, "/v1/KYJ");
}

TEST_F(RequestWebTest, EndpointsFollowTheBuildType) {
  // Written before the first address is asked for, because addresses are kept once made. One base
  // ends in a slash and the other does not, yet both have to give a single slash before v1.
  WriteProjectId({{"m_debugUri", "http://debug.example"}, {"m_ReleaseUri", "http://release.example/"}});
  EXPECT_EQ(SAccount::answer(), "http://debug.example/v1/VEQ");
  // This address ends in an open query parameter, so the value has to be appended by whoever uses
  // it.
  EXPECT_EQ(SAccount::save(), "http://debug.example/v1/NMJ?verifyinfo=");
  // Made once: a later change of the build type does not move them.
  Global::DevolopType = static_cast<int>(ZarnGame::DevelopType::Release);
  EXPECT_EQ(SAccount::answer(), "http://debug.example/v1/VEQ");
  // Drops the kept addresses; the next request for one builds it from the build type then in
  // force, here the release base.
  SAccount::Reset();
  EXPECT_EQ(SAccount::preAnswer(), "http://release.example/v1/REQ");
}

}  // namespace
}  // namespace zarn_test
