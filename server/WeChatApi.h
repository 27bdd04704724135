#pragma once
// The stand-in for WeChat's open-platform sign-in legs:
//   GET /sns/oauth2/access_token?appid=&secret=&code=&grant_type=authorization_code
//   GET /sns/userinfo?access_token=&openid=
// The app id and secret must be the ones in the settings (wechat.app_id, app_secret).
// Any non-empty authorisation code is accepted once; the WeChat account it stands for
// is named by the code's text before its first '.', or by the whole code, so a native
// stand-in that issues "<account>.<nonce>" codes signs the same account in every time.
// Access tokens live 7200 seconds on the sandbox clock.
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

  static std::string OpenidOf(const std::string& code);
  static std::string NicknameOf(const std::string& openid);

 private:
  Store& store_;
  const SandboxClock& clock_;
};

}  // namespace sandbox
