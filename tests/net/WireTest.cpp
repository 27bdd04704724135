// What goes over the wire (headers, the sealed body, the request key that belongs to a
// body) and answers the engine cannot use: none of them may crash, run the success
// callback, or keep a worker from its pool.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "NetFixture.h"
#include "account/ClientStoredServerData.h"
#include "app/Global.h"
#include "net/HttpManager.h"
#include "net/HttpRoutine.h"
#include "net/RequestWeb.h"
#include "net/SerParaAppend.h"
#include "net/ServerSheets.h"
#include "net/WWWFormUtil.h"
#include "crypto/Encrypt.h"
#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "platform/core/JsonRead.h"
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
  // The "id" of a request's body when it opens under the key in its header; "" otherwise.
  static std::string IdOf(const ReceivedRequest& r) {
    try {
      const auto body = BodyOf(r);
      return body.is_object() && body.contains("id") && body["id"].is_string() ? body["id"].get<std::string>() : "";
    } catch (const std::exception&) {
      return "";
    }
  }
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
  const auto sealedHalf = [](const ReceivedRequest& r) {
    std::string full = Seal(r, R"({"code":0,"data":{"msg":"a text long enough to be cut in half somewhere"}})");
    return full.substr(0, full.size() / 2);
  };
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += '[';
  // An answer whose whole envelope nests `depth` arrays and objects.
  const auto nested = [](int depth) {
    return [depth](const ReceivedRequest& r) {
      const int lists = depth - 2;  // inside the envelope and its "data"
      return Seal(r, R"({"code":0,"data":{"x":)" + std::string(lists, '[') + std::string(lists, ']') + "}}");
    };
  };
  const int bound = platform::kMaxJsonDepth;
  struct Case {
    const char* name;
    std::function<std::string(const ReceivedRequest&)> body;
    bool success;  // else one error callback for a bad answer
  } cases[] = {
      {"truncated", sealedHalf, false},
      {"shorter than the segments", [](auto&) { return std::string("abc"); }, false},
      {"not Base64", [](auto&) { return std::string(40, '*'); }, false},
      {"wrong key", [](auto&) { return Envelope::SealBody(R"({"code":0})", "wrongkey"); }, false},
      {"decrypts to non-JSON", [](auto& r) { return Seal(r, "hello, not json"); }, false},
      {"JSON but no object", [](auto& r) { return Seal(r, "[1,2,3]"); }, false},
      {"data is a text", [](auto& r) { return Seal(r, R"({"code":0,"data":"text"})"); }, false},
      {"data is a list", [](auto& r) { return Seal(r, R"({"code":0,"data":[{"success":1}]})"); }, false},
      {"nested 100000 deep", [deep](auto& r) { return Seal(r, R"({"code":0,"data":{"x":)" + deep + "}}"); }, false},
      {"nested just below the bound", nested(bound - 1), true},
      {"nested at the bound", nested(bound), true},
      {"nested just past the bound", nested(bound + 1), false},
      {"10 MB of letters", [](auto&) { return std::string(10 << 20, 'A'); }, false},
      {"10 MB sealed envelope",
       [](auto& r) {
         return Seal(r,
                     R"({"code":0,"data":{"msg":")" + std::string(static_cast<size_t>(3.7 * (1 << 20)), 'x') + "\"}}");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->SetHandler([&c](const ReceivedRequest& r) { return Reply::Text(c.body(r)); });
    int successes = 0, badAnswers = 0, otherErrors = 0;
    auto task = http->GetServerDataWithFormAsync<GameConfigSheet>(
        Url(), WWWFormUtil::CustomData("{}"), [&](HttpCallBackArgs*) { ++successes; }, false,
        [&](HttpCallBackArgs* args) {
          if (args->Failure == ZarnGame::HttpFailureType::BadAnswer && args->DataError && !args->dataBase)
            ++badAnswers;
          else
            ++otherErrors;
        });
    ASSERT_TRUE(RunUntil([&] { return task.IsDone(); }, 20));
    EXPECT_FALSE(task.Failed());
    EXPECT_EQ(successes, c.success ? 1 : 0);
    EXPECT_EQ(badAnswers, c.success ? 0 : 1);
    EXPECT_EQ(otherErrors, 0);
    EXPECT_EQ(IdleRoutines(), 1u);
  }
}

// The key that sealed a body is the key of its request: in its "key" header on every send
// and for the decryption of its answer, even when the user id changed and other bodies
// were sealed meanwhile.
TEST_F(WireTest, TheRequestKeyStaysWithItsBodyWhileTheUserIdChanges) {
  SignIn("u-1", "token-11111111");
  const std::string firstKey = Envelope::RequestKey("u-1");
  const std::string secondKey = Envelope::RequestKey("u-2");
  const std::string thirdKey = Envelope::RequestKey("u-3");
  std::map<std::string, int> sends;  // per body
  server->SetHandler([&](const ReceivedRequest& r) {
    const std::string id = IdOf(r);
    if (id.empty()) return Reply::Text("", 400);  // the body does not open under the header's key
    if (id == "first" && sends[id]++ == 0) return Reply::Text("", 500);
    return Answer(r, {{"code", 0}, {"data", {{"msg", id}}}});
  });
  std::map<std::string, std::string> answered;  // body id -> the answer's msg
  int errors = 0;
  auto send = [&](std::string id, platform::net::Form form) {
    http->GetServerDataWithForm<GameConfigSheet>(
        Url(), std::move(form),
        [&answered, id](HttpCallBackArgs* args) { answered[id] = args->Json2T<GameConfigSheet>()->msg; }, false,
        [&errors](HttpCallBackArgs*) { ++errors; });
  };

  // The form of "first" is made, the user id changes and "early" is sealed before "first" goes out.
  platform::net::Form first = WWWFormUtil::CustomData(R"({"id":"first"})");
  SignIn("u-2", "token-22222222");
  platform::net::Form early = WWWFormUtil::CustomData(R"({"id":"early"})");
  send("first", std::move(first));
  send("early", std::move(early));
  // "first" failed once; while it waits for its resend, the user id changes again and
  // another body is sealed and sent.
  ASSERT_TRUE(RunUntil([&] { return answered.count("early") > 0; }, 5));
  SignIn("u-3", "token-33333333");
  send("late", WWWFormUtil::CustomData(R"({"id":"late"})"));
  ASSERT_TRUE(RunUntil([&] { return answered.size() == 3 || errors > 0; }, 5));

  EXPECT_EQ(errors, 0);
  EXPECT_EQ(answered["first"], "first");
  EXPECT_EQ(answered["early"], "early");
  EXPECT_EQ(answered["late"], "late");
  std::map<std::string, std::vector<std::string>> keys;  // header keys per body, in send order
  std::vector<std::string> firstAuthorizations;
  for (const auto& r : server->Requests()) {
    const std::string id = IdOf(r);
    keys[id].push_back(Envelope::UnscrambleKey(*r.Header("key")));
    if (id == "first") firstAuthorizations.push_back(*r.Header("authorization"));
  }
  EXPECT_EQ(keys["first"], (std::vector<std::string>{firstKey, firstKey}));
  EXPECT_EQ(keys["early"], std::vector<std::string>{secondKey});
  EXPECT_EQ(keys["late"], std::vector<std::string>{thirdKey});
  // Its resend is signed as its first send was.
  ASSERT_EQ(firstAuthorizations.size(), 2u);
  EXPECT_EQ(firstAuthorizations[0], firstAuthorizations[1]);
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
