// Faults on purpose (--fault): what a client receives for each kind, opened with the
// app's own ciphers; what a faulted request leaves in the store; COUNT and "*"; delayed
// answers on the sandbox clock; and the values the option refuses.
#include <future>

#include "crypto/CryptoError.h"
#include "crypto/DESEncryption.h"
#include "crypto/Encrypt.h"
#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "server/Faults.h"
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

namespace crypto = ZarnGame::Encryption;
using ordered_json = nlohmann::ordered_json;

// How far the app's ciphers get with an app-server answer, one layer at a time.
struct Peeled {
  std::string stage;  // "timed out", "no answer", "HTTP <status>", "empty", "scramble", "des", "json", "opened"
  // Null unless the stage is "opened".
  nlohmann::json envelope;
};

// Goes through the layers in the order in which the app meets them (connection, HTTP status,
// scrambling, DES, JSON) and stops at the first that fails. The key is the one the request was
// sealed with.
Peeled Peel(const RawResponse& r, const std::string& key) {
  // Status 0 means that no HTTP answer came at all; timedOut tells a silent server from a closed
  // connection.
  if (r.status == 0) return {r.timedOut ? "timed out" : "no answer", nullptr};
  if (r.status != 200) return {"HTTP " + std::to_string(r.status), nullptr};
  if (r.body.empty()) return {"empty", nullptr};
  std::string hex, text;
  // The two ciphers throw the same exception type, so each has its own try block to show which
  // layer gave up.
  try {
    hex = crypto::Encrypt::DecodeStr(r.body);
  } catch (const crypto::CryptoError&) {
    return {"scramble", nullptr};
  }
  try {
    text = crypto::DESEncryption::DESDnScript(hex, key);
  } catch (const crypto::CryptoError&) {
    return {"des", nullptr};
  }
  // With false as the third argument a parse error gives a discarded value instead of an
  // exception.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return {"json", nullptr};
  return {"opened", std::move(json)};
}

// An empty body contains no such letter either, so it is excluded by name; it is a fault kind of
// its own.
bool NoBase64Letter(const std::string& body) {
  return !body.empty() &&
         body.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") == std::string::npos;
}
bool IsShort(const std::string& body) { return body == "AbCdE"; }

// Builds the answer request by hand because the test needs the reply still sealed, whereas Ask
// returns it opened.
nlohmann::json AnswerBody(const Account& a, const Slot& slot, const nlohmann::json& question) {
  return {{"verifyinfo", Harness::VerifyInfo(a)}, {"question", question}, {"chat_user", slot.chatUser},
          {"chatId", slot.chatId}, {"skey", slot.skey}};
}

// Each kind is used once on an answer call, peeled to see how far the app would get, and then the
// same slot is asked again. The second answer shows whether the faulted call had used the slot or
// spent a question.
TEST(SandboxFaults, EachKindReachesTheAppAsDescribedAndOnlyRealAnswersSpend) {
  struct Case {
    const char* kind;
    const char* stage;
    bool (*body)(const std::string&);  // the raw body, where it is fixed
    int code;                          // of an opened envelope
    int status;
    const char* msg;
    bool hasData;
    int retryCode;  // the same slot asked again: 0 when the faulted call left it open
  } cases[] = {
      {"garbage", "scramble", NoBase64Letter, 0, 0, nullptr, false, 0},
      {"short", "scramble", IsShort, 0, 0, nullptr, false, 0},
      {"nodes", "des", nullptr, 0, 0, nullptr, false, 0},
      {"notjson", "json", nullptr, 0, 0, nullptr, false, 0},
      {"nodata", "opened", nullptr, 0, 1, "成功", false, 0},
      {"error:2001:今日免费提问次数已用完", "opened", nullptr, 2001, 0, "今日免费提问次数已用完", false, 0},
      {"error:1103:身份校验失败:请重新登录", "opened", nullptr, 1103, 0, "身份校验失败:请重新登录", false, 0},
      {"empty", "empty", nullptr, 0, 0, nullptr, false, 0},
      {"http500", "HTTP 500", nullptr, 0, 0, nullptr, false, 0},
      {"drop", "no answer", nullptr, 0, 0, nullptr, false, 0},
      // Handled for real, then distorted: the slot is used.
      {"wrongtypes", "opened", nullptr, 0, 1, "成功", true, 2003},
  };
  const nlohmann::json question = Context({{"user", "你好"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // A new sandbox for each case, with a COUNT of 1: the first VEQ request is faulted and the
    // second is answered normally.
    Harness h({}, {std::string("VEQ*1=") + c.kind});
    const Account a = h.Register("device-fault");
    const Slot slot = PreAnswer(h, a, "Fault01");
    const RawResponse raw = h.Send("VEQ", AnswerBody(a, slot, question), a);
    const Peeled p = Peel(raw, crypto::Envelope::RequestKey(a.userid));
    EXPECT_EQ(p.stage, c.stage);
    if (c.body) {
      EXPECT_TRUE(c.body(raw.body)) << raw.body;
    }
    // The envelope columns mean something only at this stage; in the other rows they are fillers.
    if (p.stage == "opened") {
      EXPECT_EQ(p.envelope["code"], c.code);
      EXPECT_EQ(p.envelope["status"], c.status);
      EXPECT_EQ(p.envelope["msg"], c.msg);
      EXPECT_EQ(p.envelope.contains("data"), c.hasData);
    }
    // Code 0 shows that the slot was left open. Only wrongtypes gives 2003, because that request
    // was carried out before its answer was distorted.
    const ApiReply again = Ask(h, a, slot, question);
    EXPECT_EQ(again.Code(), c.retryCode) << again.Msg();
    if (c.retryCode == 0) {
      EXPECT_EQ(again.Data()["success"], 1);
      // 1 and not 2, so the faulted request left no trace in the daily count.
      EXPECT_EQ(again.Data()["DailyQaCount"], 1);  // the faulted call counted no question
    }
  }
}

// A string or an object is wrapped in a list, a number becomes an object with "value", a list an
// object with "items", a boolean a string, and null the number 0. The old value stays readable
// inside, which the tests below make use of.
TEST(SandboxFaults, WrongTypesGiveEveryMemberAnotherType) {
  const ordered_json record = ordered_json::parse(
      R"({"s":"x","i":5,"u":7,"f":1.5,"b":true,"o":{"k":1},"a":[1,2],"n":null,"e":{}})");
  const ordered_json wrong = sandbox::WrongTyped(record);
  EXPECT_EQ(wrong, ordered_json::parse(R"({"s":["x"],"i":{"value":5},"u":{"value":7},"f":{"value":1.5},"b":"true",
                                           "o":[{"k":1}],"a":{"items":[1,2]},"n":0,"e":[{}]})"));
  for (const auto& [name, value] : record.items()) {
    SCOPED_TRACE(name);
    // Checks the general rule apart from the exact forms above: no member keeps its own type.
    EXPECT_NE(wrong[name].type(), value.type());
  }
}

TEST(SandboxFaults, WrongTypesKeepTheRealAnswersMembersAndMessage) {
  Harness h({}, {"VEQ*1=wrongtypes"});
  const Account a = h.Register();
  const nlohmann::json question = Context({{"user", "你好"}});
  // Two slots of one account with the same question: the first answer is distorted, the second is
  // real and serves as the pattern.
  const ApiReply wrong = Ask(h, a, PreAnswer(h, a, "Wrong01"), question);
  const ApiReply right = Ask(h, a, PreAnswer(h, a, "Wrong02"), question);
  ASSERT_EQ(wrong.Code(), 0);
  ASSERT_EQ(right.Code(), 0);
  EXPECT_EQ(wrong.Msg(), right.Msg());
  // Equal sizes, together with at() below, which throws on a missing name, prove that both answers
  // have the same members.
  ASSERT_EQ(wrong.Data().size(), right.Data().size());
  for (const auto& [name, value] : right.Data().items()) {
    SCOPED_TRACE(name);
    // Goes through text because WrongTyped works on ordered_json while the reply is plain json.
    // One member is converted at a time to learn the type it should have had.
    const ordered_json one = {{name, ordered_json::parse(value.dump())}};
    // Types are compared and not values, since values such as the allowance differ between the two
    // answers. The std::string makes this a comparison of text; two type_name() results alone
    // would be compared as pointers.
    EXPECT_EQ(std::string(wrong.Data().at(name).type_name()), sandbox::WrongTyped(one)[name].type_name());
  }
  // The allowance of the distorted answer, which spent a question of its own.
  EXPECT_EQ(wrong.Data()["subscribe_daily_num"]["value"], right.Data()["subscribe_daily_num"].get<int>() + 1);
}

// This service answers in plain JSON with its code as a string, so garbage, short, nodes and
// notjson all come down to a body that does not parse. An error keeps the service's own members:
// code, desc and sid.
TEST(SandboxFaults, ModerationGetsEachKindInItsOwnForm) {
  struct Case {
    const char* kind;
    int status;
    bool json;
    const char* code;  // of a JSON answer
    const char* desc;
    bool hasData;
  } cases[] = {
      {"garbage", 200, false, nullptr, nullptr, false},
      {"short", 200, false, nullptr, nullptr, false},
      {"nodes", 200, false, nullptr, nullptr, false},
      {"notjson", 200, false, nullptr, nullptr, false},
      {"empty", 200, false, nullptr, nullptr, false},
      {"http500", 500, false, nullptr, nullptr, false},
      {"drop", 0, false, nullptr, nullptr, false},
      {"nodata", 200, true, "000000", "成功", false},
      {"error:100002:accessKeyId 或 appId 无效", 200, true, "100002", "accessKeyId 或 appId 无效", false},
      {"wrongtypes", 200, true, "000000", "成功", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Harness h({}, {std::string("syncText*1=") + c.kind});
    // Signs each request anew by the sandbox clock. The two calls per case also send different
    // texts, so the second is a request of its own and not a repeat of the first.
    auto check = [&](const std::string& text) {
      return HttpCall(h.port(), "POST", "/audit/v2/syncText?" + SignModeration(h.Now()).Query(),
                      {{"Content-Type", "application/json"}},
                      nlohmann::json{{"content", text}, {"is_match_all", 1}}.dump());
    };
    const RawResponse r = check("今天天气怎么样");
    EXPECT_EQ(r.status, c.status);
    // A dropped request must end by a closed connection at once, not by the client giving up.
    EXPECT_FALSE(r.timedOut);
    // A body that is not JSON, an empty one included, gives a discarded value, for which
    // is_object() is false.
    const auto j = nlohmann::json::parse(r.body, nullptr, false);
    ASSERT_EQ(j.is_object(), c.json) << r.body;
    if (c.json) {
      EXPECT_EQ(j["code"], c.code);
      EXPECT_EQ(j["desc"], c.desc);
      EXPECT_EQ(j.contains("data"), c.hasData);
      EXPECT_TRUE(j["sid"].is_string());
    }
    if (c.hasData) {
      // The distortion changes the members of data but leaves data itself an object. The result
      // object has become a list of one, so its content is found at index 0; in the ordinary
      // answer below it stands directly in result.
      ASSERT_TRUE(j["data"]["result"].is_array());
      EXPECT_EQ(j["data"]["result"][0]["suggest"], "pass");
    }
    EXPECT_EQ(nlohmann::json::parse(check("你好").body)["data"]["result"]["suggest"], "pass");
  }
}

TEST(SandboxFaults, WeChatGetsEachKindInItsOwnFormAndAFaultedCodeStaysUnused) {
  struct Case {
    const char* kind;
    int status;
    const char* json;  // the answer, with the token members given as their types; nullptr: not JSON
    bool codeUsed;     // the faulted request took the code
  } cases[] = {
      {"garbage", 200, nullptr, false},
      {"short", 200, nullptr, false},
      {"notjson", 200, nullptr, false},
      {"empty", 200, nullptr, false},
      {"http500", 500, nullptr, false},
      {"drop", 0, nullptr, false},
      {"nodata", 200, "{}", false},
      {"error:40029:invalid code", 200, R"({"errcode":40029,"errmsg":"invalid code"})", false},
      {"wrongtypes", 200,
       R"({"access_token":"array","expires_in":"object","refresh_token":"array","openid":"array","scope":"array",
           "unionid":"array"})",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Harness h({}, {std::string("access_token*1=") + c.kind});
    const std::string appid = ZarnGame::Settings::Text("/wechat/app_id");
    const std::string credentials = "appid=" + appid + "&secret=" + sandbox::SandboxConfig().Text("/wechat/app_secret");
    const std::string code = nlohmann::json::parse(
        HttpCall(h.port(), "GET", "/connect/oauth2/desktop_code?appid=" + appid + "&account=acct").body)["code"];
    const std::string first = "/sns/oauth2/access_token?" + credentials + "&code=" + code + "&grant_type=authorization_code";
    // The same code in another request (the same bytes would be the first call again).
    const std::string again = "/sns/oauth2/access_token?code=" + code + "&grant_type=authorization_code&" + credentials;
    const RawResponse r = HttpCall(h.port(), "GET", first);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.timedOut);
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    ASSERT_EQ(j.is_object(), c.json != nullptr) << r.body;
    if (c.json) {
      if (c.codeUsed) {
        for (auto& [name, value] : j.items()) value = value.type_name();
      }
      EXPECT_EQ(j, nlohmann::json::parse(c.json));
    }
    auto second = nlohmann::json::parse(HttpCall(h.port(), "GET", again).body, nullptr, false);
    if (c.codeUsed) {
      EXPECT_EQ(second["errcode"], 40163) << second.dump();
    } else {
      EXPECT_TRUE(second["access_token"].is_string()) << second.dump();
    }
  }
}

TEST(SandboxFaults, CountCoversTheFirstRequestsOfANameAndStarEachPathWithoutItsOwn) {
  // In "**1" the first star is the NAME and the second begins the COUNT: the first request of each
  // path without a fault of its own gets error 5000.
  Harness h({}, {"bbc*2=http500", "**1=error:5000:服务器繁忙", "VVA=nodata"});
  // The first register is faulted by "*": no account for the device yet.
  const nlohmann::json registration = {{"device_id", "device-star"}, {"client_os", "1"}, {"channel", "zarn_test"}};
  EXPECT_EQ(h.Call("DGG", registration).Code(), 5000);
  // Starts as true, so the check below fails if the lambda should not set it.
  bool known = true;
  h.InServer([&](sandbox::SandboxCore& core) { known = core.store().FindUserByDevice("device-star").has_value(); });
  EXPECT_FALSE(known);
  // The second request to DGG is past the COUNT of 1, so the device gets its account now.
  const Account a = h.Register("device-star");
  ASSERT_FALSE(a.userid.empty());

  // The order matters: all steps run against one sandbox, and each request moves the count of its
  // path on.
  struct Step {
    const char* path;
    int httpStatus;
    int code;
    bool hasData;
  } steps[] = {
      // Its own COUNT, then answered as usual: "*" does not take over.
      {"bbc", 500, 0, false}, {"bbc", 500, 0, false}, {"bbc", 200, 0, true}, {"bbc", 200, 0, true},
      // No COUNT: every request.
      {"VVA", 200, 0, false}, {"VVA", 200, 0, false}, {"VVA", 200, 0, false},
      // "*" counts each path on its own.
      {"KYJ", 200, 5000, false}, {"KYJ", 200, 0, true}, {"QAV", 200, 5000, false}, {"QAV", 200, 0, true},
  };
  const nlohmann::json body = {{"verifyinfo", Harness::VerifyInfo(a)}, {"Type", "show"}};
  int n = 0;
  for (const auto& s : steps) {
    // Paths appear more than once, so the step number is needed to tell which one failed.
    SCOPED_TRACE(std::string(s.path) + " step " + std::to_string(++n));
    const ApiReply r = h.Call(s.path, body, a);
    ASSERT_EQ(r.httpStatus, s.httpStatus);
    if (s.httpStatus != 200) continue;
    EXPECT_EQ(r.Code(), s.code) << r.Msg();
    EXPECT_EQ(r.json.contains("data"), s.hasData);
  }
  // "*" is for the app server only: the moderation and WeChat stand-ins answer as usual.
  EXPECT_EQ(nlohmann::json::parse(HttpCall(h.port(), "POST", "/audit/v2/syncText").body)["code"], "100001");
  // Both bare requests get the complaint of the service itself about what is missing, not the 5000
  // that "*" would give.
  EXPECT_EQ(nlohmann::json::parse(HttpCall(h.port(), "GET", "/sns/oauth2/access_token").body)["errcode"], 40013);
}

TEST(SandboxFaults, APageCanFailOrWaitLikeAnyPath) {
  Harness h({}, {"privacyPolicy*1=http500", "userAgreement*1=slow:30"});
  EXPECT_EQ(HttpCall(h.port(), "GET", "/privacyPolicy").status, 500);
  EXPECT_EQ(HttpCall(h.port(), "GET", "/privacyPolicy").status, 200) << "COUNT was one";
  auto slow = std::async(std::launch::async, [&] { return HttpCall(h.port(), "GET", "/userAgreement"); });
  ASSERT_TRUE(h.WaitForTimers(1));
  EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "accepted, not answered";
  EXPECT_EQ(HttpCall(h.port(), "GET", "/privacyPolicy2").status, 200);  // another page meanwhile
  h.Advance(std::chrono::seconds(30));
  EXPECT_EQ(slow.get().status, 200);
}

TEST(SandboxFaults, TheSameBytesAgainAfterADropAreStillTheDroppedCall) {
  Harness h({}, {"bbc*1=drop"});
  const Account a = h.Register();
  const nlohmann::json body = {{"verifyinfo", Harness::VerifyInfo(a)}};
  const std::string key = crypto::Envelope::RequestKey(a.userid);
  const std::map<std::string, std::string> headers = {
      {"Content-Type", "application/x-www-form-urlencoded"},
      {"key", crypto::Envelope::ScrambleKey(key)},
      {"authorization", crypto::MD5Encrypt::Md5(a.userid, a.token)},
  };
  // Sealed once and sent twice to get identical bytes. h.Call builds its request anew, and that
  // one counts as the next call.
  const std::string form = "C=" + FormEncode(crypto::Envelope::SealBody(body.dump(), key));
  // 0 means that no HTTP answer came. Both sends are dropped although COUNT is 1, so the repeat
  // does not use a second count.
  EXPECT_EQ(h.CallRaw("bbc", form, headers, key).httpStatus, 0);
  EXPECT_EQ(h.CallRaw("bbc", form, headers, key).httpStatus, 0);  // as Qt's network stack resends it
  EXPECT_EQ(h.Call("bbc", body, a).Code(), 0);                     // the next call: COUNT was one
}

TEST(SandboxFaults, SlowAnswersWaitForTheSandboxClockWithoutHoldingOthersUp) {
  Harness h({}, {"bbc*1=slow:2.5"});
  const Account a = h.Register();
  const nlohmann::json body = {{"verifyinfo", Harness::VerifyInfo(a)}};
  // The call blocks until the answer is let go, so it needs its own thread. launch::async makes
  // sure that it starts now; a deferred call would not be sent before get().
  auto slow = std::async(std::launch::async, [&] { return h.Call("bbc", body, a); });
  // Waits until the server has set the timer, which also shows that this call took the fault.
  // Without this the next call could arrive first and use up the COUNT of 1.
  ASSERT_TRUE(h.WaitForTimers(1));
  EXPECT_EQ(h.Call("bbc", body, a).Code(), 0);  // another connection meanwhile
  // timeout after no waiting at all means "not answered yet".
  EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // 2 seconds are less than 2.5, so the timer must still be pending.
  h.Advance(std::chrono::seconds(2));
  EXPECT_EQ(h.PendingTimers(), 1u);
  EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // 2 + 0.5 = 2.5 seconds: the answer is due exactly at its time, not after it.
  h.Advance(std::chrono::milliseconds(500));
  EXPECT_EQ(h.PendingTimers(), 0u);
  const ApiReply late = slow.get();
  EXPECT_EQ(late.Code(), 0);
  // The delay is the whole fault; the answer itself is complete.
  EXPECT_EQ(late.Data()["cSubscribeConfig"].size(), 4u) << late.json.dump();
}

TEST(SandboxFaults, BadValuesAreRefusedWithTheReason) {
  struct Case {
    const char* option;
    const char* reason;
  } bad[] = {
      {"VEQ", "want NAME[*COUNT]=KIND"},
      {"=drop", "no NAME"},
      {"XYZ=drop", "unknown NAME \"XYZ\""},
      {"veq=drop", "unknown NAME"},  // paths are case-sensitive
      {"v1/VEQ=drop", "unknown NAME"},
      {"*2=drop", "**COUNT"},
      {"VEQ*0=drop", "COUNT must be"},
      {"VEQ*=drop", "COUNT must be"},
      {"VEQ*two=drop", "COUNT must be"},
      {"VEQ*-1=drop", "COUNT must be"},
      {"VEQ*99999999999=drop", "COUNT must be"},
      {"VEQ=", "unknown KIND \"\""},
      {"VEQ=Drop", "unknown KIND"},
      {"VEQ=drop:1", "unknown KIND"},
      {"VEQ=slow", "slow:SECONDS"},
      {"VEQ=slow:", "slow:SECONDS"},
      {"VEQ=slow:0", "slow:SECONDS"},
      {"VEQ=slow:-1", "slow:SECONDS"},
      {"VEQ=slow:1e3", "slow:SECONDS"},
      {"VEQ=slow:inf", "slow:SECONDS"},
      {"VEQ=slow:3600.5", "slow:SECONDS"},
      {"VEQ=error", "error:CODE:MSG"},
      {"VEQ=error:5000", "error:CODE:MSG"},
      {"VEQ=error:abc:x", "error:CODE:MSG"},
      {"VEQ=error:3000000000:x", "error:CODE:MSG"},  // beyond 32 bits
      {"privacyPolicy=garbage", "a page takes"},
      {"privacypolicy=drop", "unknown NAME"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.option);
    sandbox::FaultPlan plan;
    std::string error;
    EXPECT_FALSE(plan.Add(c.option, &error));
    EXPECT_EQ(error.rfind(std::string("--fault ") + c.option + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(plan.Empty());
  }

  sandbox::FaultPlan plan;
  std::string error;
  for (const char* good : {"VEQ*3=slow:1.5", "**2=drop", "syncText=error:100001:x", "access_token=nodata",
                           "userinfo*1=wrongtypes", "DSA*1=error:1103:身份:校验失败", "vxd=error:-1:",
                           "REQ=slow:3600", "privacyPolicy=slow:3600", "userAgreement2*1=http500"}) {
    EXPECT_TRUE(plan.Add(good, &error)) << error;
  }
  EXPECT_FALSE(plan.Add("*=http500", &error));
  EXPECT_NE(error.find("* has a fault already"), std::string::npos) << error;

  ASSERT_TRUE(plan.For("VEQ", 3));
  EXPECT_EQ(plan.For("VEQ", 3)->seconds, 1.5);
  EXPECT_FALSE(plan.For("VEQ", 4));
  EXPECT_EQ(plan.For("DSA", 1)->code, 1103);
  EXPECT_EQ(plan.For("DSA", 1)->message, "身份:校验失败");
  EXPECT_EQ(plan.For("vxd", 1000)->message, "");
  EXPECT_EQ(plan.For("KYJ", 2)->kind, sandbox::Fault::Kind::Drop);
  EXPECT_FALSE(plan.For("KYJ", 3));
  EXPECT_FALSE(plan.For("access_token", 1) == nullptr);
  EXPECT_FALSE(plan.For("/privacyPolicy", 1));  // "*" covers app-server paths only
}

}  // namespace
}  // namespace sandbox_test
