/*
 * Attaches an action, a click sound and the press effect to a button. The overload that takes a
 * path finds the button below a parent and passes it to the other one, which does the work. A
 * missing node or button is logged and nothing is bound.
 */
#include "ui/ButtonAction.h"

#include "support/AudioManager.h"
#include "support/Log.h"
#include "ui/ButtonAniUtils.h"

namespace ExtendUtil {

void ButtonAction(const platform::ui::Button& button, std::function<void()> action, bool useDefaultAudio, bool isScale,
                  const std::string& CustomizeAduio) {
  platform::GameObject* o = button.Valid() ? button.node().Object() : nullptr;
  if (!o) {
    ZarnGame::Log::E(" 按钮不存在，请检查 ********* Transform: " + button.node().Name());
    return;
  }
  ButtonAniUtils* ani = o->GetComponent<ButtonAniUtils>();
  // An existing press effect is reused, so binding a button again does not stack a second one.
  if (!ani) ani = o->AddComponent<ButtonAniUtils>();
  ani->isScale = isScale;
  platform::ui::Button b = button;
  b.AddClick(std::move(action));
  // The sound choice is captured by value because the handler runs long after this call has
  // returned.
  b.AddClick([useDefaultAudio, CustomizeAduio] {
    auto* audio = ZarnGame::AudioManager::Inst();
    if (useDefaultAudio) audio->Play(ZarnGame::UIAduio::UI_BtnClick, false);
    else audio->Play(CustomizeAduio, false);
  });
}

void ButtonAction(const platform::ui::Node& parent, const std::string& path, std::function<void()> action,
                  bool useDefaultAudio, bool isScale, const std::string& CustomizeAduio) {
  platform::ui::Node found = parent.Find(path);
  if (!found) {
    ZarnGame::Log::E("当前查找物体为空，路径为：" + path);
    return;
  }
  platform::ui::Button button = platform::ui::Button::Of(found);
  if (!button) {
    ZarnGame::Log::E("当前物体上没有button组件，物体名称：" + found.Name());
    return;
  }
  ButtonAction(button, std::move(action), useDefaultAudio, isScale, CustomizeAduio);
}

}  // namespace ExtendUtil
