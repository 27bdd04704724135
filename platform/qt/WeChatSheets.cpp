#include "platform/qt/WeChatSheets.h"

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/native/DesktopNativeLayer.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

struct State {
  int hook = 0;
  Engine* engine = nullptr;
  Node root;
  int revision = -1;
  bool broken = false;
};

State& S() {
  static State s;
  return s;
}

DesktopWeChat* Stand() {
  auto* layer = dynamic_cast<DesktopNativeLayer*>(&NativeLayer::Inst());
  return layer ? &layer->WeChat() : nullptr;
}

void Bind(const Node& root, const char* path, void (*action)(DesktopWeChat&)) {
  Button b = Button::Of(root.Find(path));
  if (!b) {
    Report(LogLevel::Error, std::string("WeChat sheets: no button ") + path);
    return;
  }
  b.AddClick([action] {
    if (DesktopWeChat* w = Stand()) action(*w);
  });
}

bool Build() {
  State& s = S();
  if (s.root.Valid()) return true;
  if (s.broken || !Window::Exists()) return false;
  s.root = Node::Instantiate(ResourceRoot() + "/UI/Native/WeChatSheets.qml", Window::Main().Root());
  if (!s.root) {
    s.broken = true;  // reported by Instantiate; the sheets stay answerable by settings
    return false;
  }
  Window::Main().AddCanvas(s.root);
  Bind(s.root, "WeChatAuth/AgreeBtn", [](DesktopWeChat& w) { w.Agree(); });
  Bind(s.root, "WeChatAuth/RefuseBtn", [](DesktopWeChat& w) { w.Refuse(); });
  Bind(s.root, "WeChatShare/SendBtn", [](DesktopWeChat& w) { w.SendShare(); });
  Bind(s.root, "WeChatShare/CancelBtn", [](DesktopWeChat& w) { w.CancelShare(); });
  Bind(s.root, "WeChatPay/PayBtn", [](DesktopWeChat& w) { w.Pay(DesktopWeChat::PayResult::Paid); });
  Bind(s.root, "WeChatPay/CancelBtn", [](DesktopWeChat& w) { w.Pay(DesktopWeChat::PayResult::Cancel); });
  Bind(s.root, "WeChatPay/FailBtn", [](DesktopWeChat& w) { w.Pay(DesktopWeChat::PayResult::Fail); });
  return true;
}

void SetText(const Node& root, const char* path, const std::string& text) {
  if (TextElement t = TextElement::Of(root.Find(path))) t.SetText(text);
}

void Refresh() {
  DesktopWeChat* w = Stand();
  if (!w || w->Revision() == S().revision) return;
  const DesktopWeChat::Screen screen = w->Current();
  if (screen.sheet == DesktopWeChat::Sheet::None && !S().root.Valid()) {
    S().revision = w->Revision();
    return;
  }
  if (!Build()) return;
  S().revision = w->Revision();
  const Node& root = S().root;
  root.SetAsLastSibling();
  root.SetActive(screen.sheet != DesktopWeChat::Sheet::None);
  root.Find("WeChatAuth").SetActive(screen.sheet == DesktopWeChat::Sheet::Auth);
  root.Find("WeChatShare").SetActive(screen.sheet == DesktopWeChat::Sheet::Share);
  root.Find("WeChatPay").SetActive(screen.sheet == DesktopWeChat::Sheet::Pay);
  switch (screen.sheet) {
    case DesktopWeChat::Sheet::Auth: SetText(root, "WeChatAuth/AppName", screen.appName + " 申请使用"); break;
    case DesktopWeChat::Sheet::Share:
      SetText(root, "WeChatShare/Paper/ShareText", screen.picture ? "[图片] " + screen.text : screen.text);
      break;
    case DesktopWeChat::Sheet::Pay:
      SetText(root, "WeChatPay/Title", screen.title);
      SetText(root, "WeChatPay/Amount", screen.amount);
      SetText(root, "WeChatPay/State", screen.busy ? "请稍候…" : "");
      for (const char* b : {"WeChatPay/PayBtn", "WeChatPay/CancelBtn", "WeChatPay/FailBtn"})
        Button::Of(root.Find(b)).SetInteractable(!screen.busy);
      break;
    case DesktopWeChat::Sheet::None: break;
  }
}

}  // namespace

void WeChatSheets::Install() {
  DesktopWeChat::SetHttpSource([] { return net::Http(); });
  Engine* e = Engine::Current();
  State& s = S();
  if (!e || (s.hook && s.engine == e)) return;
  s.engine = e;
  s.revision = -1;
  s.hook = e->AddUpdateHook(Refresh);
}

}  // namespace platform::ui
