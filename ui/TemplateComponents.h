#pragma once
// Components that templates carry. An element lists them in its QML property
//   property var components: [{"type": "UIAnimation", "ChoseAnimationType": "PopIn", "PlayType": "PlayOnShow"}]
// and every new template instance gets them added, with their fields, on its elements.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/ui/Node.h"

namespace ZarnGame::UI {

class TemplateComponents {
 public:
  using Factory = std::function<void(platform::GameObject*, const nlohmann::json& fields)>;
  static void Register(const std::string& type, Factory factory);
  // The app's own: UIAnimation, AutoRotate, ButtonAniUtils, TipMsgItem, UIEventAction, DOScaleText.
  static void RegisterBuiltIns();
  // Installs the instantiate hook of the scene.
  static void Install();
  // Adds the declared components below root (root included).
  static void Apply(const platform::ui::Node& root);
};

// What InitUI does: the template components, the layers, the tip presenter, the driver's
// tip probe. The view bindings are registered by the caller.
void SetUpViewSystem();

}  // namespace ZarnGame::UI
