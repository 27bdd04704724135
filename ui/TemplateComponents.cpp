/*
 * Adds to template instances the components that their elements declare as JSON. Register stores a
 * factory under a type name, Install hooks instantiation, and Apply then walks the new tree and
 * runs the matching factory for each declared entry. SetUpViewSystem ties this to the layers, the
 * message bus and the driver's tip probe.
 */
#include "ui/TemplateComponents.h"


#include <map>

#include "app/Notices.h"
#include "platform/core/JsonRead.h"
#include "platform/ui/Driver.h"
#include "support/Log.h"
#include "ui/ButtonAniUtils.h"
#include "ui/DOScaleText.h"
#include "ui/TipMsgItem.h"
#include "ui/UIAnimation.h"
#include "ui/UIEventAction.h"
#include "ui/UIManager.h"

namespace ZarnGame::UI {
namespace {
// A function-local static is built on first use, so Register works even when called during the
// static initialisation of another source file.
std::map<std::string, TemplateComponents::Factory>& Factories() {
  static std::map<std::string, TemplateComponents::Factory> f;
  return f;
}

// Works depth first: an element gets its components in the order listed, before its children get
// theirs. An element without the property, or with one that is not an array, is passed over, but
// its children are still visited.
void ApplyNode(const platform::ui::Node& n) {
  std::string json = n.JsonProperty("components");
  if (!json.empty()) {
    nlohmann::json list = platform::ReadJson(json);
    if (list.is_array()) {
      platform::GameObject* o = n.Object();
      for (const auto& entry : list) {
        if (!o || !entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) continue;
        std::string type = entry["type"];
        auto it = Factories().find(type);
        // An unregistered type is logged and skipped, and the entries after it are still applied.
        if (it == Factories().end()) {
          Log::E("模板组件未注册：" + type + " (" + n.Name() + ")");
          continue;
        }
        it->second(o, entry);
      }
    }
  }
  for (const platform::ui::Node& c : n.Children()) ApplyNode(c);
}
}  // namespace

void TemplateComponents::Register(const std::string& type, Factory factory) { Factories()[type] = std::move(factory); }

void TemplateComponents::RegisterBuiltIns() {
  Register("UIAnimation", [](platform::GameObject* o, const nlohmann::json& j) { o->AddComponent<UIAnimation>()->Configure(j); });
  Register("AutoRotate", [](platform::GameObject* o, const nlohmann::json& j) { o->AddComponent<AutoRotate>()->Configure(j); });
  Register("ButtonAniUtils", [](platform::GameObject* o, const nlohmann::json& j) {
    auto* b = o->GetComponent<ButtonAniUtils>();
    // Reuses a component that is already there, since a second one would answer the same pointer
    // events again.
    if (!b) b = o->AddComponent<ButtonAniUtils>();
    // The contains test must come first, because reading a missing key from a const json object is
    // undefined. A value that is not a boolean leaves the field as it was.
    if (j.contains("isScale") && j["isScale"].is_boolean()) b->isScale = j["isScale"];
    if (j.contains("invokeStart") && j["invokeStart"].is_boolean()) b->invokeStart = j["invokeStart"];
  });
  Register("TipMsgItem", [](platform::GameObject* o, const nlohmann::json&) {
    if (!o->GetComponent<TipMsgItem>()) o->AddComponent<TipMsgItem>();
  });
  Register("UIEventAction", [](platform::GameObject* o, const nlohmann::json&) { o->AddComponent<UIEventAction>(); });
  Register("DOScaleText", [](platform::GameObject* o, const nlohmann::json&) { o->AddComponent<DOScaleText>(); });
}

void TemplateComponents::Install() {
  platform::ui::Node::SetInstantiateHook([](const platform::ui::Node& root) { Apply(root); });
}

void TemplateComponents::Apply(const platform::ui::Node& root) {
  if (root) ApplyNode(root);
}

// The factories are registered before the hook is installed, so the first template instantiated
// through the hook already finds them.
void SetUpViewSystem() {
  TemplateComponents::RegisterBuiltIns();
  TemplateComponents::Install();
  UILayerMgr::Inst()->Init();
  // What the layers below announce on the bus: tips, the views that the chat engine and
  // sign-in open by path, and the master switch that an exit pop-up turns off.
  auto* bus = Message::MessageManager::Inst();
  // Static, so the subscriptions outlive this call and a repeated setup passes the same three
  // objects to Resubscribe.
  static Message::Subscription tips, views, switches;
  bus->Resubscribe<TipRequested>(tips, [](const TipRequested& tip) { UIManager::Inst()->ShowTip(tip.text, tip.seconds); });
  bus->Resubscribe<ViewRequested>(views,
                                  [](const ViewRequested& view) { UIManager::Inst()->ShowView(view.path, view.data); });
  bus->Resubscribe<ViewsSwitched>(switches, [](const ViewsSwitched& change) { UIManager::Inst()->SetIson(change.on); });
  platform::ui::Driver::SetTipProbe([](const std::string& text) {
    return UIManager::Exists() ? UIManager::Inst()->ShowingTipNodes(text) : std::vector<platform::ui::Node>{};
  });
}

}  // namespace ZarnGame::UI
