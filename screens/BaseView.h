#pragma once
// The tab shell: three tabs at the bottom (main chat, creation, experts) and the ad button.
// It refuses to switch while the screen shown awaits an answer (the main chat, a creation
// or an expert chat: leaving would lose an answer already spent) or the main chat offers
// to continue one.
#include <any>

#include "platform/ui/Button.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class BaseView : public ViewBase {
 public:
  enum class ToggleType { Left = 0, Mid = 1, Right = 2 };
  static constexpr const char* kWaitTip = "请等待问题返回后再进行其他操作";

  ToggleType mToggleType = ToggleType::Left;
  platform::ui::Toggle lastToggle;
  platform::ui::Button m_ADBtn_Button;
  platform::ui::Toggle m_LeftBtn_Toggle;
  platform::ui::Toggle m_MidBtn_Toggle;
  platform::ui::Toggle m_RightBtn_Toggle;

  // The switch check of a tab whose on-state changed.
  void OnToggleChanged(platform::ui::Toggle toggle, ToggleType type, bool isOn);

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void Update() override;

 private:
  // The screen shown awaits an answer, or the main chat's continuation is pending.
  static bool ShownTabBusy();
  bool _restoring = false;
  bool _mainChatOpened = false;
};

// The middle and right tabs until their screens exist: a titled blank page.
class TabPlaceholderView : public ViewBase {};

}  // namespace ZarnGame::UI
