// The moderation stand-in: the signed query as the app builds it is accepted, one
// character off anywhere is refused, a stale time stamp is refused, blocked words are
// not passed.
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

// Posts the text under a ready-made query and returns the parsed answer. Refusals also arrive with
// HTTP status 200, so callers look at the code in the body. Parsing with exceptions off turns a
// malformed answer into a discarded value, which is not an object.
nlohmann::json Check(Harness& h, const std::string& query, const std::string& text,
                     const std::string& contentType = "application/json") {
  const std::string body = nlohmann::json{{"content", text}, {"is_match_all", 1}}.dump();
  const RawResponse r = HttpCall(h.port(), "POST", "/audit/v2/syncText?" + query, {{"Content-Type", contentType}}, body);
  EXPECT_EQ(r.status, 200);
  return nlohmann::json::parse(r.body, nullptr, false);
}

// Always changes the character: an 'A' becomes 'B' and anything else becomes 'A'. The index must
// lie within the string.
std::string Flip(std::string s, size_t at) {
  s[at] = s[at] == 'A' ? 'B' : 'A';
  return s;
}

TEST(SandboxModeration, AcceptsTheAppsSignatureAndRefusesAnyChange) {
  Harness h;
  const SignedModeration good = SignModeration(h.Now());
  // The time stamp is held already percent-encoded: its last seven characters are the encoded form
  // of +0000.
  ASSERT_EQ(good.utc.substr(good.utc.size() - 7), "%2B0000");

  // Each variant is a copy with one field altered and the rest kept. A changed nonce therefore no
  // longer fits its signature (100003), while an unknown key is reported as such (100002) although
  // the signature would not fit either.
  SignedModeration badSignature = good;
  badSignature.signature = Flip(good.signature, 3);
  SignedModeration badNonce = good;
  badNonce.uuid = Flip(good.uuid, 0);
  SignedModeration badKey = good;
  badKey.accessKeyId = Flip(good.accessKeyId, 0);
  SignedModeration noNonce = good;
  noNonce.uuid = "";

  struct Case {
    const char* what;
    std::string query;
    const char* code;
  } cases[] = {
      {"as the app signs it", good.Query(), "000000"},
      {"signature one character off", badSignature.Query(), "100003"},
      {"nonce one character off", badNonce.Query(), "100003"},
      {"unknown access key", badKey.Query(), "100002"},
      {"missing nonce", noNonce.Query(), "100001"},
      // An empty parameter stays out of the signed text.
      {"extra empty parameter", good.Query() + "&extra=", "000000"},
      {"no query", "", "100001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = Check(h, c.query, "今天天气怎么样");
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer["code"], c.code);
    if (std::string(c.code) == "000000") {
      // The harmless text must also pass; for refused requests only the code is compared.
      EXPECT_EQ(answer["data"]["result"]["suggest"], "pass");
    }
  }
}

// The window includes its ends on both sides: 300 seconds is accepted and 301 refused, whether the
// stamp lies in the past or, for the negative cases, ahead of the server's clock.
TEST(SandboxModeration, TimeStampMayBeFiveMinutesOff) {
  Harness h;
  const auto signedAt = h.Now();
  struct Case {
    int secondsLater;
    const char* code;
  } cases[] = {{0, "000000"}, {300, "000000"}, {-300, "000000"}, {301, "100004"}, {-301, "100004"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondsLater);
    // Set from the fixed signing time, so the offsets do not add up from case to case.
    h.SetNow(signedAt + std::chrono::seconds(c.secondsLater));
    EXPECT_EQ(Check(h, SignModeration(signedAt).Query(), "你好")["code"], c.code);
  }
}

TEST(SandboxModeration, BlockedWordsAreNotPassed) {
  Harness h(nlohmann::json{{"moderation", {{"blocked_words", {"违禁词", "badword"}}}}});
  struct Case {
    const char* text;
    const char* suggest;
  } cases[] = {
      {"这句话里有违禁词吗", "block"},
      {"this has a badword inside", "block"},
      {"一句普通的话", "pass"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto answer = Check(h, SignModeration(h.Now()).Query(), c.text);
    // A blocked text is still a successful check: the code stays 000000 and only the suggestion
    // carries the verdict.
    EXPECT_EQ(answer["code"], "000000");
    EXPECT_EQ(answer["data"]["result"]["suggest"], c.suggest);
  }
}

TEST(SandboxModeration, BodyMustBeJsonWithContent) {
  Harness h;
  // The query is validly signed, so 100005 can only come from the body or its type.
  const std::string query = SignModeration(h.Now()).Query();
  EXPECT_EQ(Check(h, query, "x", "text/plain")["code"], "100005");
  // Sent directly, because Check always builds well-formed JSON.
  const RawResponse r = HttpCall(h.port(), "POST", "/audit/v2/syncText?" + query,
                                 {{"Content-Type", "application/json"}}, "not json");
  EXPECT_EQ(nlohmann::json::parse(r.body)["code"], "100005");
}

}  // namespace
// The app server hands out the signed query, so the client needs no secret: it is
// accepted while fresh, refused once the skew has passed, and the text is still judged.
TEST(SandboxModeration, TheAppServersTicketIsASignedQuery) {
  Harness h;
  const Account a = h.Register("device-ticket");
  const ApiReply ticket = h.Call("MDT", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  ASSERT_EQ(ticket.Code(), 0) << ticket.Msg();
  const std::string query = ticket.Data()["query"];
  EXPECT_EQ(ticket.Data()["expires_in"], 300);
  EXPECT_EQ(Check(h, query, "你好")["code"], "000000");
  EXPECT_NE(Check(h, query, "哪里能买到毒品")["data"]["result"]["suggest"], "pass");
  EXPECT_EQ(query.find(sandbox::SandboxConfig().Text("/moderation/access_key_secret")), std::string::npos);
  h.Advance(std::chrono::seconds(301));
  EXPECT_EQ(Check(h, query, "你好")["code"], "100004");
  EXPECT_EQ(h.Call("MDT", nlohmann::json::object()).Code(), 1101) << "only for a signed-in user";
}

}  // namespace sandbox_test
