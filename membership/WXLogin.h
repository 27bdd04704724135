#pragma once
// WeChat sign-in and sharing. The native layer asks WeChat for an authorisation code
// ("AuthronizeWX", answered by message); the code goes with the device data to the app
// server's bind, which exchanges it with WeChat under the app secret only the server holds
// and answers with the bound account's user record (WeChat's nickname and head image among
// it), which goes to the caller's callback. A build that ships the secret (the CMake option
// ZARN_CLIENT_WECHAT_EXCHANGE, for servers that want the identity rather than the code), or
// settings that name one (wechat.app_secret), exchange the code here instead: at the
// WeChat open-platform API for an access token, then the profile, then the bind with them. Also: sharing texts to a WeChat chat, and the
// share QR code written to the data folder.
#include <functional>
#include <string>

#include "net/HttpCallBackArgs.h"
#include "net/ServerSheets.h"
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
  // Told true when the code arrived and the WeChat calls start, false when the sign-in ended.
  using BusyCallBack = std::function<void(bool busy)>;
  // A network failure of a WeChat leg sends that leg again at once, at most this many times
  // in a row; then the sign-in ends with the tip and the user may start again.
  static constexpr int kMaxRestarts = 3;
  static constexpr const char* kNetworkTip = "请检查您的设备是否链接网络";
  // WeChat answered with an HTTP error: its service, not the user's network, is down.
  static constexpr const char* kWeChatDownTip = "微信服务暂不可用，请稍后重试";
  // WeChat answered, but not with what it documents (not JSON, members missing or mistyped).
  static constexpr const char* kWeChatBadTip = "微信登录失败，请稍后重试";
  // WeChat refused (its error code): the code was used, expired or not ours.
  static constexpr const char* kRefusedTip = "登陆失败";
  // The app server did not bind: no record, or one that is not bound.
  static constexpr const char* kBindFailedTip = "微信绑定失败，请稍后重试";
  static constexpr const char* kHeadImgFile = "/WxHeadImg.png";
  static constexpr const char* kShareImgFile = "/WxShareImg.png";

  std::string m_appID, m_appSecret;
  std::string getAccess_tokenUrl;  // …/sns/oauth2/access_token?appid=
  std::string loginUrl;            // …/sns/userinfo?access_token=
  std::string code;
  platform::ui::Button loginBtn;
  HttpSendDataCallBack m_HttpSendDataCallBack;
  BusyCallBack m_busyCallBack;

  // Reads the app id, the secret where one is shipped, and the API host (settings
  // "wechat.api_host").
  void Init();
  // The code goes to the server, which exchanges it (no secret here).
  bool ServerExchanges() const { return m_appSecret.empty(); }
  // The callback gets only a bind the server made (a record with the user, its token and
  // bind_weixin set); every failure ends here with its tip. While the WeChat calls and the
  // bind run, loginBtn is not interactable and busyCallBack was told true.
  void LoginWx(HttpSendDataCallBack httpSendDataCallBack, platform::ui::Button loginBtn = {},
               BusyCallBack busyCallBack = {});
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

  // How a WeChat answer reads: usable, WeChat's refusal (errcode), or not what it documents.
  enum class Answer { Ok, Refused, Unusable };
  // The access-token answer: access_token and openid texts, the other members of their types.
  static Answer ReadLoginInfo(const std::string& body, WXLoginInfo& out);
  // The profile answer: openid and nickname texts, the other members of their types.
  static Answer ReadUserInfo(const std::string& body, UserInfo& out);
  // The bind answer's record names the user, its token, and the WeChat binding.
  static bool IsBound(const UserInfoSheet* sheet);

  // The WeChat calls or the bind are under way (tests and the views).
  bool Busy() const { return _busy; }

 private:
  friend class ZarnGame::NormalSingleton<WXLogin>;
  // Made by the start-up once the project identifiers can be read.
  WXLogin() { Init(); }
  static platform::Task<> Exchange(std::string code, int generation);
  static platform::Task<> ReadProfile(WXLoginInfo info, int generation);
  static platform::Task<> DownLoadHeadImg(std::string url);
  static platform::Task<> FetchQr(std::string page);
  void SendBind();
  void SetBusy(bool busy);
  // Ends the sign-in with the tip.
  void Fail(const char* tip);
  // A network failure of a leg: the tip, and true when the leg may be sent again (false:
  // the sign-in ended).
  bool MayRestart();
  bool _busy = false;
  int _restarts = 0;
  int _generation = 0;
};
