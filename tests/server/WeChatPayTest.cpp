// WeChat sign-in legs, binding, orders with the emulated payment, and the ticker.
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

// Expects HTTP 200 even for refusals, because these endpoints report an error as an errcode member
// of a 200 body. A body that is not JSON gives a discarded value instead of an exception from the
// parse.
nlohmann::json Get(Harness& h, const std::string& target) {
  const RawResponse r = HttpCall(h.port(), "GET", target);
  EXPECT_EQ(r.status, 200) << target;
  return nlohmann::json::parse(r.body, nullptr, false);
}

// The defaults are evaluated at each call, so the app id and secret come from the settings as they
// stand when the URL is built. The parts are joined without escaping, so a code must not contain
// query characters such as & or %.
std::string TokenUrl(const std::string& code, const std::string& appid = ZarnGame::Settings::Text("/wechat/app_id"),
                     const std::string& secret = ZarnGame::Settings::Text("/wechat/app_secret")) {
  return "/sns/oauth2/access_token?appid=" + appid + "&secret=" + secret + "&code=" + code +
         "&grant_type=authorization_code";
}

struct WeChatUser {
  std::string accessToken, refreshToken, openid, unionid, nickname, headimgurl;
};

// Trades the code for a token, then uses that token and openid to read the profile. Each call
// spends its code, so callers vary the part after the dot. A refused exchange leaves the fields
// empty instead of failing here.
WeChatUser SignInToWeChat(Harness& h, const std::string& code) {
  const auto token = Get(h, TokenUrl(code));
  WeChatUser u;
  u.accessToken = token.value("access_token", "");
  u.refreshToken = token.value("refresh_token", "");
  u.openid = token.value("openid", "");
  u.unionid = token.value("unionid", "");
  const auto info = Get(h, "/sns/userinfo?access_token=" + u.accessToken + "&openid=" + u.openid);
  u.nickname = info.value("nickname", "");
  u.headimgurl = info.value("headimgurl", "");
  return u;
}

// Sends the fields of w exactly as given, so a test can alter them first to see which ones the
// server believes.
ApiReply Bind(Harness& h, const Account& a, const WeChatUser& w) {
  return h.Call("egw",
                {{"verifyinfo", Harness::VerifyInfo(a)}, {"device_id", "d"}, {"openid", w.openid},
                 {"unionid", w.unionid}, {"nickname", w.nickname}, {"headurl", w.headimgurl},
                 {"access_token", w.accessToken}, {"refresh_token", w.refreshToken}},
                a);
}

TEST(SandboxWeChat, TokenLegChecksAppCredentialsAndCodes) {
  Harness h;
  // The rows run in order against one server: the second is refused only because the first has
  // already spent acct1.n1.
  struct Case {
    const char* what;
    std::string target;
    int errcode;  // 0: a token
  } cases[] = {
      {"good", TokenUrl("acct1.n1"), 0},
      {"code used twice", TokenUrl("acct1.n1"), 40163},
      {"wrong app id", TokenUrl("acct1.n2", "wx0"), 40013},
      {"wrong secret", TokenUrl("acct1.n3", ZarnGame::Settings::Text("/wechat/app_id"), "nope"), 40125},
      {"no code", TokenUrl(""), 40029},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto j = Get(h, c.target);
    // A successful reply has no errcode, so the default of 0 stands for success.
    EXPECT_EQ(j.value("errcode", 0), c.errcode);
    EXPECT_EQ(j.contains("access_token"), c.errcode == 0);
  }
  // The account is the code's text before the dot: the same account on every sign-in.
  EXPECT_EQ(SignInToWeChat(h, "acct1.n4").openid, SignInToWeChat(h, "acct1.n5").openid);
  EXPECT_NE(SignInToWeChat(h, "acct1.n6").openid, SignInToWeChat(h, "acct2.n1").openid);

  const WeChatUser w = SignInToWeChat(h, "acct3.n1");
  // The token is still live here, so the refusal comes from the openid that does not belong to it.
  EXPECT_EQ(Get(h, "/sns/userinfo?access_token=" + w.accessToken + "&openid=other")["errcode"], 40003);
  // One second past the 7200-second life of an access token. The same request with the right
  // openid then fails for expiry.
  h.Advance(std::chrono::seconds(7201));
  EXPECT_EQ(Get(h, "/sns/userinfo?access_token=" + w.accessToken + "&openid=" + w.openid)["errcode"], 42001);
  // Cuts the server's base URL off the picture address and puts the leading slash back, which
  // leaves a path for HttpCall.
  const RawResponse head = HttpCall(h.port(), "GET", "/" + w.headimgurl.substr(h.url().size()));
  EXPECT_EQ(head.headers.at("content-type"), "image/png");
}

// What the payment sheet reports to WeChat Pay, form-encoded.
nlohmann::json Confirm(Harness& h, const std::string& prepayId, const std::string& sign, const std::string& result) {
  // Only the id and the sign are form-encoded; result goes in raw, so it must be a plain word.
  const std::string body = "prepay_id=" + FormEncode(prepayId) + "&sign=" + FormEncode(sign) + "&result=" + result;
  const RawResponse r = HttpCall(h.port(), "POST", "/pay/desktop_confirm",
                                 {{"content-type", "application/x-www-form-urlencoded"}}, body);
  EXPECT_EQ(r.status, 200);
  return nlohmann::json::parse(r.body, nullptr, false);
}

// The order is found by its trade number: subscribe_id stays "1" even when a plan 3 order is
// queried below.
ApiReply Query(Harness& h, const Account& a, const std::string& tradeNo) {
  return h.Call("OIU", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", "1"}, {"out_trade_no", tradeNo}}, a);
}

ApiReply NewOrder(Harness& h, const Account& a, const char* plan) {
  return h.Call("IgT", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", plan}}, a);
}

TEST(SandboxWeChat, DesktopCodesAreFreshAndNameTheirAccount) {
  Harness h;
  const std::string appid = ZarnGame::Settings::Text("/wechat/app_id");
  const auto first = Get(h, "/connect/oauth2/desktop_code?appid=" + appid + "&account=alice");
  const auto second = Get(h, "/connect/oauth2/desktop_code?appid=" + appid + "&account=alice");
  ASSERT_TRUE(first.contains("code"));
  // Two codes for one account must differ, since a code works once, yet both must lead to the same
  // openid.
  EXPECT_NE(first["code"], second["code"]);
  EXPECT_EQ(SignInToWeChat(h, first["code"]).openid, SignInToWeChat(h, second["code"]).openid);
  EXPECT_EQ(Get(h, "/connect/oauth2/desktop_code?appid=wx0")["errcode"], 40013);
  // %2F decodes to a slash, so the account name asked for is a/b, which is refused.
  EXPECT_EQ(Get(h, "/connect/oauth2/desktop_code?appid=" + appid + "&account=a%2Fb")["errcode"], 40002);
}

TEST(SandboxWeChat, BindingTakesWeChatsProfileAndNeedsALiveToken) {
  Harness h;
  const Account a = h.Register("device-bind");
  WeChatUser w = SignInToWeChat(h, "binder.n1");
  const std::string wechatNick = w.nickname;
  // A false name and picture go in with a valid token; the reply must carry the values WeChat
  // gave, not these.
  w.nickname = "冒名顶替";
  w.headimgurl = "http://elsewhere.example/x.png";
  const ApiReply bound = Bind(h, a, w);
  ASSERT_EQ(bound.Code(), 0) << bound.Msg();
  EXPECT_EQ(bound.Data()["nickname"], wechatNick);
  // rfind with position 0 tests for a prefix: the picture must be served from the sandbox's own
  // address.
  EXPECT_EQ(bound.Data()["headurl"].get<std::string>().rfind(h.url(), 0), 0u);
  // Signed in again later, the stored profile is still WeChat's.
  const ApiReply login = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  EXPECT_EQ(login.Data()["nickname"], wechatNick);

  const Account b = h.Register("device-late");
  const WeChatUser late = SignInToWeChat(h, "late.n1");
  // Lets the token expire between sign-in and binding. The refused call must leave the account
  // unbound.
  h.Advance(std::chrono::seconds(7201));
  const ApiReply expired = Bind(h, b, late);
  EXPECT_EQ(expired.Code(), 4101);
  EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(b)}}, b).Data()["bind_weixin"], 0);
}

TEST(SandboxWeChat, OnlyThePaymentSheetPaysAnOrder) {
  Harness h;
  const Account a = h.Register("device-pay");
  EXPECT_EQ(NewOrder(h, a, "1").Code(), 4002);  // WeChat not bound
  ASSERT_EQ(Bind(h, a, SignInToWeChat(h, "payer.n2")).Code(), 0);
  EXPECT_EQ(NewOrder(h, a, "99").Code(), 4001);

  const ApiReply order = NewOrder(h, a, "1");
  ASSERT_EQ(order.Code(), 0) << order.Msg();
  for (const char* member : {"prepay_id", "out_trade_no", "timestamp", "client_sign"}) {
    EXPECT_FALSE(order.Data()[member].get<std::string>().empty()) << member;
  }
  const std::string prepay = order.Data()["prepay_id"], sign = order.Data()["client_sign"];
  const std::string tradeNo = order.Data()["out_trade_no"];

  const auto sheet = Get(h, "/pay/desktop_order?prepay_id=" + prepay);
  EXPECT_EQ(sheet["amount"], 5800);
  EXPECT_EQ(sheet["title"], "月度会员");
  // Uses HttpCall directly because Get would fail the test on any status but 200.
  EXPECT_EQ(HttpCall(h.port(), "GET", "/pay/desktop_order?prepay_id=wx0").status, 404);

  // Queried before any payment, again and again: never paid.
  for (int i = 0; i < 3; ++i) {
    const ApiReply q = Query(h, a, tradeNo);
    EXPECT_EQ(q.Data()["order_status"], "open");
    EXPECT_EQ(q.Data()["user_type"], 0);
  }
  // returnCode tells whether the report was accepted, not whether money moved: cancel and fail are
  // answered SUCCESS, yet the order stays open. All rows share one order, so none may pay or close
  // it.
  struct Case {
    const char* what;
    std::string prepay, sign, result, returnCode;
  } refused[] = {
      {"bad sign", prepay, std::string(32, '0'), "paid", "FAIL"},
      {"unknown prepay id", "wx0", sign, "paid", "FAIL"},
      {"unknown result", prepay, sign, "maybe", "FAIL"},
      {"cancelled on the sheet", prepay, sign, "cancel", "SUCCESS"},
      {"failed on the sheet", prepay, sign, "fail", "SUCCESS"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Confirm(h, c.prepay, c.sign, c.result)["return_code"], c.returnCode);
    EXPECT_EQ(Query(h, a, tradeNo).Data()["order_status"], "open");
  }

  // The order is still payable after the cancelled and failed reports above.
  EXPECT_EQ(Confirm(h, prepay, sign, "paid")["trade_state"], "paid");
  EXPECT_EQ(Confirm(h, prepay, sign, "paid")["return_code"], "FAIL");  // once only
  const ApiReply paid = Query(h, a, tradeNo);
  EXPECT_EQ(paid.Data()["order_status"], "paid");
  EXPECT_EQ(paid.Data()["user_type"], 1);
  // May 6 plus 25 days is May 31, and 5 more make June 5.
  EXPECT_EQ(paid.Data()["subscribe_end_day"], "2024-06-05");  // 30 days from 2024-05-06
  EXPECT_EQ(paid.Data()["subscribe_daily_num"], -1);
  // A paid order can no longer be closed.
  EXPECT_EQ(h.Call("fas", {{"verifyinfo", Harness::VerifyInfo(a)}, {"out_trade_no", tradeNo}}, a).Code(), 4004);

  // A closed order cannot be paid afterwards and changes nothing.
  const ApiReply second = NewOrder(h, a, "3");
  const std::string secondNo = second.Data()["out_trade_no"];
  EXPECT_EQ(h.Call("fas", {{"verifyinfo", Harness::VerifyInfo(a)}, {"out_trade_no", secondNo}}, a).Code(), 0);
  EXPECT_EQ(Confirm(h, second.Data()["prepay_id"], second.Data()["client_sign"], "paid")["return_code"], "FAIL");
  const ApiReply afterClose = Query(h, a, secondNo);
  EXPECT_EQ(afterClose.Data()["order_status"], "closed");
  // The end day is still the one from the first order, so the closed one added no time.
  EXPECT_EQ(afterClose.Data()["subscribe_end_day"], "2024-06-05");

  const ApiReply ticker = h.Call("VVA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  const auto& list = ticker.Data()["newest_subscribe_history"];
  // Stops the test on a short list, before list[0] is read.
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0]["subscribe_type"], "月度会员");
  EXPECT_EQ(HttpCall(h.port(), "GET", "/" + list[0]["headurl"].get<std::string>().substr(h.url().size()))
                .headers.at("content-type"),
            "image/png");

  // Binding the same WeChat account from another device signs in to the bound account.
  const Account other = h.Register("device-pay-2");
  // payer.n3 is a fresh code for the account already bound through payer.n2, so the reply names
  // the first device's user, with the paid membership.
  const ApiReply rebound = Bind(h, other, SignInToWeChat(h, "payer.n3"));
  EXPECT_EQ(rebound.Data()["userid"], a.userid);
  EXPECT_EQ(rebound.Data()["user_type"], 1);
}

// No Confirm call is made: with pay.confirm set to "query", asking about the order is what pays
// it. Under the default settings the same query leaves the order open, as the previous test shows.
TEST(SandboxWeChat, ConfirmOnQueryOnlyWhenConfigured) {
  Harness h(nlohmann::json{{"pay", {{"confirm", "query"}}}});
  const Account a = h.Register("device-old");
  ASSERT_EQ(Bind(h, a, SignInToWeChat(h, "old.n1")).Code(), 0);
  const std::string tradeNo = NewOrder(h, a, "1").Data()["out_trade_no"];
  EXPECT_EQ(Query(h, a, tradeNo).Data()["user_type"], 1);
}

TEST(SandboxWeChat, QrCodePageNamesAnImageOfTheText) {
  Harness h;
  // The inner & is sent as %26, so fathid=7 stays part of the text instead of becoming a second
  // query parameter.
  const RawResponse page = HttpCall(h.port(), "GET", "/api/qrcode/code?text=http%3A%2F%2Fx%2Fs%26fathid%3D7");
  ASSERT_EQ(page.status, 200);
  const size_t at = page.body.find("<img src=");
  ASSERT_NE(at, std::string::npos);
  // The image address begins 12 characters in, after the quote and the protocol's "//".
  const std::string address = page.body.substr(at + 12, page.body.find('"', at + 12) - at - 12);
  const std::string host = h.url().substr(7);
  ASSERT_EQ(address.rfind(host, 0), 0u) << address;
  const RawResponse img = HttpCall(h.port(), "GET", "/" + address.substr(host.size()));
  EXPECT_EQ(img.headers.at("content-type"), "image/png");
  // A request without text is refused instead of drawing an empty code.
  EXPECT_EQ(HttpCall(h.port(), "GET", "/api/qrcode/code").status, 400);
}

}  // namespace
}  // namespace sandbox_test
