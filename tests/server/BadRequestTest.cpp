// Bad requests get an error envelope or a plain HTTP error, and the sandbox goes on
// serving after every one of them.
#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "platform/core/JsonRead.h"
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

namespace crypto = ZarnGame::Encryption;

// Posts hand-built requests to a sandbox through HttpCall, which leaves method, headers and body
// to the test, and checks the HTTP status and the code in the sealed reply. Bodies are sealed with
// a key derived from the user id, the key travels scrambled in the `key` header, and the reply is
// opened with that same key. The first table breaks requests at different stages, the second
// varies only the nesting depth, and the last sends questions of the wrong shape through PreAnswer
// and Ask. Each test has its own sandbox and account.
TEST(SandboxBadRequests, AreRefusedAndTheServerKeepsServing) {
  Harness h;
  const Account a = h.Register("device-bad");
  // One key seals the bodies, goes out as keyHeader and opens the replies. A row that expects
  // status 200 must therefore send keyHeader, or OpenBody below would be given the wrong key.
  const std::string key = crypto::Envelope::RequestKey(a.userid);
  const std::string keyHeader = crypto::Envelope::ScrambleKey(key);
  const std::string form = "application/x-www-form-urlencoded";
  auto sealed = [&](const std::string& text) { return "C=" + FormEncode(crypto::Envelope::SealBody(text, key)); };
  // Has the members a VEQ call needs except skey. With a valid user and authorization the row gets
  // past those checks and is refused with 1004.
  const std::string veqWithoutSkey = nlohmann::json{{"verifyinfo", Harness::VerifyInfo(a)}, {"question", "[]"},
                                                    {"chat_user", "x"}, {"chatId", "y"}}.dump();
  const std::string auth = crypto::MD5Encrypt::Md5(a.userid, a.token);

  // The rows fail at successive stages: the key header (400), the form (1001), opening C (1002),
  // parsing its text (1003), the members (1004). Where the status is not 200, code is a filler 0
  // that nothing reads.
  struct Case {
    const char* what;
    std::string method, path, body;
    std::map<std::string, std::string> headers;
    int httpStatus;
    int code;  // of the envelope, when the status is 200
  } cases[] = {
      {"no key header", "POST", "/v1/bbc", sealed("{}"), {{"Content-Type", form}}, 400, 0},
      {"key header not decodable", "POST", "/v1/bbc", sealed("{}"), {{"Content-Type", form}, {"key", "!!"}}, 400, 0},
      {"wrong content type", "POST", "/v1/bbc", sealed("{}"),
       {{"Content-Type", "application/json"}, {"key", keyHeader}}, 200, 1001},
      {"no field C", "POST", "/v1/bbc", "D=1", {{"Content-Type", form}, {"key", keyHeader}}, 200, 1001},
      {"malformed escape", "POST", "/v1/bbc", "C=%ZZ", {{"Content-Type", form}, {"key", keyHeader}}, 200, 1001},
      {"C not decodable", "POST", "/v1/bbc", "C=notanenvelope", {{"Content-Type", form}, {"key", keyHeader}}, 200, 1002},
      {"not JSON", "POST", "/v1/bbc", sealed("hello"), {{"Content-Type", form}, {"key", keyHeader}}, 200, 1003},
      {"JSON but not an object", "POST", "/v1/bbc", sealed("[1,2]"), {{"Content-Type", form}, {"key", keyHeader}}, 200,
       1003},
      {"missing member", "POST", "/v1/VEQ", sealed(veqWithoutSkey),
       {{"Content-Type", form}, {"key", keyHeader}, {"authorization", auth}}, 200, 1004},
      {"10 MB body", "POST", "/v1/bbc", "C=" + std::string(10 << 20, 'A'), {{"Content-Type", form}, {"key", keyHeader}},
       413, 0},
      {"GET on an endpoint", "GET", "/v1/bbc", "", {}, 405, 0},
      {"unknown endpoint", "POST", "/v1/zzz", sealed("{}"), {{"Content-Type", form}, {"key", keyHeader}}, 404, 0},
      {"unknown path", "GET", "/nothing/here", "", {}, 404, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RawResponse r = HttpCall(h.port(), c.method, c.path, c.headers, c.body);
    // An assertion, because with another status the body need not be an envelope that can be
    // opened and parsed.
    ASSERT_EQ(r.status, c.httpStatus);
    if (c.httpStatus == 200) {
      const auto envelope = nlohmann::json::parse(crypto::Envelope::OpenBody(r.body, key));
      EXPECT_EQ(envelope["code"], c.code);
      EXPECT_FALSE(envelope.contains("data"));
    }
    // Still serving.
    EXPECT_EQ(h.Call("bbc", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Code(), 0);
  }
}

TEST(SandboxBadRequests, BodiesNestedPastTheBoundAreRefused) {
  Harness h;
  const Account a = h.Register("device-deep");
  const std::string key = crypto::Envelope::RequestKey(a.userid);
  const int bound = platform::kMaxJsonDepth;
  struct Case {
    int depth;  // of the whole body
    int code;
  } cases[] = {{bound - 1, 0}, {bound, 0}, {bound + 1, 1003}, {50000, 1003}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    // The body's object is a level itself: depth 3 leaves two lists, `"x":[[]]`. The verifyinfo
    // object sits at level 2, so at the depths tried here the lists decide.
    const int lists = c.depth - 1;  // inside the body's own object
    const std::string body = R"({"verifyinfo":)" + nlohmann::json(Harness::VerifyInfo(a)).dump() + R"(,"x":)" +
                             std::string(lists, '[') + std::string(lists, ']') + "}";
    // Key and authorization are right, so depth alone makes the difference between code 0 and
    // 1003.
    const RawResponse r = HttpCall(h.port(), "POST", "/v1/bbc",
                                   {{"Content-Type", "application/x-www-form-urlencoded"},
                                    {"key", crypto::Envelope::ScrambleKey(key)},
                                    {"authorization", crypto::MD5Encrypt::Md5(a.userid, a.token)}},
                                   "C=" + FormEncode(crypto::Envelope::SealBody(body, key)));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(nlohmann::json::parse(crypto::Envelope::OpenBody(r.body, key))["code"], c.code);
  }
  EXPECT_EQ(h.Call("bbc", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Code(), 0);
}

TEST(SandboxBadRequests, MalformedQuestionsAreRefused) {
  Harness h;
  const Account a = h.Register("device-badq");
  struct Case {
    const char* what;
    // A plain string goes out as a JSON string whose text must itself parse: `not json` is
    // refused, while the dumped list at the end of the test is accepted.
    nlohmann::json question;
  } cases[] = {
      {"empty list", nlohmann::json::array()},
      {"last entry not the user's", Context({{"user", "a"}, {"assistant", "b"}})},
      {"unknown role", nlohmann::json::array({{{"system", "x"}}})},
      {"two members in one entry", nlohmann::json::array({{{"user", "a"}, {"assistant", "b"}}})},
      {"text that is not JSON", "not json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened anew for each case, so that a refusal comes from the question and not from a slot the
    // case before has used.
    const Slot slot = PreAnswer(h, a, "BadQ01");
    EXPECT_EQ(Ask(h, a, slot, c.question).Code(), 1005);
  }
  // The question may also come as JSON text.
  const Slot slot = PreAnswer(h, a, "BadQ01");
  EXPECT_EQ(Ask(h, a, slot, Context({{"user", "你好"}}).dump()).Data()["success"], 1);
}

}  // namespace
}  // namespace sandbox_test
