/*
 * Animates values over time: a tween turns elapsed seconds into an eased fraction and passes it to
 * a closure that writes the value. The factories put a shared State into one running list, which
 * keeps it alive even when the caller drops the handle. StepAll advances the listed entries
 * through Goto, which works out the pass and position, runs callbacks and calls ApplyFraction to
 * write the value or to move a sequence's children, again by Goto. A tween added to a sequence is
 * marked owned, and the sequence drives it in place of the list.
 */
#include "platform/ui/Tween.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/qt/UiHub.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

namespace platform::ui {

namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas that meet at 1, with low points at 0, 0.75, 0.9375 and 0.984375, so each bounce
// is smaller than the last. At t = 0.5 the second applies: 0.5 - 0.5455 = -0.0455, whose square
// times 7.5625 is 0.0156, plus 0.75 gives 0.7656.
float Bounce(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

float Evaluate(Ease e, float t) {
  // Time is held to 0..1 but the result is not: the Back curves overshoot, InBack giving about
  // -0.088 at t = 0.5, so setters must accept fractions below 0 and above 1.
  t = std::clamp(t, 0.f, 1.f);
  const float s = 1.70158f, s2 = s * 1.525f;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.f) / 2;
    // The exact ends are special cases because the power does not reach them: at t = 0 it would
    // give 2^-10, about 0.001, and the value would jump at the start.
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.f, 10 * t - 10);
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.f, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
    case Ease::InBack: return (s + 1) * t * t * t - s * t * t;
    case Ease::OutBack: return 1 + (s + 1) * std::pow(t - 1, 3.f) + s * std::pow(t - 1, 2.f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((s2 + 1) * 2 * t - s2)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((s2 + 1) * (t * 2 - 2) + s2) + 2) / 2;
    case Ease::InBounce: return 1 - Bounce(1 - t);
    case Ease::OutBounce: return Bounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - Bounce(1 - 2 * t)) / 2 : (1 + Bounce(2 * t - 1)) / 2;
  }
  return t;
}

Ease EaseFromName(const std::string& name) {
  static const std::pair<const char*, Ease> names[] = {
      {"Linear", Ease::Linear},       {"InSine", Ease::InSine},         {"OutSine", Ease::OutSine},
      {"InOutSine", Ease::InOutSine}, {"InQuad", Ease::InQuad},         {"OutQuad", Ease::OutQuad},
      {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
      {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},     {"OutQuart", Ease::OutQuart},
      {"InOutQuart", Ease::InOutQuart}, {"InExpo", Ease::InExpo},       {"OutExpo", Ease::OutExpo},
      {"InOutExpo", Ease::InOutExpo}, {"InBack", Ease::InBack},         {"OutBack", Ease::OutBack},
      {"InOutBack", Ease::InOutBack}, {"InBounce", Ease::InBounce},     {"OutBounce", Ease::OutBounce},
      {"InOutBounce", Ease::InOutBounce},
  };
  for (const auto& [n, e] : names)
    if (name == n) return e;
  return Ease::Linear;
}

struct Tween::State {
  enum class Kind { Tween, Sequence, Callback };
  Kind kind = Kind::Tween;
  double duration = 0, delay = 0, elapsed = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool ignoreTimeScale = false;
  Ease ease = Ease::OutQuad;
  std::function<float(float)> curve;
  std::function<void()> begin;        // reads the start value
  std::function<void(float)> apply;   // eased fraction
  std::function<void()> onStart, onUpdate, onComplete, onKill, callback;
  Node target;
  // Tells a tween that never had a target from one whose target is gone; StepAll drops only the
  // second.
  bool hasTarget = false;
  // complete stops further steps but ResetForLoop can undo it, while killed is final. owned takes
  // the state out of the running list's care.
  bool started = false, complete = false, killed = false, paused = false, owned = false;
  int loopIndex = 0;
  struct Child {
    double at;
    std::shared_ptr<State> s;
  };
  std::vector<Child> children;
  // Start of the last appended tween or interval, where Join places its tween.
  double lastAt = 0;
};

namespace {
using StatePtr = std::shared_ptr<Tween::State>;

std::vector<StatePtr>& Running() {
  static std::vector<StatePtr> running;
  return running;
}

void Register(const StatePtr& s) {
  Running().push_back(s);
  qt::UiHub::Ensure();
}

double TotalOf(const Tween::State& s) {
  if (s.loops < 0) return std::numeric_limits<double>::infinity();
  return s.delay + s.duration * s.loops;
}

// The end of the latest child, not the sum, since children may overlap: one at 0 lasting 3 and one
// at 2 lasting 2 give 4. An endless child counts as one pass, which keeps the length finite.
double SequenceDuration(const Tween::State& s) {
  double d = 0;
  for (const auto& c : s.children) {
    double total = c.s->loops < 0 ? c.s->delay + c.s->duration : TotalOf(*c.s);
    d = std::max(d, c.at + total);
  }
  return d;
}

void Finish(Tween::State& s, bool callbacks) {
  if (s.killed) return;
  s.killed = true;
  if (callbacks && s.onKill) {
    auto fn = s.onKill;
    fn();
  }
}

void Goto(const StatePtr& sp, double t, bool callbacks);

// Makes the children playable again, nested sequences included. With started cleared, begin and
// onStart run again in the next pass. killed is left alone, so a killed child stays out of later
// passes.
void ResetForLoop(Tween::State& s) {
  for (auto& c : s.children) {
    c.s->started = false;
    c.s->complete = false;
    c.s->loopIndex = 0;
    c.s->elapsed = 0;
    if (c.s->kind == Tween::State::Kind::Sequence) ResetForLoop(*c.s);
  }
}

void ApplyFraction(const StatePtr& sp, float frac, double posInLoop, bool callbacks) {
  Tween::State& s = *sp;
  if (s.kind == Tween::State::Kind::Tween) {
    float e = s.curve ? s.curve(frac) : Evaluate(s.ease, frac);
    if (s.apply) s.apply(e);
  } else if (s.kind == Tween::State::Kind::Sequence) {
    for (auto& c : s.children) {
      double local = posInLoop - c.at;
      // A child whose turn has not come must not be touched, or begin would read its start value
      // too early.
      if (local < 0 && !c.s->started) continue;
      if (c.s->complete) continue;
      Goto(c.s, std::max(0.0, local), callbacks);
    }
  }
}

// Moves a tween to time t since it began (delay included); runs its callbacks.
void Goto(const StatePtr& sp, double t, bool callbacks) {
  Tween::State& s = *sp;
  if (s.killed || s.complete) return;
  s.elapsed = t;
  // During the delay nothing is read or written; begin runs only after it, so changes made to the
  // value meanwhile count.
  if (t < s.delay) return;
  double local = t - s.delay;
  if (!s.started) {
    s.started = true;
    if (s.begin) s.begin();
    if (callbacks && s.onStart) s.onStart();
  }
  double one = s.duration;
  bool finished = false;
  int loop = 0;
  double pos = 0;
  float frac = 1;
  // There is no length to divide by: such a tween jumps to its end in one call, even when endless.
  if (one <= 0) {
    finished = true;
    loop = std::max(0, s.loops - 1);
    pos = 0;
    frac = 1;
  } else if (s.loops >= 0 && local >= one * s.loops) {
    finished = true;
    loop = s.loops - 1;
    pos = one;
    frac = 1;
  } else {
    // With delay 1 and duration 2, t = 6 gives local 5, loop 2, pos 1 and frac 0.5.
    loop = static_cast<int>(std::floor(local / one));
    pos = local - loop * one;
    frac = static_cast<float>(pos / one);
  }
  // A step may cross the end of a pass. With duration 2, going from 1.9 to 2.1 leaves pos at 0.1,
  // and a callback placed at 2 would be lost unless the old pass were played to its end first.
  if (s.kind == Tween::State::Kind::Sequence && loop > s.loopIndex) {
    // Complete the pass that ended, then start the children over.
    ApplyFraction(sp, 1, one, callbacks);
    ResetForLoop(s);
  }
  s.loopIndex = loop;
  // Odd passes run backwards, so a yoyo of two loops ends at loop 1 with frac 0, the start of its
  // curve. Sequences are not mirrored.
  if (s.loopType == LoopType::Yoyo && s.kind == Tween::State::Kind::Tween && (loop % 2) == 1) frac = 1 - frac;
  ApplyFraction(sp, frac, pos, callbacks);
  if (s.killed) return;
  if (callbacks && s.onUpdate) s.onUpdate();
  if (finished) {
    // Set before the completion callbacks, so they see a finished tween and cannot step it again.
    // Those callbacks are copied before the call, because one may replace the stored function
    // while running.
    s.complete = true;
    if (s.kind == Tween::State::Kind::Callback && s.callback) {
      auto fn = s.callback;
      fn();
    }
    if (callbacks && s.onComplete) {
      auto fn = s.onComplete;
      fn();
    }
    // An owned child is left complete but not killed, as a looping parent must be able to reset
    // it; its onKill does not fire here.
    if (!s.owned) Finish(s, callbacks);
  }
}

bool TargetGone(const Tween::State& s) { return s.hasTarget && !s.target.Valid(); }

StatePtr Make(double duration, std::function<void()> begin, std::function<void(float)> apply) {
  auto s = std::make_shared<Tween::State>();
  s->duration = std::max(0.0, duration);
  s->begin = std::move(begin);
  s->apply = std::move(apply);
  Register(s);
  return s;
}

Tween WithTarget(StatePtr s, const Node& n) {
  s->target = n;
  s->hasTarget = true;
  return Tween(std::move(s));
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

bool Tween::IsActive() const { return s_ && !s_->killed && !s_->complete; }
bool Tween::IsPlaying() const { return IsActive() && !s_->paused && s_->started; }
bool Tween::IsComplete() const { return s_ && s_->complete; }

Tween& Tween::SetEase(Ease ease) { if (s_) { s_->ease = ease; s_->curve = nullptr; } return *this; }
Tween& Tween::SetCurve(std::function<float(float)> curve) { if (s_) s_->curve = std::move(curve); return *this; }
Tween& Tween::SetDelay(double seconds) { if (s_) s_->delay = std::max(0.0, seconds); return *this; }
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (s_) {
    s_->loops = loops < 0 ? -1 : std::max(1, loops);
    s_->loopType = type;
  }
  return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) { if (s_) s_->ignoreTimeScale = ignoreTimeScale; return *this; }
Tween& Tween::SetTarget(const Node& node) { if (s_) { s_->target = node; s_->hasTarget = true; } return *this; }
Tween& Tween::OnStart(std::function<void()> fn) { if (s_) s_->onStart = std::move(fn); return *this; }
Tween& Tween::OnUpdate(std::function<void()> fn) { if (s_) s_->onUpdate = std::move(fn); return *this; }
Tween& Tween::OnComplete(std::function<void()> fn) { if (s_) s_->onComplete = std::move(fn); return *this; }
Tween& Tween::OnKill(std::function<void()> fn) { if (s_) s_->onKill = std::move(fn); return *this; }

void Tween::Kill(bool complete) {
  if (!s_ || s_->killed) return;
  // Callbacks may destroy or reassign this handle; the copy keeps the state alive until Finish
  // returns.
  StatePtr keep = s_;
  if (complete && !keep->complete && !TargetGone(*keep)) {
    if (keep->loops < 0) {
      // An endless tween completes its current pass.
      double t = keep->delay + keep->duration * (keep->loopIndex + 1);
      // A finite count lets Goto take its finished branch: with delay 1, duration 2 and loopIndex
      // 3, t is 9 and loops becomes 4, so local 8 meets 2 * 4.
      keep->loops = keep->loopIndex + 1;
      keep->owned = true;
      Goto(keep, t, true);
    } else {
      keep->owned = true;
      Goto(keep, TotalOf(*keep), true);
    }
  }
  Finish(*keep, true);
}

void Tween::Pause() { if (s_) s_->paused = true; }
void Tween::Play() { if (s_) s_->paused = false; }
double Tween::Duration(bool includeLoops) const {
  if (!s_) return 0;
  if (!includeLoops || s_->loops < 0) return s_->duration;
  return s_->duration * s_->loops;
}
double Tween::Elapsed() const { return s_ ? s_->elapsed : 0; }

Tween Tween::Float(float from, float to, double duration, std::function<void(float)> setter) {
  return Tween(Make(duration, nullptr, [from, to, setter = std::move(setter)](float e) {
    if (setter) setter(Lerp(from, to, e));
  }));
}

Tween Tween::To(std::function<float()> getter, std::function<void(float)> setter, float to, double duration) {
  // The two closures are stored apart, so the start value lives in shared memory: begin fills it
  // once the delay is over, and apply reads it at each step.
  auto from = std::make_shared<float>(0);
  return Tween(Make(
      duration, [from, getter] { *from = getter ? getter() : 0; },
      [from, to, setter = std::move(setter)](float e) {
        if (setter) setter(Lerp(*from, to, e));
      }));
}

Tween Tween::Scale(const Node& node, Vec3 to, double duration) {
  auto from = std::make_shared<Vec3>();
  return WithTarget(Make(
                        duration, [from, node]() mutable { *from = node.LocalScale(); },
                        [from, to, node](float e) mutable {
                          node.SetLocalScale({Lerp(from->x, to.x, e), Lerp(from->y, to.y, e), Lerp(from->z, to.z, e)});
                        }),
                    node);
}

Tween Tween::Scale(const Node& node, float to, double duration) { return Scale(node, Vec3{to, to, to}, duration); }

Tween Tween::Fade(const Node& node, float to, double duration) {
  auto from = std::make_shared<float>(0);
  return WithTarget(Make(
                        duration, [from, node]() mutable { *from = CanvasGroup::Of(node).Alpha(); },
                        [from, to, node](float e) mutable { CanvasGroup::Of(node).SetAlpha(Lerp(*from, to, e)); }),
                    node);
}

Tween Tween::MoveAnchored(const Node& node, Vec2 to, double duration) {
  auto from = std::make_shared<Vec2>();
  return WithTarget(Make(
                        duration, [from, node]() mutable { *from = node.AnchoredPosition(); },
                        [from, to, node](float e) mutable {
                          node.SetAnchoredPosition({Lerp(from->x, to.x, e), Lerp(from->y, to.y, e)});
                        }),
                    node);
}

Tween Tween::MoveWorld(const Node& node, Vec3 to, double duration) {
  auto from = std::make_shared<Vec3>();
  return WithTarget(Make(
                        duration, [from, node]() mutable { *from = node.WorldPosition(); },
                        [from, to, node](float e) mutable {
                          node.SetWorldPosition({Lerp(from->x, to.x, e), Lerp(from->y, to.y, e), Lerp(from->z, to.z, e)});
                        }),
                    node);
}

Tween Tween::Typing(const Node& textNode, const std::string& to, double duration) {
  auto from = std::make_shared<QString>();
  QString target = QString::fromStdString(to);
  // Length last shown; -1 matches no length, so the first step after begin writes the text.
  auto last = std::make_shared<int>(-1);
  return WithTarget(Make(
                        duration,
                        [from, textNode, last]() mutable {
                          *from = QString::fromStdString(TextElement::Of(textNode).Text());
                          *last = -1;
                        },
                        [from, target, textNode, last](float e) mutable {
                          // Counts UTF-16 units, and new text overwrites the old from the left:
                          // "abcd" over "xyz" at e = 0.5 gives n = 2 and shows "abz". The clamp
                          // below is needed because an overshooting ease can give a count below 0
                          // or past the end.
                          int n = static_cast<int>(std::round(e * target.size()));
                          n = std::clamp(n, 0, static_cast<int>(target.size()));
                          // A pair shows whole: stop before its high half.
                          if (n > 0 && n < target.size() && target[n - 1].isHighSurrogate()) --n;
                          if (n == *last) return;
                          *last = n;
                          QString shown = target.left(n);
                          if (from->size() > n) {
                            int k = n;
                            // When the cut falls inside a pair of the old text, the low half left
                            // over is dropped, since half a pair is not a valid character.
                            if (k < from->size() && (*from)[k].isLowSurrogate()) ++k;
                            shown += from->mid(k);
                          }
                          TextElement::Of(textNode).SetText(shown.toStdString());
                        }),
                    textNode);
}

int Tween::KillAll(const Node& node, bool complete) {
  int n = 0;
  // A copy, because callbacks run by Kill may add tweens and move the live vector's storage. Owned
  // tweens are passed over: one inside a sequence is stopped through its sequence.
  auto running = Running();
  for (auto& s : running)
    if (s && !s->killed && !s->owned && s->hasTarget && s->target == node) {
      Tween(s).Kill(complete);
      ++n;
    }
  return n;
}

int Tween::ActiveCount() {
  int n = 0;
  for (auto& s : Running())
    if (s && !s->killed && !s->complete && !s->owned) ++n;
  return n;
}

void Tween::Reset() {
  auto running = std::move(Running());
  Running().clear();
  for (auto& s : running)
    if (s) s->killed = true;
}

void Tween::StepAll(double deltaTime, double unscaledDeltaTime) {
  auto& running = Running();
  if (running.empty()) return;
  // Tweens made during this step start in the next one.
  size_t n = running.size();
  // The second bound matters when a callback calls Reset and empties the list in mid-loop. The
  // pointer is copied below because a callback that makes a tween may reallocate the vector.
  for (size_t i = 0; i < n && i < running.size(); ++i) {
    StatePtr s = running[i];
    if (!s || s->killed || s->complete || s->owned || s->paused) continue;
    if (TargetGone(*s)) {
      Finish(*s, false);
      continue;
    }
    Goto(s, s->elapsed + (s->ignoreTimeScale ? unscaledDeltaTime : deltaTime), true);
  }
  // Owned entries leave the list here but live on in their sequence; paused ones stay.
  std::erase_if(running, [](const StatePtr& s) { return !s || s->killed || s->owned || (s->complete && !s->owned); });
}

// ---------------------------------------------------------------- sequences

Sequence Sequence::Make() {
  // Must be filled before the next step: an empty sequence has duration 0 and would complete at
  // once.
  auto s = std::make_shared<State>();
  s->kind = State::Kind::Sequence;
  s->ease = Ease::Linear;
  Register(s);
  return Sequence(std::move(s));
}

namespace {
void Adopt(Tween::State& seq, const StatePtr& child, double at) {
  child->owned = true;  // the sequence runs it now
  seq.children.push_back({at, child});
  // Measured now, so set the child's delay and loops before adding it; a later change does not
  // count until another child is added.
  seq.duration = SequenceDuration(seq);
}
}  // namespace

// Starts where the sequence currently ends: after a first tween of 1 s, one of 2 s gets at = 1 and
// the duration becomes 3.
Sequence& Sequence::Append(const Tween& t) {
  if (!s_ || !t.state()) return *this;
  double at = s_->duration;
  s_->lastAt = at;
  Adopt(*s_, t.state(), at);
  return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
  if (!s_) return *this;
  auto gap = std::make_shared<State>();
  gap->duration = std::max(0.0, seconds);
  double at = s_->duration;
  s_->lastAt = at;
  Adopt(*s_, gap, at);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  if (!s_) return *this;
  auto cb = std::make_shared<State>();
  cb->kind = State::Kind::Callback;
  cb->callback = std::move(fn);
  // Leaves lastAt alone, so a Join after a callback still starts together with the tween or
  // interval appended before it.
  Adopt(*s_, cb, s_->duration);
  return *this;
}

Sequence& Sequence::Join(const Tween& t) {
  if (!s_ || !t.state()) return *this;
  Adopt(*s_, t.state(), s_->lastAt);
  return *this;
}

Sequence& Sequence::Insert(double at, const Tween& t) {
  if (!s_ || !t.state()) return *this;
  Adopt(*s_, t.state(), std::max(0.0, at));
  return *this;
}

}  // namespace platform::ui
