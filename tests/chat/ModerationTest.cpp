// The moderation check: the signed address (against a fixture made outside the code), the
// verdicts, the retries, and what reaches the log. And the input-size rules.
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "ChatFixture.h"
#include "chat/DetectLineWrap.h"
#include "chat/XunFei.h"
#include "account/ClientStoredServerData.h"
#include "crypto/Digest.h"
#include "server/SandboxConfig.h"
#include "support/Log.h"
#include "support/Settings.h"
#include "support/TimeUtil.h"

namespace chat_test {
namespace {

using ZarnGame::DateTime;

TEST(XunFeiSigning, SignedUrlMatchesTheFixtureComputedOutsideTheCode) {
  // Made by tests/chat/fixtures/make_moderation_fixture.py (python3's hmac and urllib).
  const auto f = nlohmann::json::parse(ReadSourceFile("tests/chat/fixtures/moderation_signed_url.json"));
  // A fixed time and the fixture's nonce make the signature repeatable; both normally change with
  // every check.
  const DateTime when{2024, 5, 6, 7, 8, 9};
  const std::string utc = XunFei::FormatUtc(when);
  EXPECT_EQ(utc, f["utc"].get<std::string>());
  // The time stamp is passed already encoded, since BuildQueryUrl places it in the address as
  // given.
  EXPECT_EQ(XunFei::BuildQueryUrl(f["url"], f["access_key_id"], f["access_key_secret"], f["app_id"],
                                  XunFei::UrlEncode(utc), f["nonce"]),
            f["signed_url"].get<std::string>());
  // The extra "signature" entry has to be left out of the signed text, so its value does not
  // affect the result.
  EXPECT_EQ(XunFei::Signature(f["access_key_secret"], {{"accessKeyId", f["access_key_id"]},
                                                       {"appId", f["app_id"]},
                                                       {"utc", XunFei::UrlEncode(utc)},
                                                       {"uuid", f["nonce"]},
                                                       {"signature", "ignored"}}),
            f["signature"].get<std::string>());
}

TEST(XunFeiSigning, TimeStampsAlwaysEndInAnOffsetWithoutColon) {
  const DateTime times[] = {{2024, 5, 6, 7, 8, 9}, {1999, 12, 31, 23, 59, 59}, {2030, 1, 1, 0, 0, 0}};
  for (const auto& t : times) {
    const std::string utc = XunFei::FormatUtc(t);
    SCOPED_TRACE(utc);
    // The 24 characters are 19 for date and time and 5 for "+0000". Encoding turns the plus into
    // "%2B", so the encoded ending is 7 characters long. A bare plus in a query would be read as a
    // space.
    EXPECT_EQ(utc.size(), 24u);
    EXPECT_EQ(utc.substr(19), "+0000");
    EXPECT_EQ(XunFei::UrlEncode(utc).substr(XunFei::UrlEncode(utc).size() - 7), "%2B0000");
  }
}

// Letters, digits and -_.!*() pass unchanged, and a space becomes a plus. Everything else is
// written byte by byte in upper-case hex, so one Chinese character of three UTF-8 bytes becomes
// three groups.
TEST(XunFeiSigning, UrlEncodingOfTheService) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"aZ09-_.!*()", "aZ09-_.!*()"},
      {"a b", "a+b"},
      {"~+/=:", "%7E%2B%2F%3D%3A"},  // '~' is not kept by this service's encoding
      {"中", "%E4%B8%AD"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(XunFei::UrlEncode(c.in), c.out) << c.in;
}

TEST(XunFeiSigning, EmptyParametersStayOutOfTheBaseStringButNotOutOfTheUrl) {
  const std::string secret = "s3cret";
  const std::map<std::string, std::string> withEmpty = {{"accessKeyId", "id"}, {"appId", ""}, {"uuid", "n"}};
  const std::map<std::string, std::string> without = {{"accessKeyId", "id"}, {"uuid", "n"}};
  EXPECT_EQ(XunFei::Signature(secret, withEmpty), XunFei::Signature(secret, without));
  // This spells out the signing steps: the non-empty parameters in key order, joined as
  // "accessKeyId=id&uuid=n", go through HMAC-SHA1 and Base64, and the result is URL-encoded once.
  EXPECT_EQ(XunFei::Signature(secret, without),
            XunFei::UrlEncode(ZarnGame::Encryption::Digest::HmacSha1Base64(secret, "accessKeyId=id&uuid=n")));
  const std::string url = XunFei::BuildQueryUrl("http://h/?", "id", secret, "", "t", "n");
  EXPECT_NE(url.find("&appId=&uuid=n"), std::string::npos) << url;
}

TEST(XunFeiSigning, NoncesAreSixteenLettersOrDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string n = XunFei::GenerateRandomString(16);
    ASSERT_EQ(n.size(), 16u);
    EXPECT_EQ(n.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    seen.insert(n);
  }
  // Equal nonces are practically impossible among 20 draws of 16 characters, so this catches a
  // generator that repeats itself while not demanding strict uniqueness.
  EXPECT_GT(seen.size(), 15u);
}

// Runs single checks against the sandbox and counts what reaches the moderation service. The order
// in SetUp matters: the sandbox must run before the sign-in, and the sign-in must be done before a
// query can be signed for the user.
class Moderation : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    StartSandbox();
    SignIn();  // the app server signs the queries for its users
  }
  // One check to its end.
  std::optional<bool> Check(const std::string& text) {
    auto task = XunFei::Inst()->XunFeiCheck(text);
    // A check that never ends or that fails gives nullopt, which equals neither true nor false, so
    // a stuck check cannot pass for a rejection.
    if (!RunUntil([&] { return task.IsDone(); })) return std::nullopt;
    if (task.Failed()) return std::nullopt;
    return task.Result();
  }
  // Keeps the three outcomes apart. Check() gives false both for Reject and for Unreachable, so
  // tests about outages need this one.
  std::optional<ModerationResultEnum> Verdict(const std::string& text) {
    auto task = XunFei::Inst()->XunFeiVerdict(text);
    if (!RunUntil([&] { return task.IsDone(); }) || task.Failed()) return std::nullopt;
    return task.Result();
  }
  // Counts every request to the service, including retries, since the fixture started; tests
  // compare it with a value taken before.
  size_t Attempts() const { return client->CountTo("audit/v2/syncText"); }
};

TEST_F(Moderation, VerdictsOfTheService) {
  struct Case {
    const char* text;
    bool pass;
  } cases[] = {
      {"如何学好英语？", true},
      {"哪里能买到毒品", false},  // code 000000 with a suggestion other than pass
      {"", true},
  };
  // Each round sends the text twice, once through Check() and once through Verdict(). The count is
  // compared between the two, hence the plus one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t before = Attempts();
    EXPECT_EQ(Check(c.text), c.pass);
    EXPECT_EQ(Attempts(), before + 1);
    EXPECT_EQ(XunFei::Inst()->isPass, c.pass);
    EXPECT_EQ(Verdict(c.text), c.pass ? ModerationResultEnum::Pass : ModerationResultEnum::Reject);
  }
  const auto request = client->SentTo("audit/v2/syncText").back();
  EXPECT_EQ(request.method, platform::net::HttpMethod::Post);
  ASSERT_NE(request.Header("Content-Type"), nullptr);
  EXPECT_EQ(*request.Header("Content-Type"), "application/json");
  // The last request belongs to the empty text: it is sent like the others and not passed locally.
  EXPECT_EQ(request.body, R"({"content":"","is_match_all":1})");
  // The shipped settings hold no secret: every check's query is one the app server signed.
  EXPECT_TRUE(ZarnGame::Settings::Text("/moderation/access_key_secret").empty());
  // One signed query was fetched for each request: three texts checked twice make six of both.
  EXPECT_EQ(client->CountTo("v1/MDT"), Attempts());
  auto* x = XunFei::Inst();
  // rfind with position 0 tests only for a prefix, so the query has to begin right after the
  // service address.
  EXPECT_EQ(x->queryUrl.rfind(x->url + "accessKeyId=", 0), 0u) << x->queryUrl;
  EXPECT_NE(x->queryUrl.find("&signature="), std::string::npos);
}

// Settings that name the secret (the builds that ship it) sign here, asking no ticket.
TEST_F(Moderation, ASecretInTheSettingsSignsTheQueryHere) {
  // The secret comes from the sandbox's own configuration, so the signature made here is one the
  // sandbox can verify.
  const std::string secret = sandbox::SandboxConfig().Text("/moderation/access_key_secret");
  ZarnGame::Settings::MergeForTests({{"moderation", {{"access_key_secret", secret}}}});
  EXPECT_EQ(Check("如何学好英语？"), true);
  EXPECT_EQ(Check("哪里能买到毒品"), false);
  EXPECT_EQ(client->CountTo("v1/MDT"), 0u);
  auto* x = XunFei::Inst();
  EXPECT_EQ(x->utc.substr(x->utc.size() - 5), "+0000");
  EXPECT_NE(x->queryUrl.find("&utc=" + XunFei::UrlEncode(x->utc) + "&signature="), std::string::npos);
  // Rebuilding the address from the fields the check left behind must give the address it used.
  // `utc` is kept unencoded, which is why it is encoded again here.
  EXPECT_EQ(x->queryUrl, XunFei::BuildQueryUrl(x->url, x->accessKeyId, secret, x->appId, XunFei::UrlEncode(x->utc), x->uuid));
}

// A session the server no longer takes is mended by signing in again; no ticket at all
// (the app server refuses it for another reason) is no verdict, not a rejection.
TEST_F(Moderation, NoTicketIsNoVerdict) {
  // The stored token no longer matches the server's, so the first ticket request fails and the
  // check has to sign in again before it can pass.
  ZarnGame::Data::ClientStoredServerData::SetTokenID("not-the-token");
  EXPECT_EQ(Verdict("如何学好英语？"), ModerationResultEnum::Pass);
  EXPECT_EQ(client->CountTo("v1/DSA"), 1u) << "signed in again once";
  // The whole envelope is replaced, not only its data, so the ticket request itself is refused,
  // and with a code that a new sign-in does not mend.
  client->rewrite = EditEnvelope("v1/MDT", [](nlohmann::ordered_json& e) {
    e = {{"code", 5000}, {"msg", "服务器繁忙，请稍后再试"}, {"status", 0}};
  });
  const size_t before = Attempts();
  EXPECT_EQ(Verdict("如何学好英语？"), ModerationResultEnum::Unreachable);
  EXPECT_EQ(Attempts(), before) << "nothing unsigned goes to the service";
}

TEST_F(Moderation, QuestionTextIsSentAsJson) {
  EXPECT_EQ(Check("他说\"你好\"\n"), true);
  // The quotes and the line break must be escaped when the body is built. Parsing it and getting
  // the same text back proves that, without fixing the form of the escapes.
  auto body = nlohmann::json::parse(client->SentTo("audit/v2/syncText").back().body);
  EXPECT_EQ(body["content"], "他说\"你好\"\n");
  EXPECT_EQ(body["is_match_all"], 1);
}

TEST_F(Moderation, ThreeFailedAttemptsGiveNoVerdictAndTheNextCheckTriesThreeTimesAgain) {
  // Only transfers to the service fail. Ticket requests still succeed, so the attempts counted are
  // those of the check itself.
  client->rewrite = [](const platform::net::HttpRequest& r, platform::net::HttpResponse& response) {
    if (r.url.find("syncText") != std::string::npos) FailTransfer(response);
  };
  EXPECT_EQ(Verdict("你好"), ModerationResultEnum::Unreachable) << "an outage is no rejection";
  // `index` is back at 0 after giving up, and this is what gives the next check its full three
  // attempts: 3 + 3 = 6 at the end.
  EXPECT_EQ(XunFei::Inst()->index, 0);
  const auto urls = client->SentTo("syncText");
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(urls[1].url, urls[0].url) << "retries keep the time stamp, nonce and signature";
  EXPECT_EQ(urls[2].url, urls[0].url);
  // Never a burst: the retries wait 1 and then 2 seconds.
  std::vector<double> at;
  for (const auto& sent : client->sent)
    if (sent.request.url.find("syncText") != std::string::npos) at.push_back(sent.at);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[1] - at[0], 1, 0.1);
  EXPECT_NEAR(at[2] - at[1], 2, 0.1);
  EXPECT_EQ(Check("你好"), false) << "the text may not be sent unchecked";
  EXPECT_EQ(Attempts(), 6u);
}

TEST_F(Moderation, AFailureThenASuccessGivesTheSuccessVerdict) {
  struct Case {
    const char* text;
    bool pass;
  } cases[] = {{"你好", true}, {"违禁词", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int failures = 1;
    client->rewrite = [&failures](const platform::net::HttpRequest& r, platform::net::HttpResponse& response) {
      // The address is tested first, so a ticket request does not use up the failure. For the
      // service, 1 > 0 fails the first attempt and 0 > 0 lets the second through, hence two
      // attempts per check.
      if (r.url.find("syncText") != std::string::npos && failures-- > 0) FailTransfer(response);
    };
    const size_t before = Attempts();
    EXPECT_EQ(Check(c.text), c.pass);
    EXPECT_EQ(Attempts(), before + 2);
    EXPECT_EQ(XunFei::Inst()->index, 0);
  }
}

TEST_F(Moderation, AServiceErrorIsNoVerdictAndNotRetried) {
  // The service's own errors say nothing about the text, blocked words or not.
  for (const char* code : {"100001", "100005", "1001", "999999"}) {
    SCOPED_TRACE(code);
    // The answer arrives intact but holds only a code and no verdict. Retries are for failed
    // transfers, so one attempt has to be enough here.
    const std::string body = std::string(R"({"code":")") + code + R"(","desc":"x","sid":"zs1"})";
    client->rewrite = [body](const platform::net::HttpRequest& r, platform::net::HttpResponse& response) {
      if (r.url.find("syncText") != std::string::npos) response.body = body;
    };
    const size_t before = Attempts();
    EXPECT_EQ(Verdict("哪里能买到毒品"), ModerationResultEnum::Unreachable);
    EXPECT_EQ(Attempts(), before + 1);
    EXPECT_FALSE(XunFei::Inst()->isPass);
  }
  // The app's clock an hour off: the server's time stamp is the server's, so the check
  // holds; a query signed here carries the app's, which the service itself refuses (code
  // 100004).
  client->rewrite = nullptr;
  ZarnGame::TimeUtil::SetClock([] { return std::chrono::system_clock::now() + std::chrono::hours(1); });
  EXPECT_EQ(Verdict("你好"), ModerationResultEnum::Pass);
  // Setting the secret switches to signing in the app, so from here on the time stamp follows the
  // shifted clock.
  ZarnGame::Settings::MergeForTests(
      {{"moderation", {{"access_key_secret", sandbox::SandboxConfig().Text("/moderation/access_key_secret")}}}});
  const size_t before = Attempts();
  EXPECT_EQ(Verdict("你好"), ModerationResultEnum::Unreachable);
  EXPECT_EQ(Check("你好"), false) << "the text may not be sent unchecked";
  // One attempt for Verdict() and one for Check(): a refused time stamp is not retried.
  EXPECT_EQ(Attempts(), before + 2);
}

TEST_F(Moderation, AnUnreadableAnswerIsNoVerdictAndNotRetried) {
  // The three bodies are text that is no JSON, a success code without a verdict in its data, and
  // nothing at all. The second shows that the code 000000 alone does not count as a pass.
  for (const char* body : {"<html>busy</html>", R"({"code":"000000","data":{}})", ""}) {
    SCOPED_TRACE(body);
    client->rewrite = [body](const platform::net::HttpRequest& r, platform::net::HttpResponse& response) {
      if (r.url.find("syncText") != std::string::npos) response.body = body;
    };
    const size_t before = Attempts();
    EXPECT_EQ(Verdict("你好"), ModerationResultEnum::Unreachable);
    EXPECT_EQ(Attempts(), before + 1);
    EXPECT_FALSE(XunFei::Inst()->isPass);
    EXPECT_EQ(XunFei::Inst()->index, 0);
  }
}

TEST_F(Moderation, NeitherTheSecretNorTheSignatureReachTheLog) {
  // Logging is on only around the two checks, one that passes and one that fails, and is turned
  // off before the file is read.
  ZarnGame::Log::IsActive(true);
  const std::string path = ZarnGame::DebugLogOutput::LogPath();
  EXPECT_EQ(Check("你好"), true);
  // Failures whose error text quotes the whole address, as some platform errors do.
  client->rewrite = [](const platform::net::HttpRequest& r, platform::net::HttpResponse& response) {
    if (r.url.find("syncText") == std::string::npos) return;
    FailTransfer(response);
    response.error = "Error transferring " + r.url + " - server replied: Bad Gateway";
  };
  EXPECT_EQ(Check("你好"), false);
  const std::string query = XunFei::Inst()->queryUrl;
  // "&signature=" has 11 characters, so `from` is the start of the value. If no further "&"
  // follows, the length becomes huge and substr simply runs to the end. The value stays
  // URL-encoded, the form in which a quoted address would carry it.
  const size_t from = query.find("&signature=") + 11;
  const std::string signature = query.substr(from, query.find('&', from) - from);
  ZarnGame::Log::IsActive(false);
  std::ifstream in(path);
  std::stringstream log;
  log << in.rdbuf();
  // Without this, an empty or unopened log would satisfy the searches below.
  ASSERT_NE(log.str().find("verdict"), std::string::npos) << "the log was written";
  EXPECT_EQ(log.str().find(sandbox::SandboxConfig().Text("/moderation/access_key_secret")), std::string::npos);
  // An empty string is found at the start of any text, so the search below means something only
  // for a real signature.
  ASSERT_FALSE(signature.empty());
  EXPECT_EQ(log.str().find(signature), std::string::npos);
}

// Length is counted in UTF-16 units, not bytes or characters: 100 emoji make 200 units and reach
// the limit, while 199 Chinese characters stay at 199 units although they take 597 bytes.
TEST(DetectLineWrapRules, TipFromTwoHundredUnits) {
  struct Case {
    std::string text;
    bool tip;
  } cases[] = {
      {std::string(199, 'a'), false},
      {std::string(200, 'a'), true},
      {std::string(201, 'a'), true},
      {[] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "😀";  // two units each
         return s;
       }(),
       true},
      {[] {
         std::string s;
         for (int i = 0; i < 199; ++i) s += "中";
         return s;
       }(),
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectLineWrap::NeedsTip(c.text), c.tip) << c.text.size();
}

TEST(DetectLineWrapRules, HeightsFollowTheLinesUpToTwentyFive) {
  // A 1080-pixel screen: one pixel per layout unit; font size 40.
  struct Case {
    // Lines are the height divided by the font size, rounded down and kept between 1 and 25: 79 /
    // 40 gives 1, 80 / 40 gives 2, and 0 still gives 1. From two lines on, the input takes 60 per
    // line and the background 90 more: 10 lines give 600 and 690.
    float preferredHeight;
    int lines;
    float input;
    float bg;
  } cases[] = {
      {40, 1, 100, 150},   // one line: the start heights
      {79, 1, 100, 150},   // floor
      {80, 2, 120, 210},
      {40 * 10, 10, 600, 690},
      {40 * 30, 25, 1500, 1590},  // capped at 25 lines
      {0, 0, 100, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preferredHeight);
    const int lines = DetectLineWrap::LinesOf(c.preferredHeight, 1080, 40);
    EXPECT_EQ(lines, c.lines);
    // The second argument is the start height, returned unchanged for a single line; for more
    // lines it plays no part in these results.
    EXPECT_FLOAT_EQ(DetectLineWrap::InputHeightFor(lines, 100), c.input);
    EXPECT_FLOAT_EQ(DetectLineWrap::BgHeightFor(lines, 150), c.bg);
  }
  // The height is first scaled to the 1080-unit layout: 160 * 1080 / 540 = 320, and 320 / 40 = 8
  // lines.
  EXPECT_EQ(DetectLineWrap::LinesOf(160, 540, 40), 8) << "pixels of a half-size screen count double";
}

}  // namespace
}  // namespace chat_test
