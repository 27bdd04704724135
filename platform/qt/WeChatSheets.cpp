#include "platform/qt/WeChatSheets.h"

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/native/DesktopNativeLayer.h"
#include "platform/qt/NativeOverlay.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

NativeOverlay& Overlay() {
  static NativeOverlay overlay{"WeChat sheets", "UI/Native/WeChatSheets.qml"};
  return overlay;
}

// Null when the native layer in use is not the desktop one, so callers check it each time.
DesktopWeChat* Stand() {
  auto* layer = dynamic_cast<DesktopNativeLayer*>(&NativeLayer::Inst());
  return layer ? &layer->WeChat() : nullptr;
}

bool Build() {
  return Overlay().Build([](NativeOverlay& o) {
    auto bind = [&o](const char* path, void (*action)(DesktopWeChat&)) {
      o.Bind(path, [action] {
        if (DesktopWeChat* w = Stand()) action(*w);
      });
    };
    bind("WeChatAuth/AgreeBtn", [](DesktopWeChat& w) { w.Agree(); });
    bind("WeChatAuth/RefuseBtn", [](DesktopWeChat& w) { w.Refuse(); });
    bind("WeChatShare/SendBtn", [](DesktopWeChat& w) { w.SendShare(); });
    bind("WeChatShare/CancelBtn", [](DesktopWeChat& w) { w.CancelShare(); });
    bind("WeChatPay/PayBtn", [](DesktopWeChat& w) { w.Pay(DesktopWeChat::PayResult::Paid); });
    bind("WeChatPay/CancelBtn", [](DesktopWeChat& w) { w.Pay(DesktopWeChat::PayResult::Cancel); });
    bind("WeChatPay/FailBtn", [](DesktopWeChat& w) { w.Pay(DesktopWeChat::PayResult::Fail); });
  });
}

void Refresh() {
  DesktopWeChat* w = Stand();
  NativeOverlay& o = Overlay();
  if (!w || w->Revision() == o.revision) return;
  const DesktopWeChat::Screen screen = w->Current();
  // With nothing to show and no template made yet, the revision is just noted, so the template is
  // not built before the first sheet. Once it is made, None goes on below and hides the root.
  if (screen.sheet == DesktopWeChat::Sheet::None && !o.Made()) {
    o.revision = w->Revision();
    return;
  }
  if (!Build()) return;
  // Noted only after Build succeeded; a failed build leaves the old revision, so the next Refresh
  // tries again.
  o.revision = w->Revision();
  const Node& root = o.Root();
  // Moves the sheets back above siblings added since the last change.
  root.SetAsLastSibling();
  root.SetActive(screen.sheet != DesktopWeChat::Sheet::None);
  root.Find("WeChatAuth").SetActive(screen.sheet == DesktopWeChat::Sheet::Auth);
  root.Find("WeChatShare").SetActive(screen.sheet == DesktopWeChat::Sheet::Share);
  root.Find("WeChatPay").SetActive(screen.sheet == DesktopWeChat::Sheet::Pay);
  switch (screen.sheet) {
    case DesktopWeChat::Sheet::Auth: o.SetText("WeChatAuth/AppName", screen.appName + " 申请使用"); break;
    case DesktopWeChat::Sheet::Share:
      o.SetText("WeChatShare/Paper/ShareText", screen.picture ? "[图片] " + screen.text : screen.text);
      break;
    case DesktopWeChat::Sheet::Pay:
      o.SetText("WeChatPay/Title", screen.title);
      o.SetText("WeChatPay/Amount", screen.amount);
      o.SetText("WeChatPay/State", screen.busy ? "请稍候…" : "");
      // Set on each pay refresh, both ways: a busy payment locks the three buttons, and the next
      // screen that is not busy unlocks them.
      for (const char* b : {"WeChatPay/PayBtn", "WeChatPay/CancelBtn", "WeChatPay/FailBtn"})
        Button::Of(root.Find(b)).SetInteractable(!screen.busy);
      break;
    case DesktopWeChat::Sheet::None: break;
  }
}

// The back key on a sheet is its refusal, as the phone's back key leaves WeChat's own
// screen; the app under it never hears it. A payment under way keeps its sheet.
bool TakeBack() {
  DesktopWeChat* w = Stand();
  if (!w) return false;
  const DesktopWeChat::Screen screen = w->Current();
  switch (screen.sheet) {
    case DesktopWeChat::Sheet::None: return false;
    case DesktopWeChat::Sheet::Auth: w->Refuse(); break;
    case DesktopWeChat::Sheet::Share: w->CancelShare(); break;
    case DesktopWeChat::Sheet::Pay:
      if (!screen.busy) w->Pay(DesktopWeChat::PayResult::Cancel);
      break;
  }
  // Also reached for a busy payment, where the key is swallowed without an answer.
  return true;
}

}  // namespace

void WeChatSheets::Install() {
  DesktopWeChat::SetHttpSource([] { return net::Http(); });
  Overlay().Hook(Refresh, TakeBack);
}

}  // namespace platform::ui
