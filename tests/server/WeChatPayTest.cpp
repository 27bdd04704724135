// WeChat sign-in legs, binding, orders with the emulated payment, and the ticker.
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

nlohmann::json Get(Harness& h, const std::string& target) {
  const RawResponse r = HttpCall(h.port(), "GET", target);
  EXPECT_EQ(r.status, 200) << target;
  return nlohmann::json::parse(r.body, nullptr, false);
}

std::string TokenUrl(const std::string& code, const std::string& appid = ZarnGame::Settings::Text("/wechat/app_id"),
                     const std::string& secret = ZarnGame::Settings::Text("/wechat/app_secret")) {
  return "/sns/oauth2/access_token?appid=" + appid + "&secret=" + secret + "&code=" + code +
         "&grant_type=authorization_code";
}

struct WeChatUser {
  std::string accessToken, refreshToken, openid, unionid, nickname, headimgurl;
};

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

ApiReply Bind(Harness& h, const Account& a, const WeChatUser& w) {
  return h.Call("egw",
                {{"verifyinfo", Harness::VerifyInfo(a)}, {"device_id", "d"}, {"openid", w.openid},
                 {"unionid", w.unionid}, {"nickname", w.nickname}, {"headurl", w.headimgurl},
                 {"access_token", w.accessToken}, {"refresh_token", w.refreshToken}},
                a);
}

TEST(SandboxWeChat, TokenLegChecksAppCredentialsAndCodes) {
  Harness h;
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
    EXPECT_EQ(j.value("errcode", 0), c.errcode);
    EXPECT_EQ(j.contains("access_token"), c.errcode == 0);
  }
  // The account is the code's text before the dot: the same account on every sign-in.
  EXPECT_EQ(SignInToWeChat(h, "acct1.n4").openid, SignInToWeChat(h, "acct1.n5").openid);
  EXPECT_NE(SignInToWeChat(h, "acct1.n6").openid, SignInToWeChat(h, "acct2.n1").openid);

  const WeChatUser w = SignInToWeChat(h, "acct3.n1");
  EXPECT_EQ(Get(h, "/sns/userinfo?access_token=" + w.accessToken + "&openid=other")["errcode"], 40003);
  h.Advance(std::chrono::seconds(7201));
  EXPECT_EQ(Get(h, "/sns/userinfo?access_token=" + w.accessToken + "&openid=" + w.openid)["errcode"], 42001);
  const RawResponse head = HttpCall(h.port(), "GET", "/" + w.headimgurl.substr(h.url().size()));
  EXPECT_EQ(head.headers.at("content-type"), "image/png");
}

TEST(SandboxWeChat, BindOrderPayAndTicker) {
  Harness h;
  const Account a = h.Register("device-pay");
  EXPECT_EQ(h.Call("IgT", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", "1"}}, a).Code(), 4002);

  WeChatUser forged = SignInToWeChat(h, "payer.n1");
  const WeChatUser w = SignInToWeChat(h, "payer.n2");
  forged.accessToken = std::string(48, 'f');
  EXPECT_EQ(Bind(h, a, forged).Code(), 4101);
  const ApiReply bound = Bind(h, a, w);
  ASSERT_EQ(bound.Code(), 0) << bound.Msg();
  EXPECT_EQ(bound.Data()["bind_weixin"], 1);
  EXPECT_EQ(bound.Data()["userid"], a.userid);
  EXPECT_EQ(bound.Data()["nickname"], w.nickname);

  EXPECT_EQ(h.Call("IgT", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", "99"}}, a).Code(), 4001);
  const ApiReply order = h.Call("IgT", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", "1"}}, a);
  ASSERT_EQ(order.Code(), 0) << order.Msg();
  for (const char* member : {"prepay_id", "out_trade_no", "timestamp", "client_sign"}) {
    EXPECT_FALSE(order.Data()[member].get<std::string>().empty()) << member;
  }
  const std::string tradeNo = order.Data()["out_trade_no"];
  const ApiReply paid = h.Call(
      "OIU", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", "1"}, {"out_trade_no", tradeNo}}, a);
  EXPECT_EQ(paid.Data()["userid"], a.userid);
  EXPECT_EQ(paid.Data()["user_type"], 1);
  EXPECT_EQ(paid.Data()["subscribe_end_day"], "2024-06-05");  // 30 days from 2024-05-06
  EXPECT_EQ(paid.Data()["subscribe_daily_num"], -1);

  // A closed order changes nothing when queried.
  const ApiReply second = h.Call("IgT", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", "3"}}, a);
  const std::string secondNo = second.Data()["out_trade_no"];
  EXPECT_EQ(h.Call("fas", {{"verifyinfo", Harness::VerifyInfo(a)}, {"out_trade_no", secondNo}}, a).Code(), 0);
  const ApiReply afterClose = h.Call(
      "OIU", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", "3"}, {"out_trade_no", secondNo}}, a);
  EXPECT_EQ(afterClose.Data()["subscribe_end_day"], "2024-06-05");

  const ApiReply ticker = h.Call("VVA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  const auto& list = ticker.Data()["newest_subscribe_history"];
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0]["nickname"], w.nickname);
  EXPECT_EQ(list[0]["subscribe_type"], "月度会员");

  // Binding the same WeChat account from another device signs in to the bound account.
  const Account other = h.Register("device-pay-2");
  const ApiReply rebound = Bind(h, other, SignInToWeChat(h, "payer.n3"));
  EXPECT_EQ(rebound.Data()["userid"], a.userid);
  EXPECT_EQ(rebound.Data()["user_type"], 1);
}

}  // namespace
}  // namespace sandbox_test
