/*
 * Ties the membership screen, the WeChat sign-in and the payment code to two sources of events:
 * messages on the app's bus, and texts the native layer sends to a named game object. A request
 * for the membership screen only starts a fetch of the plans; the screen is shown when
 * PlansArrived comes. A payment result goes from the native message to a static handler of
 * UserSubsView, so it is dealt with even when the screen is closed.
 */
#include "membership/MembershipListeners.h"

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
// Used for both the lookup and the creation below, so a later install finds the object an earlier
// one made.
constexpr const char* kReceiverObject = "ReceivingAndroidMessagesObj";
}

// The names are matched as text and must equal what the native side sends. The handlers capture
// this, so they must not run once the component is gone.
void NativeMessageReceiver::Awake() {
  OnMessage("ReceiveAuthorizeMsg", [this](const std::string& a) { ReceiveAuthorizeMsg(a); });
  OnMessage("ReceiveAuthorizeErrorMsg", [this](const std::string& a) { ReceiveAuthorizeErrorMsg(a); });
  OnMessage("ReceiveAuthorizeMsgPay", [this](const std::string& a) { ReceiveAuthorizeMsgPay(a); });
  OnMessage("GetRe", [this](const std::string& a) { GetRe(a); });
  OnMessage("GetToken", [this](const std::string& a) { GetToken(a); });
}

void NativeMessageReceiver::ReceiveAuthorizeMsg(const std::string& code) { WXLogin::Inst()->ShowAuthronzeMsg(code); }

// The raw error goes to the log only; the user sees a fixed tip.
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
  auto* bus = Message::MessageManager::Inst();
  // Static, so the subscriptions outlive this call and a second call hands Resubscribe the same
  // four objects.
  static Message::Subscription plans, open, bind, share;
  bus->Resubscribe<PlansArrived>(plans, [](const PlansArrived&) { Notices::ShowView(UI::UserSubsViewExtend::PATH); });
  bus->Resubscribe<MembershipScreenRequested>(
      open, [](const MembershipScreenRequested& request) { RequestWeb::RequestSubscribeConfig(request.back); });
  // This bind only reports success and refreshes the screen. The pay button opens the same view
  // with BindThenPay, which goes on to the order.
  bus->Resubscribe<WeChatBindRequested>(bind, [](const WeChatBindRequested&) {
    Notices::ShowView(UI::WXLoginViewExtend::PATH, std::function<void()>(&UI::UserSubsView::BindWXCallBack));
  });
  bus->Resubscribe<ShareRequested>(share, [](const ShareRequested& request) { WXLogin::Inst()->OnClickShareHY(request.text); });
}

void InstallNativeMessageReceiver() {
  platform::Engine& engine = platform::Engine::Inst();
  platform::GameObject* receiver = engine.Find(kReceiverObject);
  if (!receiver) {
    receiver = engine.CreateGameObject(kReceiverObject);
    engine.DontDestroyOnLoad(receiver);
  }
  // Checked apart from the object itself, because an object found by name may not carry the
  // component yet.
  if (!receiver->GetComponent<NativeMessageReceiver>()) receiver->AddComponent<NativeMessageReceiver>();
}

}  // namespace ZarnGame
