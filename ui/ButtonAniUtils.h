#pragma once
// The press effect of a bound button: it grows a little while the pointer is on it,
// reports its pointer events to six replaceable listeners, detects a long press and makes
// the button's grey cooldown look on demand.
#include <functional>
#include <memory>

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"

namespace ZarnGame::UI {
class ButtonGrey;
}

class ButtonAniUtils : public platform::Component {
 public:
  using PointerAction = std::function<void(const platform::ui::Node&, const platform::ui::PointerEvent&)>;

  ButtonAniUtils();
  ~ButtonAniUtils() override;

  bool invokeStart = false;
  bool hadInvoke = false;
  int interval = 0;
  bool isPointerDown = false;
  float recordTime = 0;
  bool isScale = true;
  platform::ui::Vec3 Scala{1, 1, 1};
  float coefficient = 1.1f;
  float time = 0.5f;
  PointerAction m_PointerClickAction, m_PointerClickDownAction, m_PointerClickUpAction, m_PointerEnterAction,
      m_PointerExitAction;
  std::function<void()> m_PointerPressAction;
  std::unique_ptr<ZarnGame::UI::ButtonGrey> buttonGrey;

  void AddBtnUtil_ClickListener(PointerAction a) { m_PointerClickAction = std::move(a); }
  void AddBtnUtil_ClickDownListener(PointerAction a) { m_PointerClickDownAction = std::move(a); }
  void AddBtnUtil_ClickUpListener(PointerAction a) { m_PointerClickUpAction = std::move(a); }
  void AddBtnUtil_EnterListener(PointerAction a) { m_PointerEnterAction = std::move(a); }
  void AddBtnUtil_ExitListener(PointerAction a) { m_PointerExitAction = std::move(a); }
  void AddBtnUtil_PressListener(std::function<void()> a) { m_PointerPressAction = std::move(a); }
  void RemoveBtnUtil_ClickListener() { m_PointerClickAction = nullptr; }
  void RemoveBtnUtil_ClickDownListener() { m_PointerClickDownAction = nullptr; }
  void RemoveBtnUtil_ClickUpListener() { m_PointerClickUpAction = nullptr; }
  void RemoveBtnUtil_EnterListener() { m_PointerEnterAction = nullptr; }
  void RemoveBtnUtil_ExitListener() { m_PointerExitAction = nullptr; }
  void RemoveBtnUtil_PressListener() { m_PointerPressAction = nullptr; }

  // The button's grey, made and set up on the first call.
  ZarnGame::UI::ButtonGrey* InitButtonGray(const platform::ui::Button& button, const platform::ui::TextElement& timeTex);

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  platform::ui::Node Self() const;
  void OnPointer(const platform::ui::PointerEvent& e);
  void ScaleTo(platform::ui::Vec3 to);
  platform::ui::Tween _scaleTween;
  std::vector<int> _ids;
};
