// The request engine over real HTTP on loopback: the server's verdicts, one callback for
// every outcome, retries on the virtual clock, pop-ups, and what a build without network does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "account/ClientStoredServerData.h"
#include "app/Global.h"
#include "net/CustomWebRequest.h"
#include "net/DataBaseUtil.h"
#include "net/HttpManager.h"
#include "net/ServerSheets.h"
#include "net/UserData.h"
#include "net/WWWFormUtil.h"
#include "crypto/Encrypt.h"
#include "platform/net/Reachability.h"
#include "support/Log.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ZarnGame::HttpCallBackArgs;
using ZarnGame::WWWFormUtil;

namespace zarn_test {
namespace {

// Runs one HttpManager call at a time against the loopback server and checks what came back
// through its two callbacks. Call starts the request, both callbacks hand their arguments to Note,
// which copies them into outcome, and Ended turns true at the first callback. Tests therefore pump
// frames until Ended and often keep running a while, because a second callback would only show in
// the counters. The counters and the fixture's tips, popUps, events and viewSwitches add up, so a
// test that loops over cases has to reset what it checks.
class RequestEngineTest : public NetFixture {
 protected:
  // Holds copies of the callback arguments, so that a test can check them after the callback has
  // returned. The counters add up over callbacks, while the other members keep what the last one
  // brought.
  struct Outcome {
    int successes = 0;
    int errors = 0;
    int duringTheCall = 0;  // callbacks that ran inside the call that started the request
    bool hasError = false;
    bool hasDataError = false;
    bool dataError = false;
    ZarnGame::HttpFailureType failure = ZarnGame::HttpFailureType::None;
    std::string dataMsg, dataCode, value;
    // Held by base pointer and shared, so the record outlives the callback; a test that needs the
    // concrete type casts it.
    std::shared_ptr<ZarnGame::IDataBase> record;
  };

  // Sends one call (GameConfigSheet answer) to url and records its callbacks.
  void Call(const std::string& url) {
    // True only while the starting call is on the stack. A callback that runs before
    // GetServerDataWithForm returns finds it set and is counted in duringTheCall; one that runs in
    // a later frame does not.
    inCall = true;
    // No retry count and no retry callback are passed. The call therefore follows http->Retry, and
    // repeated transport failures can end in the network pop-up.
    http->GetServerDataWithForm<GameConfigSheet>(
        url, WWWFormUtil::CustomData(R"({"verifyinfo":{"UserID":"","TokenID":""}})"),
        [this](HttpCallBackArgs* args) {
          // Counted before Note, because the null check in Note returns early; a callback with
          // null arguments still counts as an outcome.
          ++outcome.successes;
          Note(args);
          events.push_back("success");
        },
        false,
        [this](HttpCallBackArgs* args) {
          ++outcome.errors;
          Note(args);
          events.push_back("error");
        });
    inCall = false;
  }
  void Note(HttpCallBackArgs* args) {
    if (inCall) ++outcome.duringTheCall;
    // A fatal assertion leaves only this function. The callback that called it goes on and still
    // adds its event.
    ASSERT_NE(args, nullptr);
    outcome.hasError = args->HasError;
    outcome.hasDataError = args->HasDataError;
    outcome.dataError = args->DataError;
    outcome.failure = args->Failure;
    outcome.dataMsg = args->DataMsg;
    outcome.dataCode = args->dataCode;
    outcome.value = args->Value;
    outcome.record = args->dataBase;
  }
  // A second callback changes nothing here, so a test that wants exactly one has to run more
  // frames and then look at the counters.
  bool Ended() const { return outcome.successes + outcome.errors > 0; }
  // The path is appended without a slash of its own, so BaseUrl() has to end in one.
  std::string Url() const { return server->BaseUrl() + "v1/vxd"; }

  Outcome outcome;
  bool inCall = false;
};

// The verdict comes from code and msg together: code 0 is a success as number or text, a msg
// without a code is an error, and an envelope with neither is a success with empty dataMsg and
// dataCode. A success reports a fixed message instead of the server's "ok", and an error message
// loses its surrounding blanks before it is shown as a tip.
TEST_F(RequestEngineTest, ServerVerdictsGoToTheRightCallback) {
  struct Case {
    const char* name;
    const char* envelope;
    bool success;
    std::vector<std::string> tips;
    const char* dataMsg;
    const char* dataCode;
  } cases[] = {
      {"code 0 as a number", R"({"code":0,"msg":"ok","data":{"success":1}})", true, {}, "返回无误", "0"},
      {"code \"0\" as a text", R"({"code":"0","msg":"ok","data":{}})", true, {}, "返回无误", "0"},
      {"code 1 with a padded message", R"({"code":1,"msg":"  余额不足 \t","data":{}})", false, {"余额不足"}, "余额不足",
       "1"},
      {"neither code nor msg", R"({"data":{"success":0}})", true, {}, "", ""},
      {"msg without code", R"({"msg":"出错了"})", false, {"出错了"}, "出错了", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = {};
    tips.clear();
    // The seal depends on the key in the request's own header, so the envelope can only be sealed
    // once the request has arrived.
    server->SetHandler([&c](const ReceivedRequest& r) { return Reply::Text(Seal(r, c.envelope)); });
    Call(Url());
    ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
    // Time for a second callback or a late tip to turn up before the counts are checked.
    RunFor(0.1);
    EXPECT_EQ(outcome.successes, c.success ? 1 : 0);
    EXPECT_EQ(outcome.errors, c.success ? 0 : 1);
    EXPECT_EQ(tips, c.tips);
    EXPECT_EQ(outcome.dataMsg, c.dataMsg);
    EXPECT_EQ(outcome.dataCode, c.dataCode);
    EXPECT_EQ(outcome.hasDataError, !c.success);
    EXPECT_EQ(outcome.failure, c.success ? ZarnGame::HttpFailureType::None : ZarnGame::HttpFailureType::ServerError);
    // The count has to come back to the same 1 after every case; a routine still busy with the
    // finished request would change it.
    EXPECT_EQ(IdleRoutines(), 1u);
  }
  // One request per case: an error verdict is an answer, so it is not sent again.
  EXPECT_EQ(server->Requests().size(), std::size(cases));
}

// Whatever goes wrong, the caller hears of it once, through its error callback, with a
// record that says what kind of failure it was, and never before its call has returned.
TEST_F(RequestEngineTest, EveryFailureEndsInExactlyOneErrorCallback) {
  using Kind = ZarnGame::HttpFailureType;
  ZarnGame::Log::IsActive(true);  // so that debug tips show
  // The handler keeps its own copy of body, since the parameter is gone by the time a request
  // arrives.
  const auto answer = [this](std::function<std::string(const ReceivedRequest&)> body) {
    server->SetHandler([body](const ReceivedRequest& r) { return Reply::Text(body(r)); });
  };
  // arrange runs after the loop has put the defaults back and may override them. sends counts what
  // reached the recording client, so 0 means the call was stopped before any transfer.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Kind failure;
    size_t sends;
    std::vector<std::string> tips;
  } cases[] = {
      {"empty body", [&] { answer([](auto&) { return std::string(); }); }, Kind::BadAnswer, 1, {"服务器返空"}},
      {"not Base64 under the noise", [&] { answer([](auto&) { return std::string(40, '*'); }); }, Kind::BadAnswer, 1,
       {}},
      {"shorter than the scramble", [&] { answer([](auto&) { return std::string("AbCdE"); }); }, Kind::BadAnswer, 1,
       {}},
      {"unscrambles but does not decrypt",
       [&] { answer([](auto&) { return ZarnGame::Encryption::Encrypt::EncodeStr("not a DES cipher text", false); }); },
       Kind::BadAnswer, 1, {}},
      {"decrypts to no JSON", [&] { answer([](auto& r) { return Seal(r, "not json"); }); }, Kind::BadAnswer, 1, {}},
      {"JSON but no object", [&] { answer([](auto& r) { return Seal(r, "[1,2]"); }); }, Kind::BadAnswer, 1, {}},
      {"data of the wrong shape", [&] { answer([](auto& r) { return Seal(r, R"({"code":0,"data":[1]})"); }); },
       Kind::BadAnswer, 1, {}},
      {"error code", [&] { answer([](auto& r) { return Seal(r, R"({"code":5,"msg":"不行"})"); }); },
       Kind::ServerError, 1, {"不行"}},
      {"token too short to sign with",
       [&] {
         SignIn("10086", "short");
         // The server would answer with a success, so a request that went out in spite of the
         // short token would show up as the wrong callback.
         AnswerAll({{"code", 0}});
       },
       Kind::NotSent, 0, {}},
      {"no request hooks",
       [&] {
         http->SetWebRequestIntface(nullptr);
         AnswerAll({{"code", 0}});
       },
       Kind::NotSent, 0, {}},
      {"HTTP 500 until the retries run out",
       [&] {
         // One retry on top of the first send makes the two sends expected here.
         http->Retry = 1;
         server->SetHandler([](const ReceivedRequest&) { return Reply::Text("", 500); });
       },
       Kind::HttpStatus, 2, {}},
      {"server down until the network pop-up",
       [&] {
         // Five retries would allow six sends, but the pop-up at the third transport failure ends
         // the call, hence 3.
         http->Retry = 5;
         // Nothing opens the server again, so this case has to stay the last one in the table.
         server->Close();
       },
       Kind::Transport, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = {};
    tips.clear();
    client->sent.clear();
    // Together with the next line this undoes what an earlier case arranged, the short token and
    // the removed hooks. Both have to come before arrange, which may set them anew.
    SignIn("", "");
    http->SetWebRequestIntface(std::make_shared<CustomWebRequest>());
    c.arrange();
    Call(Url());
    ASSERT_TRUE(RunUntil([this] { return Ended(); }, 10));
    RunFor(8);  // nothing more comes
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.errors, 1);
    // Holds for the NotSent cases too, where the failure is known without any transfer: the
    // callback still waits until the call has returned.
    EXPECT_EQ(outcome.duringTheCall, 0);
    EXPECT_EQ(outcome.failure, c.failure);
    // Each kind of failure raises one of three flags: HasError for transport and HTTP status,
    // HasDataError for a server error code, DataError for an unreadable answer or a request that
    // was not sent.
    EXPECT_EQ(outcome.hasError, c.failure == Kind::Transport || c.failure == Kind::HttpStatus);
    EXPECT_EQ(outcome.hasDataError, c.failure == Kind::ServerError);
    EXPECT_EQ(outcome.dataError, c.failure == Kind::BadAnswer || c.failure == Kind::NotSent);
    if (c.failure == Kind::Transport || c.failure == Kind::HttpStatus) {
      EXPECT_FALSE(outcome.value.empty());  // the platform's error text
    }
    EXPECT_EQ(client->sent.size(), c.sends);
    EXPECT_EQ(tips, c.tips);
    EXPECT_EQ(IdleRoutines(), 1u);
  }
}

TEST_F(RequestEngineTest, TheAnswerRecordIsTheCallersType) {
  // success arrives as the text "1" and cVideoCD as a number; both end up as integers in the
  // sheet.
  AnswerAll({{"code", 0}, {"data", {{"success", "1"}, {"apk_url", "http://x/a.apk"}, {"cVideoCD", 30}}}});
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
  // The cast gives null if the engine built only the base record, so it proves that the template
  // argument of the call decides the record's type.
  auto sheet = std::dynamic_pointer_cast<GameConfigSheet>(outcome.record);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->success, 1);
  EXPECT_EQ(sheet->apk_url, "http://x/a.apk");
  EXPECT_EQ(sheet->cVideoCD, 30);
  // The body travels sealed, so finding a member name in Value shows that it holds the decrypted
  // text.
  EXPECT_THAT(outcome.value, ::testing::HasSubstr("apk_url"));
}

// With the server down: sends at these frame times, then the error callback at the
// failure that gives up, after the network pop-up for a call without a retry callback.
TEST_F(RequestEngineTest, TransportFailuresAreRetriedWithGrowingWaits) {
  // Each wait is a second longer than the one before: 1, 2, 3, 4 and 5 s put the sends at 0, 1, 3,
  // 6, 10 and 15. Without a retry callback the third failure opens the pop-up and ends the call,
  // so Retry 5 sends no more than Retry 2, and Retry 1 gives up before the pop-up is reached. A
  // negative count behaves like 0.
  struct Case {
    int retry;
    bool retryCallback;
    std::vector<double> sends;
    bool popUp;
  } cases[] = {
      {5, false, {0, 1, 3}, true},  {2, false, {0, 1, 3}, true},           {1, false, {0, 1}, false},
      {0, false, {0}, false},       {-1, false, {0}, false},               {2, true, {0, 1, 3}, false},
      {5, true, {0, 1, 3, 6, 10, 15}, false},
  };
  const std::string dead = TestServer::DeadUrl() + "v1/vxd";
  for (const auto& c : cases) {
    SCOPED_TRACE("Retry " + std::to_string(c.retry) + (c.retryCallback ? " with a retry callback" : ""));
    outcome = {};
    popUps.clear();
    events.clear();
    client->sent.clear();
    http->Retry = c.retry;
    double errorAt = -1;
    // The virtual clock runs on from case to case, so times are compared relative to this start.
    const double start = Now();
    ZarnGame::HttpSendErrorRetryDataCallBack onRetry;
    // Left empty in the other cases, which the engine takes as having no retry callback.
    if (c.retryCallback) onRetry = [this] { events.push_back("retry"); };
    http->GetServerDataWithForm<GameConfigSheet>(
        dead, WWWFormUtil::CustomData("{}"), [this](HttpCallBackArgs*) { ++outcome.successes; }, false,
        [&, this](HttpCallBackArgs* args) {
          ++outcome.errors;
          errorAt = Now() - start;
          Note(args);
          events.push_back("error");
        },
        onRetry);
    // A fixed time instead of a wait for the callback, so that surplus sends and callbacks are
    // seen; the longest case sends last at 15 s.
    RunFor(20);

    std::vector<double> sends;
    for (double t : SendTimes()) sends.push_back(t - start);
    // Has to stop the test on a mismatch, since the lines below index both lists together and read
    // the last send.
    ASSERT_EQ(sends.size(), c.sends.size());
    for (size_t i = 0; i < sends.size(); ++i) EXPECT_NEAR(sends[i], c.sends[i], 0.1) << "send " << i;
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(popUps.size(), c.popUp ? 1u : 0u);
    ASSERT_EQ(outcome.errors, 1);
    EXPECT_NEAR(errorAt, sends.back(), 0.05);  // as the last send fails, without another wait
    EXPECT_TRUE(outcome.hasError);
    if (c.retryCallback) {
      // The retry callback runs once for the whole call, whether there were two retries or five.
      EXPECT_THAT(events, ElementsAre("retry", "error"));
    }
    // The call counts down a number of its own; the manager's setting is the same afterwards.
    EXPECT_EQ(http->Retry, c.retry);
    EXPECT_EQ(IdleRoutines(), 1u);
  }
}

TEST_F(RequestEngineTest, TheNetworkPopUpPointsItsFirstButtonAtTheSharePage) {
  ZarnGame::Data::ClientStoredServerData::SetShareUrl("http://127.0.0.1:9/share/");
  http->Retry = 5;
  for (int shown : {0, 1}) {
    SCOPED_TRACE(shown);
    popUps.clear();
    outcome = {};
    // The user record decides whether the button shows: the flag is stored as text, read as a
    // number, and has to come out as the button's show value.
    GlobalRecords::userData.sUserData =
        ZarnGame::ReadRecord<UserInfoSheet>(nlohmann::json{{"cClientMoreGameUrlBtnShow", std::to_string(shown)}});
    Call(TestServer::DeadUrl() + "v1/vxd");
    ASSERT_TRUE(RunUntil([this] { return !popUps.empty(); }, 10));
    const auto& first = popUps[0]["buttonList"][0];
    // Address and label share one content string, split by "###".
    EXPECT_EQ(first["content"], "http://127.0.0.1:9/share/###更多游戏");
    EXPECT_EQ(first["show"], shown == 1);
    EXPECT_EQ(popUps[0]["title"], "网络异常");
    EXPECT_EQ(outcome.successes, 0);
    // Checked without running further frames: by the time the pop-up is seen, the error callback
    // has run as well.
    EXPECT_EQ(outcome.errors, 1);
  }
}

// The client as it answers when TLS refuses the server's certificate: every failure
// carries the certificate's verdict.
class UntrustedCertificateClient final : public platform::net::IHttpClient {
 public:
  explicit UntrustedCertificateClient(std::shared_ptr<platform::net::IHttpClient> inner) : inner_(std::move(inner)) {}
  void Send(platform::net::HttpRequest request, platform::net::HttpDone done,
            platform::net::HttpProgress progress = {}) override {
    inner_->Send(
        std::move(request),
        [done](platform::net::HttpResponse r) {
          // Marks only transfers that failed on the network; a response that did arrive passes
          // through unchanged.
          r.untrustedCertificate = r.networkError;
          if (r.networkError) r.error = "the server's certificate is not trusted: The issuer certificate could not be found";
          done(std::move(r));
        },
        std::move(progress));
  }
  void Download(platform::net::HttpRequest request, std::string filePath, platform::net::HttpDone done,
                platform::net::HttpProgress progress = {}) override {
    inner_->Download(std::move(request), std::move(filePath), std::move(done), std::move(progress));
  }
  void AbortAll() override { inner_->AbortAll(); }
  size_t InFlight() const override { return inner_->InFlight(); }

 private:
  std::shared_ptr<platform::net::IHttpClient> inner_;
};

TEST_F(RequestEngineTest, AnUntrustedCertificateIsToldAsThatAtOnceAndNotSentAgain) {
  // Wraps the recorder instead of replacing it, so client->sent still counts what goes out.
  http->SetHttpClient(std::make_shared<UntrustedCertificateClient>(client));
  http->Retry = 5;
  Call(TestServer::DeadUrl() + "v1/vxd");
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 10));
  // The verdict ends the call at the first failure, although five retries are allowed and an
  // ordinary transport failure would reach its pop-up only at the third.
  EXPECT_EQ(client->sent.size(), 1u);
  ASSERT_EQ(popUps.size(), 1u);
  EXPECT_EQ(popUps[0]["title"], CustomWebRequest::kUntrustedTitle);
  EXPECT_EQ(popUps[0]["contentList"][0]["content"], CustomWebRequest::kUntrustedText);
  EXPECT_EQ(outcome.errors, 1);
  EXPECT_TRUE(outcome.hasError);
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
  EXPECT_THAT(viewSwitches, IsEmpty());

  // An exit button, on an error answer this time: the pop-up, then the tip and the error.
  events.clear();
  outcome = {};
  const nlohmann::json exit = {
      {"title", "账号已封禁"}, {"freezeTime", "1893456000"}, {"buttonList", {{{"type", "exit"}, {"content", "退出"}}}}};
  // The pop-up is part of data and is opened even though code 7 makes the answer an error.
  AnswerAll({{"code", 7}, {"msg", "封禁"}, {"data", {{"popUpContent", exit}}}});
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
  EXPECT_THAT(events, ElementsAre("popup", "tip:封禁", "error"));
  EXPECT_THAT(viewSwitches, ElementsAre(false));

  // It stays off for every later answer.
  events.clear();
  outcome = {};
  AnswerAll({{"code", 0}, {"data", nlohmann::json::object()}});
  Call(Url());
  ASSERT_TRUE(RunUntil([this] { return Ended(); }, 5));
  // viewSwitches is not cleared in this test, so the single false is the earlier one: a later
  // answer without a pop-up neither switches the views on nor repeats the switch.
  EXPECT_THAT(viewSwitches, ElementsAre(false));
}

TEST_F(RequestEngineTest, ContainsExitLooksWithoutOpening) {
  // The exit button comes second, so a look at the first button alone would miss it.
  auto record = ZarnGame::ReadRecord<ZarnGame::DataBase>(
      nlohmann::json{{"popUpContent", {{"buttonList", {{{"type", "goto"}}, {{"type", "exit"}}}}}}});
  EXPECT_TRUE(ZarnGame::DataBaseUtil::ContainsExit(*record));
  EXPECT_TRUE(popUps.empty());
  EXPECT_THAT(viewSwitches, IsEmpty());
  EXPECT_FALSE(ZarnGame::DataBaseUtil::ContainsExit(ZarnGame::DataBase{}));
  // A hidden exit button blocks nothing.
  auto hidden = ZarnGame::ReadRecord<ZarnGame::DataBase>(
      nlohmann::json{{"popUpContent", {{"buttonList", {{{"type", "exit"}, {"show", false}}}}}}});
  EXPECT_FALSE(ZarnGame::DataBaseUtil::ContainsExit(*hidden));
  // In contrast to ContainsExit this opens the pop-up and switches the views off. The button has
  // no show member and counts as shown.
  EXPECT_TRUE(ZarnGame::DataBaseUtil::PopUpContent(R"({"popUpContent":{"buttonList":[{"type":"exit"}]}})"));
  EXPECT_EQ(popUps.size(), 1u);
  EXPECT_THAT(viewSwitches, ElementsAre(false));
}

TEST_F(RequestEngineTest, WithoutNetworkInTheBuildNothingIsSentOrCalled) {
  // The one case where neither callback runs: with requests switched off the call simply returns,
  // so a caller must not wait for an outcome.
  Global::RequestWeb = false;
  AnswerAll({{"code", 0}});
  Call(Url());
  RunFor(3);
  EXPECT_THAT(client->sent, IsEmpty());
  EXPECT_THAT(server->Requests(), IsEmpty());
  EXPECT_EQ(outcome.successes + outcome.errors, 0);
  EXPECT_THAT(tips, IsEmpty());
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
  // A refusal by the server is a normal end of the task; the caller learns of it through the tip,
  // not through a failed task.
  EXPECT_FALSE(task.Failed());
  EXPECT_THAT(tips, ElementsAre("no"));

  Global::RequestWeb = false;
  auto none = http->GetServerDataWithFormAsync<ZarnGame::DataBase>(Url(), WWWFormUtil::CustomData("{}"), nullptr);
  // Done at once, without a frame being run, so code awaiting it does not hang in a build without
  // network.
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
  // Starts out non-null, so the null checked below can only have come from Json2T.
  std::shared_ptr<GameConfigSheet> sheet = std::make_shared<GameConfigSheet>();
  http->GetServerDataWithForm<GameConfigSheet>(Url(), WWWFormUtil::CustomData("{}"), [&](HttpCallBackArgs* args) {
    sheet = args->Json2T<GameConfigSheet>();
    // Read after Json2T, because it is that call which sets the flag when the answer has no data.
    dataError = args->DataError;
  });
  ASSERT_TRUE(RunUntil([&] { return dataError; }, 5));
  EXPECT_EQ(sheet, nullptr);
  EXPECT_THAT(tips, ElementsAre("服务器返回 Data 为空"));
}

}  // namespace
}  // namespace zarn_test
