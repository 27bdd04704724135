// What goes over the wire (headers, the sealed body) and answers the engine cannot use:
// none of them may crash, run the success callback, or keep a worker from its pool.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "account/ClientStoredServerData.h"
#include "app/Global.h"
#include "net/HttpManager.h"
#include "net/HttpRoutine.h"
#include "net/RequestWeb.h"
#include "net/SerParaAppend.h"
#include "net/ServerSheets.h"
#include "net/WWWFormUtil.h"
#include "net/crypto/Encrypt.h"
#include "net/crypto/Envelope.h"
#include "net/crypto/MD5Encrypt.h"
#include "support/JsonText.h"
#include "support/PoolManager.h"

using ::testing::IsEmpty;
using ZarnGame::HttpCallBackArgs;
using ZarnGame::WWWFormUtil;
using ZarnGame::Encryption::Envelope;
using ZarnGame::Encryption::MD5Encrypt;

namespace zarn_test {
namespace {

class WireTest : public NetFixture {
 protected:
  std::string Url() const { return server->BaseUrl() + "v1/vxd"; }
};

TEST_F(WireTest, BeforeRegistrationTheKeyComesFromTheEmptyUserIdAndNoAuthorizationIsSent) {
  AnswerAll({{"code", 0}});
  RequestWeb::RequestGameConfig(nullptr);
  ASSERT_TRUE(RunUntil([this] { return !server->Requests().empty(); }, 5));
  const ReceivedRequest& r = server->Requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/v1/vxd");
  EXPECT_EQ(*r.Header("content-type"), "application/x-www-form-urlencoded");
  ASSERT_NE(r.Header("key"), nullptr);
  EXPECT_EQ(r.Header("key")->size(), 15u);
  EXPECT_EQ(Envelope::UnscrambleKey(*r.Header("key")), "d41d8cd9");  // MD5 of "" begins so
  EXPECT_EQ(SerParaAppend::CreateRKey(), "d41d8cd9");
  EXPECT_EQ(r.Header("authorization"), nullptr);
  // The one form field opens under that key to the body.
  EXPECT_EQ(r.form.size(), 1u);
  const auto body = BodyOf(r);
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body.begin().key(), "verifyinfo");
}

TEST_F(WireTest, AfterSignInTheHeadersCarryTheUsersKeyAndAuthorization) {
  SignIn("10086", "tok3n-abcdefgh");
  AnswerAll({{"code", 0}});
  RequestWeb::RequestRefreshTime();
  ASSERT_TRUE(RunUntil([this] { return !server->Requests().empty(); }, 5));
  const ReceivedRequest& r = server->Requests()[0];
  const std::string key = MD5Encrypt::Md5("10086").substr(0, 8);
  EXPECT_EQ(Envelope::UnscrambleKey(*r.Header("key")), key);
  EXPECT_EQ(Global::HttpDESKEY, key);
  ASSERT_NE(r.Header("authorization"), nullptr);
  EXPECT_EQ(*r.Header("authorization"), MD5Encrypt::Md5("10086tok3n-ab"));
  EXPECT_EQ(r.Header("authorization")->size(), 32u);
  EXPECT_EQ(ZarnGame::JsonText::Write(BodyOf(r)), R"({"verifyinfo":{"UserID":"10086","TokenID":"tok3n-abcdefgh"}})");
}

TEST_F(WireTest, TheFormValueIsUrlEscaped) {
  EXPECT_EQ(platform::net::UrlEncode("a+b/c=d e~中"), "a%2Bb%2Fc%3Dd+e~%E4%B8%AD");
  EXPECT_EQ(platform::net::EncodeForm({{"C", "x+y"}, {"k", "="}}), "C=x%2By&k=%3D");
}

TEST_F(WireTest, BadAnswersNeverCrashAndAlwaysFreeTheWorker) {
  enum Expect { Nothing, ErrorWithoutRecord, NoSuccess, Success };
  const auto sealedHalf = [](const ReceivedRequest& r) {
    std::string full = Seal(r, R"({"code":0,"data":{"msg":"a text long enough to be cut in half somewhere"}})");
    return full.substr(0, full.size() / 2);
  };
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += '[';
  struct Case {
    const char* name;
    std::function<std::string(const ReceivedRequest&)> body;
    Expect expect;
  } cases[] = {
      {"truncated", sealedHalf, NoSuccess},
      {"shorter than the segments", [](auto&) { return std::string("abc"); }, Nothing},
      {"not Base64", [](auto&) { return std::string(40, '*'); }, Nothing},
      {"wrong key", [](auto&) { return Envelope::SealBody(R"({"code":0})", "wrongkey"); }, ErrorWithoutRecord},
      {"decrypts to non-JSON", [](auto& r) { return Seal(r, "hello, not json"); }, Nothing},
      {"JSON but no object", [](auto& r) { return Seal(r, "[1,2,3]"); }, Nothing},
      {"data is a text", [](auto& r) { return Seal(r, R"({"code":0,"data":"text"})"); }, Nothing},
      {"data is a list", [](auto& r) { return Seal(r, R"({"code":0,"data":[{"success":1}]})"); }, Nothing},
      {"nested 100000 deep", [deep](auto& r) { return Seal(r, R"({"code":0,"data":{"x":)" + deep + "}}"); }, Nothing},
      {"10 MB of letters", [](auto&) { return std::string(10 << 20, 'A'); }, NoSuccess},
      {"10 MB sealed envelope",
       [](auto& r) {
         return Seal(r,
                     R"({"code":0,"data":{"msg":")" + std::string(static_cast<size_t>(3.7 * (1 << 20)), 'x') + "\"}}");
       },
       Success},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->SetHandler([&c](const ReceivedRequest& r) { return Reply::Text(c.body(r)); });
    int successes = 0, errors = 0, errorsWithRecord = 0;
    auto task = http->GetServerDataWithFormAsync<GameConfigSheet>(
        Url(), WWWFormUtil::CustomData("{}"), [&](HttpCallBackArgs*) { ++successes; }, false,
        [&](HttpCallBackArgs* args) {
          ++errors;
          if (args) ++errorsWithRecord;
        });
    ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }, 20));
    EXPECT_FALSE(task.Failed());
    switch (c.expect) {
      case Nothing:
        EXPECT_EQ(successes + errors, 0);
        break;
      case ErrorWithoutRecord:
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(errorsWithRecord, 0);
        break;
      case NoSuccess:
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(errorsWithRecord, 0);
        break;
      case Success:
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(errors, 0);
        break;
    }
    EXPECT_EQ(IdleRoutines(), 1u);
  }
}

TEST_F(WireTest, ATokenTooShortForTheAuthorizationSendsNothing) {
  SignIn("10086", "short");
  AnswerAll({{"code", 0}});
  int calls = 0;
  auto task = http->GetServerDataWithFormAsync<ZarnGame::DataBase>(
      Url(), WWWFormUtil::CustomData("{}"), [&](HttpCallBackArgs*) { ++calls; }, false,
      [&](HttpCallBackArgs*) { ++calls; });
  ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }, 5));
  EXPECT_THAT(client->sent, IsEmpty());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(IdleRoutines(), 1u);
}

TEST_F(WireTest, ConcurrentRequestsEachGetTheirOwnWorker) {
  AnswerAll({{"code", 0}, {"data", {{"success", 1}}}});
  int successes = 0;
  for (int i = 0; i < 5; ++i)
    http->GetServerDataWithForm<GameConfigSheet>(Url(), WWWFormUtil::CustomData("{}"),
                                                 [&](HttpCallBackArgs*) { ++successes; });
  ASSERT_TRUE(RunUntil([&] { return successes == 5; }, 10));
  EXPECT_EQ(IdleRoutines(), 5u);
  EXPECT_EQ(ZarnGame::PoolManager::Inst()->ClassPool().ResideCount<ZarnGame::HttpRoutine>(), 3);
  // The next ones reuse them.
  for (int i = 0; i < 2; ++i)
    http->GetServerDataWithForm<GameConfigSheet>(Url(), WWWFormUtil::CustomData("{}"),
                                                 [&](HttpCallBackArgs*) { ++successes; });
  EXPECT_EQ(IdleRoutines(), 3u);
  ASSERT_TRUE(RunUntil([&] { return successes == 7; }, 10));
  EXPECT_EQ(IdleRoutines(), 5u);
}

TEST_F(WireTest, AServerThatNeverAnswersFailsAfterTheTransferTimeout) {
  qtClient->SetTransferTimeout(0.3);
  server->SetHandler([](const ReceivedRequest&) {
    Reply r;
    r.hang = true;
    return r;
  });
  http->Retry = 0;
  bool hasError = false;
  http->GetServerDataWithForm<ZarnGame::DataBase>(Url(), WWWFormUtil::CustomData("{}"), nullptr, false,
                                                  [&](HttpCallBackArgs* args) { hasError = args && args->HasError; });
  ASSERT_TRUE(RunUntil([&] { return hasError; }, 5));
  EXPECT_EQ(IdleRoutines(), 1u);
}

}  // namespace
}  // namespace zarn_test
