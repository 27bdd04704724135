#pragma once
// What the membership layer answers on the bus: the plan list arrived (OPEN_PLANS_VIEW)
// opens the membership screen; a button asking for it (OPEN_MEMBERSHIP) fetches the plans;
// a screen asking to bind WeChat (BIND_WECHAT) opens the WeChat sign-in; a share button
// (SHARE_TEXT) shares to a WeChat chat. Also the receiver of the native layer's WeChat
// messages on "ReceivingAndroidMessagesObj". The start-up installs both once.
#include <string>

#include "platform/core/GameObject.h"

class NativeMessageReceiver : public platform::Component {
 public:
  void ReceiveAuthorizeMsg(const std::string& code);
  void ReceiveAuthorizeErrorMsg(const std::string& error);
  void ReceiveAuthorizeMsgPay(const std::string& code);
  void GetRe(const std::string&);
  void GetToken(const std::string&) {}

 protected:
  void Awake() override;
};

namespace ZarnGame {
void InstallMembershipListeners();
// The receiver on the message object (made when missing).
void InstallNativeMessageReceiver();
}  // namespace ZarnGame
