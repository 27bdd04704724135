#pragma once
// Tweens on the engine's frame loop: they advance in the per-frame update by the frame's
// duration (scaled, or unscaled with SetUpdate(true)), so tests on the virtual clock
// control them exactly. A tween made during a frame takes its first step in the next one.
//
//   Tween::Scale(node, {1.1f, 1.1f, 1}, 0.5).SetEase(Ease::OutQuad);
//   Sequence s = Sequence::Make();
//   s.Append(Tween::Scale(node, 0.8f, 0.5)).Append(Tween::Scale(node, 1.f, 0.5));
//   s.SetLoops(-1);   ...   s.Kill();
//
// A tween's start value is read when it starts (after its delay). A tween whose target
// node is gone stops without callbacks. Kill(true) jumps to the end and runs OnComplete.
// The ease is OutQuad unless set.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Node.h"

namespace platform::ui {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InExpo, OutExpo, InOutExpo,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
};
// The eased fraction for t in 0..1.
float Evaluate(Ease ease, float t);
// By name ("InOutQuad"); Linear for an unknown name.
Ease EaseFromName(const std::string& name);

enum class LoopType { Restart, Yoyo };

class Tween {
 public:
  struct State;
  Tween() = default;
  explicit Tween(std::shared_ptr<State> s) : s_(std::move(s)) {}

  bool Valid() const { return s_ != nullptr; }
  explicit operator bool() const { return Valid(); }
  // Not yet complete and not killed.
  bool IsActive() const;
  bool IsPlaying() const;
  bool IsComplete() const;
  friend bool operator==(const Tween& a, const Tween& b) { return a.s_ == b.s_; }

  Tween& SetEase(Ease ease);
  // A curve from 0..1 to the eased fraction, used instead of the named ease.
  Tween& SetCurve(std::function<float(float)> curve);
  Tween& SetDelay(double seconds);
  // loops -1 = for ever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetUpdate(bool ignoreTimeScale);
  // Stops (without callbacks) when this node is gone.
  Tween& SetTarget(const Node& node);
  Tween& OnStart(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);
  Tween& OnKill(std::function<void()> fn);

  void Kill(bool complete = false);
  void Pause();
  void Play();
  // Duration of one loop, or of all loops (infinite loops: of one).
  double Duration(bool includeLoops = true) const;
  double Elapsed() const;  // time since it began, delay included

  // ---- makers
  static Tween Float(float from, float to, double duration, std::function<void(float)> setter);
  // From the getter's value at the start to `to`.
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, double duration);
  static Tween Scale(const Node& node, Vec3 to, double duration);
  static Tween Scale(const Node& node, float to, double duration);
  // The node's canvas group alpha.
  static Tween Fade(const Node& node, float to, double duration);
  static Tween MoveAnchored(const Node& node, Vec2 to, double duration);
  static Tween MoveWorld(const Node& node, Vec3 to, double duration);
  // Types `to` over the text, one UTF-16 unit at a time, replacing the text it started
  // with from the front (a surrogate pair appears whole).
  static Tween Typing(const Node& textNode, const std::string& to, double duration);

  // Kills every tween whose target is `node`; returns how many.
  static int KillAll(const Node& node, bool complete = false);
  static int ActiveCount();
  // Drops every tween without callbacks (the engine that ran them is gone).
  static void Reset();
  // Advances every running tween; the engine's update hook calls it once per frame.
  static void StepAll(double deltaTime, double unscaledDeltaTime);

  const std::shared_ptr<State>& state() const { return s_; }

 protected:
  std::shared_ptr<State> s_;
};

// Tweens one after the other (Append) or together (Join, Insert). Tweens put into a
// sequence are run by it and no longer on their own.
class Sequence : public Tween {
 public:
  Sequence() = default;
  static Sequence Make();
  Sequence& Append(const Tween& t);
  Sequence& AppendInterval(double seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  // Starts together with the tween appended last.
  Sequence& Join(const Tween& t);
  Sequence& Insert(double at, const Tween& t);

 private:
  explicit Sequence(std::shared_ptr<State> s) : Tween(std::move(s)) {}
};

}  // namespace platform::ui
