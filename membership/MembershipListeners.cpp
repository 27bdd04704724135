/*
 * Connects membership events to their actions along two routes. Messages on the app's bus open a
 * screen, fetch the plans or share a text; messages from the native layer arrive by name on one
 * game object, whose component passes them on to the sign-in, the payment result or a refresh.
 * Both installers can run again without doubling anything: one removes each listener before adding
 * it, the other looks for the object and its component first.
 */
#include "membership/MembershipListeners.h"

#include <any>
#include <functional>

#include "app/MessageManager.h"
#include "app/Notices.h"
#include "membership/UserSubsView.h"
#include "membership/WXLogin.h"
#include "net/RequestWeb.h"
#include "platform/core/Engine.h"
#include "support/Log.h"
#include "ui/ViewPaths.h"

namespace {
constexpr const char* kReceiverObject = "ReceivingAndroidMessagesObj";
}

void NativeMessageReceiver::Awake() {
  // The quoted names are the contract with the native sender: a name changed on one side only
  // leaves that message without its handler.
  OnMessage("ReceiveAuthorizeMsg", [this](const std::string& a) { ReceiveAuthorizeMsg(a); });
  OnMessage("ReceiveAuthorizeErrorMsg", [this](const std::string& a) { ReceiveAuthorizeErrorMsg(a); });
  OnMessage("ReceiveAuthorizeMsgPay", [this](const std::string& a) { ReceiveAuthorizeMsgPay(a); });
  OnMessage("GetRe", [this](const std::string& a) { GetRe(a); });
  OnMessage("GetToken", [this](const std::string& a) { GetToken(a); });
}

void NativeMessageReceiver::ReceiveAuthorizeMsg(const std::string& code) { WXLogin::Inst()->ShowAuthronzeMsg(code); }

void NativeMessageReceiver::ReceiveAuthorizeErrorMsg(const std::string& error) {
  ZarnGame::Log::W("WeChat authorisation failed: {0}", error);
  ZarnGame::Notices::ShowTip("登陆失败", 2.5f);
}

void NativeMessageReceiver::ReceiveAuthorizeMsgPay(const std::string& code) {
  ZarnGame::UI::UserSubsView::ReceivePayResult(code);
}

void NativeMessageReceiver::GetRe(const std::string&) { RequestWeb::RequestRefreshTime(); }

namespace ZarnGame {

void InstallMembershipListeners() {
  using Message::MakeCallback;
  using Message::MsgArgs;
  // The callbacks are static so that a second install hands RemoveListener the same objects the
  // first one added.
  static const Message::MsgCallback onPlans =
      MakeCallback([](const MsgArgs&) { Notices::ShowView(UI::UserSubsViewExtend::PATH); });
  static const Message::MsgCallback onOpen =
      MakeCallback([](const MsgArgs&) { RequestWeb::RequestSubscribeConfig(nullptr); });
  static const Message::MsgCallback onBind = MakeCallback([](const MsgArgs&) {
    Notices::ShowView(UI::WXLoginViewExtend::PATH, std::function<void()>(&UI::UserSubsView::BindWXCallBack));
  });
  static const Message::MsgCallback onShare = MakeCallback([](const MsgArgs& a) {
    // The pointer form of any_cast gives null when the argument holds another type, so only an
    // exact std::string is shared and a wrong one does not throw.
    const std::string* text = a.empty() ? nullptr : std::any_cast<std::string>(&a[0]);
    if (text) WXLogin::Inst()->OnClickShareHY(*text);
  });
  auto* bus = Message::MessageManager::Inst();
  for (auto [id, cb] : {std::pair{EventMsgID::OPEN_PLANS_VIEW, &onPlans}, {EventMsgID::OPEN_MEMBERSHIP, &onOpen},
                        {EventMsgID::BIND_WECHAT, &onBind}, {EventMsgID::SHARE_TEXT, &onShare}}) {
    bus->RemoveListener(id, *cb);
    bus->AddListener(id, *cb);
  }
}

void InstallNativeMessageReceiver() {
  platform::Engine& engine = platform::Engine::Inst();
  platform::GameObject* receiver = engine.Find(kReceiverObject);
  if (!receiver) {
    receiver = engine.CreateGameObject(kReceiverObject);
    engine.DontDestroyOnLoad(receiver);
  }
  if (!receiver->GetComponent<NativeMessageReceiver>()) receiver->AddComponent<NativeMessageReceiver>();
}

}  // namespace ZarnGame
