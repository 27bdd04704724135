#pragma once
// The WeChat and WeChat Pay steps of the sandbox tests: consent codes, sign-in, binding,
// orders and signed payment notices, each against one sandbox.
#include <nlohmann/json.hpp>
#include <string>

#include "server/AppApi.h"
#include "server/SandboxConfig.h"
#include "server/WeChatApi.h"
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {

inline nlohmann::json Get(Harness& h, const std::string& target) {
  const RawResponse r = HttpCall(h.port(), "GET", target);
  EXPECT_EQ(r.status, 200) << target;
  return nlohmann::json::parse(r.body, nullptr, false);
}

inline std::string TokenUrl(const std::string& code, const std::string& appid = ZarnGame::Settings::Text("/wechat/app_id"),
                     const std::string& secret = sandbox::SandboxConfig().Text("/wechat/app_secret")) {
  return "/sns/oauth2/access_token?appid=" + appid + "&secret=" + secret + "&code=" + code +
         "&grant_type=authorization_code";
}

// What the consent sheet gets when the user agrees: a fresh code for the account.
inline std::string IssueCode(Harness& h, const std::string& account) {
  return Get(h, "/connect/oauth2/desktop_code?appid=" + ZarnGame::Settings::Text("/wechat/app_id") +
                    "&account=" + account)
      .value("code", "");
}

// The session of a WeChat account signed in on the device.
inline std::string Session(Harness& h, const std::string& account) {
  return Get(h, "/connect/desktop_session?account=" + account).value("session", "");
}

struct WeChatUser {
  std::string accessToken, refreshToken, openid, unionid, nickname, headimgurl;
};

inline WeChatUser SignInToWeChat(Harness& h, const std::string& code) {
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

inline ApiReply Bind(Harness& h, const Account& a, const WeChatUser& w) {
  return h.Call("egw",
                {{"verifyinfo", Harness::VerifyInfo(a)}, {"device_id", "d"}, {"openid", w.openid},
                 {"unionid", w.unionid}, {"nickname", w.nickname}, {"headurl", w.headimgurl},
                 {"access_token", w.accessToken}, {"refresh_token", w.refreshToken}},
                a);
}

inline ApiReply Query(Harness& h, const Account& a, const std::string& tradeNo) {
  return h.Call("OIU", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", "1"}, {"out_trade_no", tradeNo}}, a);
}

inline ApiReply NewOrder(Harness& h, const Account& a, const char* plan) {
  return h.Call("IgT", {{"verifyinfo", Harness::VerifyInfo(a)}, {"subscribe_id", plan}}, a);
}

// The merchant key WeChat Pay signs its notices with.
inline std::string PayKey(Harness& h) {
  std::string key;
  h.InServer([&](sandbox::SandboxCore& core) { key = core.config().Text("/pay/key"); });
  return key;
}

// WeChat Pay's notice to the app server, signed unless it carries a sign.
inline nlohmann::json Notify(Harness& h, nlohmann::json notice, const std::string& key) {
  if (!notice.contains("sign")) notice["sign"] = sandbox::AppApi::PaySign(notice, key);
  const RawResponse r = HttpCall(h.port(), "POST", "/pay/notify", {{"content-type", "application/json"}}, notice.dump());
  EXPECT_EQ(r.status, 200);
  return nlohmann::json::parse(r.body, nullptr, false);
}

}  // namespace sandbox_test
