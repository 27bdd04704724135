/*
 * Turns pointer events on a button into a scale effect, listener calls and a long press. Awake
 * subscribes OnPointer to five event kinds, and OnPointer records the press state that Update
 * polls on later frames. Disabling the component puts the scale back, and destroying it removes
 * the subscriptions.
 */
#include "ui/ButtonAniUtils.h"

#include "platform/core/Engine.h"
#include "ui/ButtonGrey.h"

using platform::ui::PointerKind;

ButtonAniUtils::ButtonAniUtils() = default;
ButtonAniUtils::~ButtonAniUtils() = default;

platform::ui::Node ButtonAniUtils::Self() const { return platform::ui::Node::Of(gameObject()); }

void ButtonAniUtils::Awake() {
  auto events = platform::ui::PointerEvents::Of(Self());
  if (!events.Valid()) return;
  // The lambda holds a handle instead of this, so an event arriving after the component is gone
  // finds null and does nothing.
  auto self = SelfHandle<ButtonAniUtils>();
  for (PointerKind k : {PointerKind::Enter, PointerKind::Exit, PointerKind::Down, PointerKind::Up, PointerKind::Click})
    _ids.push_back(events.On(k, [self](const platform::ui::PointerEvent& e) {
      if (ButtonAniUtils* b = self.Get(); b && b->isActiveAndEnabled()) b->OnPointer(e);
    }));
}

void ButtonAniUtils::ScaleTo(platform::ui::Vec3 to) {
  // Kills the running tween first, or a quick Enter and Exit would leave two tweens driving the
  // same scale.
  _scaleTween.Kill();
  // About the middle: grown from a corner, the button would spill over its neighbour.
  Self().SetScaleOrigin({0.5f, 0.5f});
  _scaleTween = platform::ui::Tween::Scale(Self(), to, time);
}

void ButtonAniUtils::OnPointer(const platform::ui::PointerEvent& e) {
  platform::ui::Node node = Self();
  // Holds a copy of the listener, so the listener may replace or remove its own member while it
  // runs.
  PointerAction listener;
  switch (e.kind) {
    case PointerKind::Enter:
      if (isScale) ScaleTo(Scala * coefficient);
      listener = m_PointerEnterAction;
      break;
    case PointerKind::Exit:
      if (isScale) ScaleTo(Scala);
      isPointerDown = false;
      hadInvoke = false;
      listener = m_PointerExitAction;
      break;
    case PointerKind::Down:
      isPointerDown = true;
      hadInvoke = false;
      recordTime = static_cast<float>(platform::Engine::Inst().Time());
      listener = m_PointerClickDownAction;
      break;
    case PointerKind::Up:
      isPointerDown = false;
      hadInvoke = false;
      listener = m_PointerClickUpAction;
      break;
    case PointerKind::Click:
      listener = m_PointerClickAction;
      break;
  }
  if (listener) listener(node, e);
}

void ButtonAniUtils::Update() {
  if (!invokeStart || !isPointerDown || hadInvoke) return;
  float now = static_cast<float>(platform::Engine::Inst().Time());
  // A press at 10.0 fires in the first Update after 11.0, then not again until Down, Up or Exit
  // clears hadInvoke.
  if (now - recordTime > 1.f) {
    hadInvoke = true;
    auto action = m_PointerPressAction;
    if (action) action();
  }
}

void ButtonAniUtils::OnDisable() {
  _scaleTween.Kill();
  // Pointer events are ignored while disabled, so no Exit would shrink a button left enlarged.
  if (platform::ui::Node n = Self()) n.SetLocalScale(Scala);
}

void ButtonAniUtils::OnDestroy() {
  auto events = platform::ui::PointerEvents::Of(Self());
  for (int id : _ids) events.Remove(id);
}

ZarnGame::UI::ButtonGrey* ButtonAniUtils::InitButtonGray(const platform::ui::Button& button,
                                                        const platform::ui::TextElement& timeTex) {
  if (!buttonGrey) {
    buttonGrey = std::make_unique<ZarnGame::UI::ButtonGrey>();
    buttonGrey->SetGrey(button, timeTex);
  }
  return buttonGrey.get();
}
