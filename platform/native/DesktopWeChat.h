#pragma once
// The desktop stand-in for the phone's WeChat bridge: what WeChat itself shows the user
// when the app asks it to authorise, share or pay. Each call opens a sheet (drawn over the
// app window by platform/qt/WeChatSheets); the user's answer is told to the WeChat host as
// the phone's WeChat would tell its servers, and then sent to the app as the native layer's
// message to "ReceivingAndroidMessagesObj".
//
//   authorise: 同意 asks the host for a single-use code
//              (GET {host}connect/oauth2/desktop_code?appid=&account=) and sends
//              "ReceiveAuthorizeMsg"(code); 拒绝, or a code that cannot be had, sends
//              "ReceiveAuthorizeErrorMsg"(reason)
//   share:     发送 / 取消 close the sheet (WeChat does not tell the app either way)
//   pay:       确认支付 / 取消 / 支付失败 are reported to the host
//              (POST {host}pay/desktop_confirm: prepay_id, sign, result = paid|cancel|fail;
//              a payment also with the session of this desktop's WeChat account, from
//              GET {host}connect/desktop_session?account=)
//              and then sent as "ReceiveAuthorizeMsgPay" with WeChat's result code:
//              "0" paid (and the host took it), "-2" cancelled, "-1" failed
//
// Settings (all optional): "wechat": {"api_host": URL, "app_id": ID} and
//   "desktop": {"wechat": {"auth": "ask"|"agree"|"refuse", "pay": "ask"|"pay"|"cancel"|"fail",
//                          "share": "ask"|"send"|"cancel"}}
// Anything but "ask" answers the sheet by itself on the next frame (unattended runs).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/native/NativeLayer.h"
#include "platform/net/HttpClient.h"

namespace platform {

class DesktopWeChat {
 public:
  static constexpr const char* kReceiver = "ReceivingAndroidMessagesObj";
  static constexpr const char* kDefaultHost = "https://api.weixin.qq.com/";

  enum class Sheet { None, Auth, Share, Pay };
  enum class PayResult { Paid, Cancel, Fail };
  struct Screen {
    Sheet sheet = Sheet::None;
    std::string appName;  // the app asking (authorise)
    std::string text;     // the text shared, or the picture's path
    bool picture = false;
    std::string amount;   // pay: "￥58" once the host told it; "" while unknown
    std::string title;    // pay: the plan's name
    bool busy = false;    // an answer is on its way to the host; the buttons wait
  };

  // `account` names the WeChat account signed in on this desktop (for the codes).
  DesktopWeChat(const nlohmann::json& settings, std::function<std::string()> account);
  ~DesktopWeChat();
  DesktopWeChat(const DesktopWeChat&) = delete;
  DesktopWeChat& operator=(const DesktopWeChat&) = delete;

  // The bridge methods this answers ("AuthronizeWX", "ShareText", "regToWx", "SharePic",
  // "WXPay"; "WXInit" and "getMacAddress" stay with the native layer).
  static bool Handles(const std::string& method);
  NativeValue Call(const std::string& method, const NativeArgs& args);

  // ---- what is on screen (main thread); Revision changes with every change of it
  Screen Current() const { return screen_; }
  int Revision() const { return revision_; }
  // Every text the user sent with the share sheet, in order.
  const std::vector<std::string>& Shared() const { return shared_; }

  // ---- the user (main thread)
  void Agree();
  void Refuse();
  void SendShare();
  void CancelShare();
  void Pay(PayResult result);

  std::string Host() const { return host_; }

  // The HTTP client the answers to the host go through. The window layer installs the
  // process's client; without one every answer to the host fails as a network error.
  static void SetHttpSource(std::function<std::shared_ptr<net::IHttpClient>()> source);

 private:
  struct Order {
    std::string prepayId, sign, timestamp, nonce;
  };
  void Open(Screen screen);
  void Close();
  void AutoAnswer(Sheet sheet);

  std::string host_;
  std::string appId_;
  std::string authMode_, payMode_, shareMode_;
  std::function<std::string()> account_;
  Screen screen_;
  Order order_;
  int revision_ = 0;
  std::vector<std::string> shared_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // answers on their way stop with this object
};

}  // namespace platform
