#pragma once
// Show and hide animations of views and elements, chosen in the templates; the view picks
// its show and hide animation among them (UIAnimationMgr).
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/ui/Tween.h"

class UIAnimation : public platform::Component {
 public:
  enum class AnimationType {
    PopIn = 0, FadeIn = 1, LeftIn = 2, RightIn = 3, TopIn = 4, DownIn = 5,
    PopOut = 6, FadeOut = 7, LeftOut = 8, RightOut = 9, TopOut = 10, DownOut = 11, Custom = 12,
  };
  enum class AnimationPlayType { AutoPlay = 0, PlayOnShow = 1, PlayOnHide = 2, Custom = 3, PlayOnSceneShow = 4, PlayOnSceneHide = 5 };
  enum class LoopType { Once = 0, Always = 1 };

  AnimationType ChoseAnimationType = AnimationType::Custom;
  std::function<float(float)> Curve = [](float t) { return t; };
  platform::ui::Ease TweenEase = platform::ui::Ease::InOutQuad;
  AnimationPlayType PlayType = AnimationPlayType::AutoPlay;
  bool IsSnapping = false;
  bool IsUseTweenEase = true;
  platform::ui::Vec3 TargetValue{0, 0, 0};
  std::string Effect;
  float Scala = 0;
  float AnimationDuration = 0.5f;
  float LoopInterval = 1;
  float Delay = 0;
  bool IsOutOfScreen = true;
  bool IgnoreTimeScale = false;
  bool AutoKillWhenDisabled = true;
  bool IsLoop = true;
  bool IsAddShowAni = true;
  bool IsAddHideAni = false;
  platform::ui::Tween currentTween;
  std::function<void()> finishCallBack;
  std::string UIRoot;

  void PlayAnimation();
  void SetAnimationFinishCallBack(std::function<void()> callback) { finishCallBack = std::move(callback); }
  bool IsRunning() const { return currentTween.IsActive(); }
  // Fields by name from a template's component entry; enumerations by name or number.
  void Configure(const nlohmann::json& fields);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  platform::ui::Tween Finish(platform::ui::Tween t, bool timeScaleFree);
};

// The show and hide animations among the animation components below a view.
class UIAnimationMgr {
 public:
  UIAnimationMgr(const platform::ui::Node& view, const std::function<void(UIAnimationMgr&)>& action);

  std::vector<UIAnimation*> uIAnimations;
  UIAnimation* ShowAni() const { return _showAni.Get(); }
  UIAnimation* HideAni() const { return _hideAni.Get(); }
  platform::ui::Vec2 initPos;
  bool show = true;
  bool hide = false;

 private:
  platform::Handle<UIAnimation> _showAni, _hideAni;
};

// Turns an element about an axis at a steady speed (degrees per second of frame time).
class AutoRotate : public platform::Component {
 public:
  enum class AxisType { Up = 0, Down = 1, Left = 2, Right = 3, Back = 4, Forward = 5 };
  AxisType axisType = AxisType::Up;
  platform::ui::Vec3 axis{0, 1, 0};
  float Speed = -50;
  bool isRotate = true;
  void Configure(const nlohmann::json& fields);

 protected:
  void Start() override;
  void Update() override;
};
