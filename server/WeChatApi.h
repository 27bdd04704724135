#pragma once
// The stand-in for WeChat's open-platform sign-in legs:
//   GET /sns/oauth2/access_token?appid=&secret=&code=&grant_type=authorization_code
//   GET /sns/userinfo?access_token=&openid=
// The app id must be the one in the settings (wechat.app_id), the secret the one in the
// sandbox configuration (wechat.app_secret): only servers hold it.
// Only a code that desktop_code issued for that app id is taken, once, within
// kCodeSeconds of its issue on the sandbox clock; WeChat's own refusals otherwise:
// 40029 "invalid code" (never issued, or for another app), 40163 "code been used",
// 42003 "code expired". The WeChat account a code stands for is the one that agreed.
// Access tokens live 7200 seconds on the sandbox clock.
//
// What the phone's WeChat app does, for the desktop stand-in of the native layer:
//   GET /connect/oauth2/desktop_code?appid=[&account=]  the user agreed on the sheet: a
//       fresh single-use code "<account>.<nonce>" (account "desktop" when none is
//       named), and the account's consent to that app is recorded
//   GET /connect/desktop_session[?account=]  the account signed in to WeChat:
//       {"session", "expires_in"}, what WeChat Pay's sheet reports payments under
// The QR-code image service: GET /api/qrcode/code?text=  an HTML page whose <img> names a
// PNG of the text (/api/qrcode/img?text=).
#include <optional>
#include <string>

#include "server/HttpTypes.h"
#include "server/SandboxClock.h"
#include "server/SandboxConfig.h"
#include "server/Store.h"

namespace sandbox {

class WeChatApi {
 public:
  static constexpr int kTokenSeconds = 7200;
  static constexpr int kCodeSeconds = 300;
  static constexpr int kSessionSeconds = 7200;

  WeChatApi(Store& store, const SandboxConfig& config, const SandboxClock& clock)
      : store_(store), config_(config), clock_(clock) {}

  HttpResponse AccessToken(const HttpRequest& request);
  // The code leg behind AccessToken, once the app's credentials passed: the grant, or
  // WeChat's refusal (errcode, errmsg). The app server's bind exchanges codes through it.
  struct Exchanged {
    std::optional<WxGrantRow> grant;
    int errcode = 0;
    std::string errmsg;
  };
  Exchanged ExchangeCode(const std::string& appid, const std::string& code);
  HttpResponse UserInfo(const HttpRequest& request, const std::string& base);

  HttpResponse DesktopCode(const HttpRequest& request);
  HttpResponse DesktopSession(const HttpRequest& request);
  HttpResponse QrPage(const HttpRequest& request, const std::string& base);
  HttpResponse QrImage(const HttpRequest& request);

  // The openid of a WeChat account (a code's text before its '.' names the account too).
  static std::string OpenidOf(const std::string& account);
  static std::string NicknameOf(const std::string& openid);
  // The WeChat account signed in under a live session; nothing for an unknown or lapsed one.
  static std::optional<std::string> SessionAccount(Store& store, const SandboxClock& clock, const std::string& session);
  static std::string HeadUrlOf(const std::string& openid, const std::string& base);

 private:
  Store& store_;
  const SandboxConfig& config_;
  const SandboxClock& clock_;
};

}  // namespace sandbox
