// Tweens run on the engine's frame time: exact under the virtual clock.
#include <gtest/gtest.h>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

using namespace platform::ui;

namespace {

class TweenTest : public uitest::UiTest {};

// Linear easing makes the halfway values plain: scale 1 to 2 gives 1.5, alpha 1 to 0 gives 0.5.
// The tolerance allows for where the frame falls. At 1.1 seconds the ends must be exact and no
// tween may be left running.
TEST_F(TweenTest, ScaleFadeAndMoveReachTheirEndsOnFrameTime) {
  Node n = Node::Create(Window::Main().Root(), "N", NodeKind::Image);
  n.SetSize({100, 100});
  Tween::Scale(n, 2.f, 1.0).SetEase(Ease::Linear);
  Tween::Fade(n, 0.f, 1.0).SetEase(Ease::Linear);
  Tween::MoveAnchored(n, {300, -400}, 1.0).SetEase(Ease::Linear);
  Seconds(0.5);
  EXPECT_NEAR(n.LocalScale().x, 1.5f, 0.02f);
  EXPECT_NEAR(CanvasGroup::Of(n).Alpha(), 0.5f, 0.02f);
  Seconds(0.6);
  EXPECT_EQ(n.LocalScale(), (Vec3{2, 2, 2}));
  EXPECT_FLOAT_EQ(CanvasGroup::Of(n).Alpha(), 0);
  EXPECT_EQ(n.AnchoredPosition(), (Vec2{300, -400}));
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, DelaysLoopsSequencesAndKills) {
  struct Case {
    const char* name;
    // Gets the row's own list and counter by reference, so the tween must not outlive them.
    std::function<Tween(std::vector<float>&, int&)> make;
    double at;
    // Only the last entry is compared. An empty list means that no value at all may have been
    // reported.
    std::vector<float> values;  // last value seen at `at`
    int completes;
  };
  auto recorder = [](std::vector<float>& v) { return [&v](float x) { v.push_back(x); }; };
  Case cases[] = {
      {"delay holds the start", [&](std::vector<float>& v, int& c) {
         // Looked at after 0.9 of the 1 second delay: not even the start value may have been set.
         return Tween::Float(0, 1, 1, recorder(v)).SetEase(Ease::Linear).SetDelay(1).OnComplete([&c] { ++c; });
       }, 0.9, {}, 0},
      {"restart loops", [&](std::vector<float>& v, int& c) {
         // Three rounds end at 3 seconds, and completion is reported once for all of them, not
         // once per round.
         return Tween::Float(0, 10, 1, recorder(v)).SetEase(Ease::Linear).SetLoops(3).OnComplete([&c] { ++c; });
       }, 3.5, {10}, 1},
      {"yoyo comes back", [&](std::vector<float>& v, int& c) {
         // One second out and one back, so it ends on the start value, 0.
         return Tween::Float(0, 10, 1, recorder(v)).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&c] { ++c; });
       }, 2.5, {0}, 1},
      {"sequence runs one after the other", [&](std::vector<float>& v, int& c) {
         // The parts take 0.5 + 0.5 + 0.5 = 1.5 seconds. The callback comes last and stands in for
         // OnComplete, so by 2.0 it has counted one and the last value is 6.
         Sequence s = Sequence::Make();
         s.Append(Tween::Float(0, 1, 0.5, recorder(v)).SetEase(Ease::Linear))
             .AppendInterval(0.5)
             .Append(Tween::Float(5, 6, 0.5, recorder(v)).SetEase(Ease::Linear))
             .AppendCallback([&c] { ++c; });
         return Tween(s);
       }, 2.0, {6}, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> values;
    int completes = 0;
    Tween t = c.make(values, completes);
    Seconds(c.at);
    if (c.values.empty()) EXPECT_TRUE(values.empty());
    else {
      ASSERT_FALSE(values.empty());
      EXPECT_FLOAT_EQ(values.back(), c.values.back());
    }
    EXPECT_EQ(completes, c.completes);
    // The delayed tween is still waiting here. Left alive, it would write into values and
    // completes after this round of the loop has ended them.
    t.Kill();
  }
}

// A plain Kill stops the value where it is and reports only the kill. Kill(true) first jumps to
// the end value and completes, even for a tween that loops for ever and would not get there by
// itself.
TEST_F(TweenTest, KillWithOrWithoutCompleting) {
  float value = 0;
  int completes = 0, kills = 0;
  Tween a = Tween::Float(0, 1, 2, [&](float x) { value = x; }).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Seconds(0.5);
  a.Kill();
  EXPECT_LT(value, 1);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 1);
  Tween b = Tween::Float(0, 1, 2, [&](float x) { value = x; }).SetLoops(-1).OnComplete([&] { ++completes; });
  Seconds(0.5);
  b.Kill(true);
  EXPECT_FLOAT_EQ(value, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(b.IsActive());
}

TEST_F(TweenTest, TimeScaleAndTargetsThatGo) {
  float scaled = 0, unscaled = 0;
  Tween::Float(0, 1, 1, [&](float x) { scaled = x; }).SetEase(Ease::Linear);
  Tween::Float(0, 1, 1, [&](float x) { unscaled = x; }).SetEase(Ease::Linear).SetUpdate(true);
  // Set after both tweens were made, so it must act on running ones. In 1.01 seconds the scaled
  // tween gets about 0.5, while the one with SetUpdate(true) ignores the scale and finishes.
  engine->SetTimeScale(0.5);
  Seconds(1.01);
  EXPECT_NEAR(scaled, 0.5f, 0.03f);
  EXPECT_FLOAT_EQ(unscaled, 1);
  Node gone = Node::Create(Window::Main().Root(), "Gone", NodeKind::Image);
  Tween t = Tween::Scale(gone, 3.f, 1);
  gone.Destroy();
  // At half speed this is 0.05 of a 1 second tween, so only the loss of its node can have ended
  // it.
  Seconds(0.1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, TypingTypesUnitsAndKeepsPairsWhole) {
  Node n = Node::Create(Window::Main().Root(), "T", NodeKind::Text);
  TextElement text = TextElement::Of(n);
  text.SetText("");
  Tween::Typing(n, "ab😀c", 1.0).SetEase(Ease::Linear);  // five UTF-16 units
  std::vector<std::string> seen;
  for (int i = 0; i < 70; ++i) {
    Frames(1);
    // Keeps each text once, in the order it appeared. The emoji takes two units, and at three of
    // five the text must stay "ab" rather than show half a pair.
    if (seen.empty() || seen.back() != text.Text()) seen.push_back(text.Text());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"", "a", "ab", "ab😀", "ab😀c"}));
  // Typing over a longer text replaces it from the front.
  text.SetText(".......");
  Tween::Typing(n, "OK", 1.0).SetEase(Ease::Linear);
  // 0.55 of two units is one whole unit: the "O" replaces the first of seven dots and six remain.
  Seconds(0.55);
  EXPECT_EQ(text.Text(), "O......");
}

}  // namespace
