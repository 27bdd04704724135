#pragma once
// WeChat sign-in and sharing. Binding runs in three legs: the native layer asks WeChat for
// an authorisation code ("AuthronizeWX", answered by message), the code is exchanged at the
// WeChat open-platform API for an access token and the profile is read, and the WeChat
// identity goes with the device data to the app server, whose answer (the bound account's
// user record) goes to the caller's callback. Also: sharing texts to a WeChat chat, and the
// share QR code written to the data folder.
#include <functional>
#include <string>

#include "net/HttpCallBackArgs.h"
#include "platform/core/Task.h"
#include "platform/ui/Button.h"
#include "support/Singletons.h"

struct WXLoginInfo {
  std::string access_token, refresh_token, openid, scope, unionid;
  int errcode = 0;
  std::string errmsg;
};

struct UserInfo {
  std::string openid, nickname;
  int sex = 0;
  std::string province, city, country, headimgurl, privilege, unionid;
};

class WXLogin : public ZarnGame::NormalSingleton<WXLogin> {
 public:
  using HttpSendDataCallBack = std::function<void(ZarnGame::HttpCallBackArgs*)>;
  // A network failure of a WeChat leg restarts from the token request at once, at most this
  // many times in a row; then the sign-in ends with the tip and the user may start again.
  static constexpr int kMaxRestarts = 3;
  static constexpr const char* kHeadImgFile = "/WxHeadImg.png";
  static constexpr const char* kShareImgFile = "/WxShareImg.png";

  std::string m_appID, m_appSecret;
  std::string getAccess_tokenUrl;  // …/sns/oauth2/access_token?appid=
  std::string loginUrl;            // …/sns/userinfo?access_token=
  std::string code;
  platform::ui::Button loginBtn;
  HttpSendDataCallBack m_HttpSendDataCallBack;

  // Reads the app id and secret and the API host (settings "wechat.api_host").
  void Init();
  void LoginWx(HttpSendDataCallBack httpSendDataCallBack, platform::ui::Button loginBtn = {});
  void OnClickAuthroizeBtn();
  // The native layer's "ReceiveAuthorizeMsg": the code arrived.
  void ShowAuthronzeMsg(const std::string& msg);
  void OnClickGetAccessToken();
  void RequestLoginCodeCallback(const WXLoginInfo& wXLoginInfo);
  void RequestUserInfo(const WXLoginInfo& wXLoginInfo);
  void RequestUserInfoCallBack(const UserInfo& userInfo);
  std::string GetWxNickName() const;
  // The text as it goes to WeChat: non-members' texts end with where to get the app.
  static std::string ShareTextFor(const std::string& text);
  void OnClickShareHY(const std::string& text);
  void OnClickSharePYQ();
  // The share address as a QR code: the image service's page names the image, which is
  // written to "/WxShareImg.png" in the data folder.
  void StartInitErWeiMa();
  // The image address in the QR service's page: from 12 characters after the first
  // "<img src=" up to the next double quote; "" when there is none.
  static std::string QrImageAddress(const std::string& html);

  // A sign-in under way (tests and the views).
  bool Busy() const { return _busy; }

 private:
  friend class ZarnGame::NormalSingleton<WXLogin>;
  // Made by the start-up once the project identifiers can be read.
  WXLogin() { Init(); }
  static platform::Task<> Exchange(std::string code, int generation);
  static platform::Task<> DownLoadHeadImg(std::string url);
  static platform::Task<> FetchQr(std::string page);
  void SendBind();
  bool _busy = false;
  int _restarts = 0;
  int _generation = 0;
};
