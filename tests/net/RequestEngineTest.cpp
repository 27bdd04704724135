// The request engine over real HTTP on loopback: the server's verdicts, retries on the
// virtual clock, pop-ups, and what a build without network does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "account/ClientStoredServerData.h"
#include "app/Global.h"
#include "ui/UIManager.h"
#include "net/DataBaseUtil.h"
#include "net/HttpManager.h"
#include "net/ServerSheets.h"
#include "net/UserData.h"
#include "net/WWWFormUtil.h"
#include "net/crypto/Encrypt.h"
#include "platform/net/Reachability.h"
#include "support/Log.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ZarnGame::HttpCallBackArgs;
using ZarnGame::WWWFormUtil;

namespace zarn_test {
namespace {

class RequestEngineTest : public NetFixture {
 protected:
  struct Outcome {
    int successes = 0;
    int errors = 0;
    int errorsWithoutRecord = 0;
    bool hasError = false;
    bool hasDataError = false;
    std::string dataMsg, dataCode, value;
    std::shared_ptr<ZarnGame::IDataBase> record;
  };

  // Sends one call (GameConfigSheet answer) to url and records its callbacks.
  void Call(const std::string& url) {
    http->GetServerDataWithForm<GameConfigSheet>(
        url, WWWFormUtil::CustomData(R"({"verifyinfo":{"UserID":"","TokenID":""}})"),
        [this](HttpCallBackArgs* args) {
          ++outcome.successes;
          Note(args);
          events.push_back("success");
        },
        false,
        [this](HttpCallBackArgs* args) {
          ++outcome.errors;
          if (!args) {
            ++outcome.errorsWithoutRecord;
          } else {
            Note(args);
          }
          events.push_back("error");
        });
  }
  void Note(HttpCallBackArgs* args) {
    outcome.hasError = args->HasError;
    outcome.hasDataError = args->HasDataError;
    outcome.dataMsg = args->DataMsg;
    outcome.dataCode = args->dataCode;
    outcome.value = args->Value;
    outcome.record = args->dataBase;
  }
  bool Ended() const { return outcome.successes + outcome.errors > 0; }
  std::string Url() const { return server->BaseUrl() + "v1/vxd"; }

  Outcome outcome;
};

TEST_F(RequestEngineTest, ServerVerdictsGoToTheRightCallback) {
  ZarnGame::Log::IsActive(true);  // so that debug tips show
  struct Case {
    const char* name;
    std::function<std::string(const ReceivedRequest&)> body;
    int successes, errors, errorsWithoutRecord;
    std::vector<std::string> tips;
    const char* dataMsg;
    const char* dataCode;
  } cases[] = {
      {"code 0 as a number",
       [](auto& r) { return Seal(r, R"({"code":0,"msg":"ok","data":{"success":1}})"); },
       1,
       0,
       0,
       {},
       "返回无误",
       "0"},
      {"code \"0\" as a text",
       [](auto& r) { return Seal(r, R"({"code":"0","msg":"ok","data":{}})"); },
       1,
       0,
       0,
       {},
       "返回无误",
       "0"},
      {"code 1 with a padded message",
       [](auto& r) { return Seal(r, R"({"code":1,"msg":"  余额不足 \t","data":{}})"); },
       0,
       1,
       0,
       {"余额不足"},
       "余额不足",
       "1"},
      {"neither code nor msg", [](auto& r) { return Seal(r, R"({"data":{"success":0}})"); }, 1, 0, 0, {}, "", ""},
      {"msg without code", [](auto& r) { return Seal(r, R"({"msg":"出错了"})"); }, 0, 1, 0, {"出错了"}, "出错了", ""},
      {"empty body", [](auto&) { return std::string(); }, 0, 1, 1, {"服务器返空"}, "", ""},
      {"unscrambles but does not decrypt",
       [](auto&) { return ZarnGame::Encryption::Encrypt::EncodeStr("this is not a DES cipher text", false); },
       0,
       1,
       1,
       {},
       "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = {};
    tips.clear();
    server->SetHandler([&c](const ReceivedRequest& r) { return Reply::Text(c.body(r)); });
    Call(Url());
    ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
    RunFor(0.1);
    EXPECT_EQ(outcome.successes, c.successes);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.errorsWithoutRecord, c.errorsWithoutRecord);
    EXPECT_EQ(tips, c.tips);
    if (outcome.errorsWithoutRecord == 0) {
      EXPECT_EQ(outcome.dataMsg, c.dataMsg);
      EXPECT_EQ(outcome.dataCode, c.dataCode);
      EXPECT_EQ(outcome.hasDataError, c.errors > 0);
    }
    EXPECT_EQ(IdleRoutines(), 1u);
  }
  EXPECT_EQ(server->Requests().size(), std::size(cases));
}

TEST_F(RequestEngineTest, TheAnswerRecordIsTheCallersType) {
  AnswerAll({{"code", 0}, {"data", {{"success", "1"}, {"apk_url", "http://x/a.apk"}, {"cVideoCD", 30}}}});
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
  auto sheet = std::dynamic_pointer_cast<GameConfigSheet>(outcome.record);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->success, 1);
  EXPECT_EQ(sheet->apk_url, "http://x/a.apk");
  EXPECT_EQ(sheet->cVideoCD, 30);
  EXPECT_THAT(outcome.value, ::testing::HasSubstr("apk_url"));
}

// With the server down: sends at these frame times, then either the network pop-up
// (no callback) or the error callback at errorAt.
TEST_F(RequestEngineTest, TransportFailuresAreRetriedWithGrowingWaits) {
  struct Case {
    int retry;
    std::vector<double> sends;
    bool popUp;
    double errorAt;  // < 0: no error callback
  } cases[] = {
      {5, {0, 1, 3}, true, -1}, {2, {0, 1, 3}, true, -1}, {1, {0, 1}, false, 3},
      {0, {0}, false, 1},       {-1, {0}, false, 1},
  };
  const std::string dead = TestServer::DeadUrl() + "v1/vxd";
  for (const auto& c : cases) {
    SCOPED_TRACE("Retry " + std::to_string(c.retry));
    outcome = {};
    popUps.clear();
    client->sent.clear();
    http->Retry = c.retry;
    double errorAt = -1;
    const double start = Now();
    http->GetServerDataWithForm<GameConfigSheet>(
        dead, WWWFormUtil::CustomData("{}"), [this](HttpCallBackArgs*) { ++outcome.successes; }, false,
        [&, this](HttpCallBackArgs* args) {
          ++outcome.errors;
          errorAt = Now() - start;
          if (args) Note(args);
        });
    RunFor(12);

    std::vector<double> sends;
    for (double t : SendTimes()) sends.push_back(t - start);
    ASSERT_EQ(sends.size(), c.sends.size());
    for (size_t i = 0; i < sends.size(); ++i) EXPECT_NEAR(sends[i], c.sends[i], 0.1) << "send " << i;
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(popUps.size(), c.popUp ? 1u : 0u);
    if (c.errorAt < 0) {
      EXPECT_EQ(outcome.errors, 0);
    } else {
      ASSERT_EQ(outcome.errors, 1);
      EXPECT_NEAR(errorAt, c.errorAt, 0.1);
      EXPECT_TRUE(outcome.hasError);
      EXPECT_FALSE(outcome.value.empty());  // the platform's error text
    }
    EXPECT_EQ(IdleRoutines(), 1u);
  }
}

TEST_F(RequestEngineTest, TheNetworkPopUpPointsItsFirstButtonAtTheSharePage) {
  ZarnGame::Data::ClientStoredServerData::SetShareUrl("http://127.0.0.1:9/share/");
  http->Retry = 5;
  for (int shown : {0, 1}) {
    SCOPED_TRACE(shown);
    popUps.clear();
    GlobalRecords::userData.sUserData =
        ZarnGame::ReadRecord<UserInfoSheet>(nlohmann::json{{"cClientMoreGameUrlBtnShow", std::to_string(shown)}});
    Call(TestServer::DeadUrl() + "v1/vxd");
    ASSERT_TRUE(RunUntil([this] { return !popUps.empty(); }, 10));
    const auto& first = popUps[0]["buttonList"][0];
    EXPECT_EQ(first["content"], "http://127.0.0.1:9/share/###更多游戏");
    EXPECT_EQ(first["show"], shown == 1);
    EXPECT_EQ(popUps[0]["title"], "网络异常");
    EXPECT_EQ(outcome.successes + outcome.errors, 0);
  }
}

TEST_F(RequestEngineTest, An405FailureResetsTheRetryCountToTheBuildsValue) {
  Global::Retry = 4;
  http->Retry = 1;
  server->SetHandler([](const ReceivedRequest&) { return Reply::Text("", 405); });
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 10));
  EXPECT_EQ(server->Requests().size(), 2u);
  EXPECT_TRUE(outcome.hasError);
  EXPECT_THAT(outcome.value, ::testing::HasSubstr("405"));
  EXPECT_EQ(http->Retry, 4);

  // Another failure leaves the count alone.
  outcome = {};
  http->Retry = 1;
  server->SetHandler([](const ReceivedRequest&) { return Reply::Text("", 500); });
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 10));
  EXPECT_EQ(http->Retry, 1);
}

TEST_F(RequestEngineTest, APopUpOpensBeforeTheCallbackAndAnExitOneSwitchesTheViewsOff) {
  const nlohmann::json goTo = {{"title", "通知"},
                               {"buttonList", {{{"type", "goto"}, {"content", "好的"}, {"show", true}}}}};
  AnswerAll({{"code", 0}, {"data", {{"popUpContent", goTo}}}});
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
  EXPECT_THAT(events, ElementsAre("popup", "success"));
  ASSERT_EQ(popUps.size(), 1u);
  EXPECT_EQ(popUps[0]["title"], "通知");
  EXPECT_TRUE(UIManager::Inst()->Ison());

  // An exit button, on an error answer this time: the pop-up, then the tip and the error.
  events.clear();
  outcome = {};
  const nlohmann::json exit = {
      {"title", "账号已封禁"}, {"freezeTime", "1893456000"}, {"buttonList", {{{"type", "exit"}, {"content", "退出"}}}}};
  AnswerAll({{"code", 7}, {"msg", "封禁"}, {"data", {{"popUpContent", exit}}}});
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
  EXPECT_THAT(events, ElementsAre("popup", "tip:封禁", "error"));
  EXPECT_FALSE(UIManager::Inst()->Ison());

  // It stays off for every later answer.
  events.clear();
  outcome = {};
  AnswerAll({{"code", 0}, {"data", nlohmann::json::object()}});
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
  EXPECT_FALSE(UIManager::Inst()->Ison());
}

TEST_F(RequestEngineTest, ContainsExitLooksWithoutOpening) {
  auto record = ZarnGame::ReadRecord<ZarnGame::DataBase>(
      nlohmann::json{{"popUpContent", {{"buttonList", {{{"type", "goto"}}, {{"type", "exit"}}}}}}});
  EXPECT_TRUE(ZarnGame::DataBaseUtil::ContainsExit(*record));
  EXPECT_TRUE(popUps.empty());
  EXPECT_TRUE(UIManager::Inst()->Ison());
  EXPECT_FALSE(ZarnGame::DataBaseUtil::ContainsExit(ZarnGame::DataBase{}));
  EXPECT_TRUE(ZarnGame::DataBaseUtil::PopUpContent(R"({"popUpContent":{"buttonList":[{"type":"exit"}]}})"));
  EXPECT_EQ(popUps.size(), 1u);
  EXPECT_FALSE(UIManager::Inst()->Ison());
}

TEST_F(RequestEngineTest, WithoutNetworkInTheBuildNothingIsSentOrCalled) {
  Global::RequestWeb = false;
  AnswerAll({{"code", 0}});
  Call(Url());
  RunFor(3);
  EXPECT_THAT(client->sent, IsEmpty());
  EXPECT_THAT(server->Requests(), IsEmpty());
  EXPECT_EQ(outcome.successes + outcome.errors, 0);
  EXPECT_THAT(tips, IsEmpty());
}

TEST_F(RequestEngineTest, WithoutHooksNothingIsSent) {
  http->SetWebRequestIntface(nullptr);
  AnswerAll({{"code", 0}});
  Call(Url());
  RunFor(2);
  EXPECT_THAT(client->sent, IsEmpty());
  EXPECT_EQ(outcome.successes + outcome.errors, 0);
}

TEST_F(RequestEngineTest, AnUnreachableDeviceIsToldButTheRequestStillGoesOut) {
  platform::net::SetReachabilityOverride(platform::net::NetworkReachability::NotReachable);
  AnswerAll({{"code", 0}});
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
  EXPECT_THAT(tips, ElementsAre("请检查您的设备是否链接网络"));
  EXPECT_EQ(outcome.successes, 1);
}

TEST_F(RequestEngineTest, TheAwaitableFormEndsWithTheOutcome) {
  AnswerAll({{"code", 1}, {"msg", "no"}});
  auto task = http->GetServerDataWithFormAsync<ZarnGame::DataBase>(Url(), WWWFormUtil::CustomData("{}"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }, 5));
  EXPECT_FALSE(task.Failed());
  EXPECT_THAT(tips, ElementsAre("no"));

  Global::RequestWeb = false;
  auto none = http->GetServerDataWithFormAsync<ZarnGame::DataBase>(Url(), WWWFormUtil::CustomData("{}"), nullptr);
  EXPECT_TRUE(none.IsDone());
}

TEST_F(RequestEngineTest, ARetiredCallOnlyTips) {
  http->GetServerData();
  EXPECT_THAT(tips, ElementsAre("方法体已废弃"));
  EXPECT_THAT(client->sent, IsEmpty());
}

TEST_F(RequestEngineTest, JsonTWithoutDataSetsDataError) {
  ZarnGame::Log::IsActive(true);
  AnswerAll({{"code", 0}});
  bool dataError = false;
  std::shared_ptr<GameConfigSheet> sheet = std::make_shared<GameConfigSheet>();
  http->GetServerDataWithForm<GameConfigSheet>(Url(), WWWFormUtil::CustomData("{}"), [&](HttpCallBackArgs* args) {
    sheet = args->Json2T<GameConfigSheet>();
    dataError = args->DataError;
  });
  ASSERT_TRUE(RunUntil([&] { return dataError; }, 5));
  EXPECT_EQ(sheet, nullptr);
  EXPECT_THAT(tips, ElementsAre("服务器返回 Data 为空"));
}

}  // namespace
}  // namespace zarn_test
