#pragma once
// The stand-in for WeChat's open-platform sign-in legs:
//   GET /sns/oauth2/access_token?appid=&secret=&code=&grant_type=authorization_code
//   GET /sns/userinfo?access_token=&openid=
// The app id and secret must be the ones in the settings (wechat.app_id, app_secret).
// Any non-empty authorisation code is accepted once; the WeChat account it stands for
// is named by the code's text before its first '.', or by the whole code, so a native
// stand-in that issues "<account>.<nonce>" codes signs the same account in every time.
// Access tokens live 7200 seconds on the sandbox clock.
//
// What the phone's WeChat app does, for the desktop stand-in of the native layer:
//   GET /connect/oauth2/desktop_code?appid=[&account=]  a fresh single-use code
//       "<account>.<nonce>" (account "desktop" when none is named), as WeChat hands
//       the app after the user agreed
// The QR-code image service: GET /api/qrcode/code?text=  an HTML page whose <img> names a
// PNG of the text (/api/qrcode/img?text=).
#include <string>

#include "server/HttpTypes.h"
#include "server/SandboxClock.h"
#include "server/Store.h"

namespace sandbox {

class WeChatApi {
 public:
  static constexpr int kTokenSeconds = 7200;

  WeChatApi(Store& store, const SandboxClock& clock) : store_(store), clock_(clock) {}

  HttpResponse AccessToken(const HttpRequest& request);
  HttpResponse UserInfo(const HttpRequest& request, const std::string& base);

  HttpResponse DesktopCode(const HttpRequest& request);
  HttpResponse QrPage(const HttpRequest& request, const std::string& base);
  HttpResponse QrImage(const HttpRequest& request);

  static std::string OpenidOf(const std::string& code);
  static std::string NicknameOf(const std::string& openid);
  static std::string HeadUrlOf(const std::string& openid, const std::string& base);

 private:
  Store& store_;
  const SandboxClock& clock_;
};

}  // namespace sandbox
