/*
 * Plays entry and exit tweens on a UI node, picks a view's show and hide animations, and spins
 * elements. Configure copies template fields over the defaults; PlayAnimation reads the node's
 * geometry at that moment, sets the start state and stores the tween from Finish in currentTween.
 * OnEnable starts AutoPlay animations, while the other play types wait for a caller. AutoRotate
 * works alone: Start picks the axis and Update turns the node.
 */
#include "ui/UIAnimation.h"

#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"

using platform::ui::Node;
using platform::ui::Tween;
using platform::ui::Vec2;

namespace {
// The position of a name in the list becomes the enumerator's value, so names must stay in
// declaration order: "LeftIn" at index 2 gives LeftIn = 2. An unknown name or another JSON type
// leaves the default.
template <class E>
void ReadEnum(const nlohmann::json& j, const char* key, E& out, std::initializer_list<const char*> names) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_number_integer()) {
    out = static_cast<E>(it->get<int>());
    return;
  }
  if (!it->is_string()) return;
  int k = 0;
  for (const char* n : names) {
    if (*it == n) {
      out = static_cast<E>(k);
      return;
    }
    ++k;
  }
}
template <class T>
void Read(const nlohmann::json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) out = it->get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (it->is_string()) out = it->get<std::string>();
  } else {
    if (it->is_number()) out = it->get<T>();
  }
}
}  // namespace

void UIAnimation::Configure(const nlohmann::json& j) {
  ReadEnum(j, "ChoseAnimationType", ChoseAnimationType,
           {"PopIn", "FadeIn", "LeftIn", "RightIn", "TopIn", "DownIn", "PopOut", "FadeOut", "LeftOut", "RightOut",
            "TopOut", "DownOut", "Custom"});
  ReadEnum(j, "PlayType", PlayType, {"AutoPlay", "PlayOnShow", "PlayOnHide", "Custom", "PlayOnSceneShow", "PlayOnSceneHide"});
  if (auto it = j.find("TweenEase"); it != j.end() && it->is_string()) TweenEase = platform::ui::EaseFromName(*it);
  Read(j, "IsUseTweenEase", IsUseTweenEase);
  Read(j, "Scala", Scala);
  Read(j, "AnimationDuration", AnimationDuration);
  Read(j, "Delay", Delay);
  Read(j, "IsOutOfScreen", IsOutOfScreen);
  Read(j, "IgnoreTimeScale", IgnoreTimeScale);
  Read(j, "AutoKillWhenDisabled", AutoKillWhenDisabled);
  Read(j, "IsAddShowAni", IsAddShowAni);
  Read(j, "IsAddHideAni", IsAddHideAni);
}

// Gives the tween its easing and completion callback. The pops, fades and out moves pass true so
// that IgnoreTimeScale reaches the tween; the in moves pass false.
Tween UIAnimation::Finish(Tween t, bool timeScaleFree) {
  if (IsUseTweenEase) t.SetEase(TweenEase);
  else t.SetCurve(Curve);
  if (timeScaleFree) t.SetUpdate(IgnoreTimeScale);
  auto self = SelfHandle<UIAnimation>();
  t.OnComplete([self] {
    if (UIAnimation* a = self.Get(); a && a->finishCallBack) {
      // Runs a copy, because the callback may replace finishCallBack while it is running.
      auto fn = a->finishCallBack;
      fn();
    }
  });
  return t;
}

void UIAnimation::PlayAnimation() {
  Node n = Node::Of(gameObject());
  if (!n) return;
  Node parent = n.Parent();
  Vec2 size = n.Size();
  Vec2 parentSize = parent ? parent.Size() : Vec2{};
  float x = n.SceneX(), y = n.SceneY();
  Vec2 pos = n.AnchoredPosition();
  // How far an element travels to leave (or come from) a side.
  auto distance = [&](AnimationType side) -> Vec2 {
    switch (side) {
      case AnimationType::LeftIn: case AnimationType::LeftOut:
        // With x = 300 and a width of 200 this gives -500, which puts the right edge at scene x 0.
        return {-(size.x + (IsOutOfScreen ? x : 0)), 0};
      case AnimationType::RightIn: case AnimationType::RightOut:
        // In a parent 1000 wide that starts at scene x 0, the same element moves 200 + (1000 -
        // 500) = 700, so its left edge ends at 1000; without IsOutOfScreen it moves just its own
        // width.
        return {size.x + (IsOutOfScreen ? parentSize.x - (x + size.x) : 0), 0};
      case AnimationType::TopIn: case AnimationType::TopOut:
        // Anchored y grows upwards while scene y is measured from the top, hence the positive sign
        // here.
        return {0, size.y + (IsOutOfScreen ? y : 0)};
      case AnimationType::DownIn: case AnimationType::DownOut:
        return {0, -(size.y + (IsOutOfScreen ? parentSize.y - (y + size.y) : 0))};
      default: return {0, 0};
    }
  };
  switch (ChoseAnimationType) {
    case AnimationType::PopIn:
      // Set at once, so the element waits at its start scale through Delay.
      n.SetLocalScale({Scala, Scala, Scala});
      currentTween = Finish(Tween::Scale(n, 1.f, AnimationDuration).SetDelay(Delay), true);
      break;
    case AnimationType::FadeIn: {
      auto group = platform::ui::CanvasGroup::Of(n);
      group.SetAlpha(0);
      currentTween = Finish(Tween::Fade(n, 1, AnimationDuration).SetDelay(Delay), true);
      break;
    }
    case AnimationType::FadeOut: {
      auto group = platform::ui::CanvasGroup::Of(n);
      group.SetAlpha(1);
      currentTween = Finish(Tween::Fade(n, 0, AnimationDuration), true);
      break;
    }
    case AnimationType::LeftIn:
    case AnimationType::RightIn:
    case AnimationType::TopIn:
    case AnimationType::DownIn:
      // The element jumps to the side now and travels back to the place read above.
      n.SetAnchoredPosition(pos + distance(ChoseAnimationType));
      currentTween = Finish(Tween::MoveAnchored(n, pos, AnimationDuration).SetDelay(Delay), false);
      break;
    case AnimationType::LeftOut:
    case AnimationType::RightOut:
    case AnimationType::TopOut:
    case AnimationType::DownOut:
      currentTween = Finish(Tween::MoveAnchored(n, pos + distance(ChoseAnimationType), AnimationDuration), true);
      break;
    case AnimationType::PopOut:
      currentTween = Finish(Tween::Scale(n, 0.f, AnimationDuration), true);
      break;
    case AnimationType::Custom:
      // No tween runs, so finishCallBack is not called for this type.
      currentTween = Tween();
      break;
  }
}

void UIAnimation::OnEnable() {
  if (PlayType == AnimationPlayType::AutoPlay && !currentTween.IsActive()) PlayAnimation();
}

void UIAnimation::OnDisable() {
  if (AutoKillWhenDisabled) currentTween.Kill();
}

UIAnimationMgr::UIAnimationMgr(const Node& view, const std::function<void(UIAnimationMgr&)>& action) {
  std::function<void(const Node&)> walk = [&](const Node& n) {
    if (platform::GameObject* o = n.ExistingObject())
      for (UIAnimation* a : o->GetComponents<UIAnimation>()) uIAnimations.push_back(a);
    for (const Node& c : n.Children()) walk(c);
  };
  walk(view);
  for (UIAnimation* a : uIAnimations) {
    // With several candidates the last one in tree order wins.
    if (a->PlayType == UIAnimation::AnimationPlayType::PlayOnShow) _showAni = a->SelfHandle<UIAnimation>();
    if (a->PlayType == UIAnimation::AnimationPlayType::PlayOnHide) _hideAni = a->SelfHandle<UIAnimation>();
  }
  // Without a show animation, show stays true and initPos keeps its default.
  if (UIAnimation* s = ShowAni()) {
    show = s->IsAddShowAni;
    initPos = Node::Of(s->gameObject()).AnchoredPosition();
  }
  if (UIAnimation* h = HideAni()) hide = h->IsAddHideAni;
  // Runs last, so the callback sees the finished choice and can override the public fields.
  if (action) action(*this);
}

void AutoRotate::Configure(const nlohmann::json& j) {
  ReadEnum(j, "axisType", axisType, {"Up", "Down", "Left", "Right", "Back", "Forward"});
  Read(j, "Speed", Speed);
  Read(j, "isRotate", isRotate);
}

// Overwrites axis from axisType; a later change of axisType has no effect on the turning, but a
// change of axis does.
void AutoRotate::Start() {
  switch (axisType) {
    case AxisType::Up: axis = {0, 1, 0}; break;
    case AxisType::Down: axis = {0, -1, 0}; break;
    case AxisType::Left: axis = {-1, 0, 0}; break;
    case AxisType::Right: axis = {1, 0, 0}; break;
    case AxisType::Back: axis = {0, 0, -1}; break;
    case AxisType::Forward: axis = {0, 0, 1}; break;
  }
}

void AutoRotate::Update() {
  if (!isRotate) return;
  Node n = Node::Of(gameObject());
  if (!n) return;
  // At the default speed of -50 a frame of 0.02 s turns the element by -1 degree.
  float step = Speed * static_cast<float>(platform::Engine::Inst().DeltaTime());
  n.SetLocalEulerAngles(n.LocalEulerAngles() + axis * step);
}
