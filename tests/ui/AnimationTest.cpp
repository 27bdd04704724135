// View and element animations: every type, the view's show and hide animation, turning.
#include <gtest/gtest.h>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"
#include "ui/CanvasGroupExtends.h"
#include "ui/UIAnimation.h"
#include "ui/BindUtil.h"
#include "ui/UIManager.h"

using namespace platform::ui;
using AT = UIAnimation::AnimationType;

namespace {

// The sizes set the distances in the table below: the element is 300 by 400 in a parent of 1000 by
// 2000, which leaves 100 free on the left, 600 on the right, 200 above and 1400 below.
class AnimationTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    parent = uitest::MakeQml(R"(import QtQuick
import Zarn
Item { objectName: "P"; width: 1000; height: 2000
  ZImage { objectName: "E"; x: 100; y: 200; width: 300; height: 400 } })");
    element = parent.Find("E");
  }
  Node parent, element;
};

// An off-screen start lies the free space plus the element's own size away. For RightIn that is
// 600 + 300 = 900, so x starts at 100 + 900 = 1000 and ends at the resting 100. With outOfScreen
// false the distance is the element's own size alone.
TEST_F(AnimationTest, EveryTypeStartsAndEndsWhereItShould) {
  struct Case {
    AT type;
    bool outOfScreen;
    Vec2 startPos, endPos;  // anchored positions, y up; the element rests at (100, -200)
    float startScale, endScale, startAlpha, endAlpha;
  } cases[] = {
      {AT::PopIn, true, {100, -200}, {100, -200}, 0.2f, 1, 1, 1},
      {AT::FadeIn, true, {100, -200}, {100, -200}, 1, 1, 0, 1},
      {AT::FadeOut, true, {100, -200}, {100, -200}, 1, 1, 1, 0},
      {AT::PopOut, true, {100, -200}, {100, -200}, 1, 0, 1, 1},
      {AT::LeftIn, true, {-300, -200}, {100, -200}, 1, 1, 1, 1},      // own width + 100 to the left edge
      {AT::LeftIn, false, {-200, -200}, {100, -200}, 1, 1, 1, 1},     // own width only
      {AT::RightIn, true, {1000, -200}, {100, -200}, 1, 1, 1, 1},     // 300 + 600 to the right edge
      {AT::TopIn, true, {100, 400}, {100, -200}, 1, 1, 1, 1},         // 400 + 200 to the top edge
      {AT::DownIn, true, {100, -2000}, {100, -200}, 1, 1, 1, 1},      // 400 + 1400 to the bottom edge
      {AT::RightOut, true, {100, -200}, {1000, -200}, 1, 1, 1, 1},
      {AT::TopOut, false, {100, -200}, {100, 200}, 1, 1, 1, 1},
      {AT::Custom, true, {100, -200}, {100, -200}, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The cases share one element, and some leave it changed: PopOut ends at scale 0 and FadeOut
    // at alpha 0. Position, scale and alpha are therefore put back before each case.
    element.SetLocalScale({1, 1, 1});
    element.SetAnchoredPosition({100, -200});
    CanvasGroup::Of(element).SetAlpha(1);
    UIAnimation* a = element.Object()->AddComponent<UIAnimation>();
    a->PlayType = UIAnimation::AnimationPlayType::Custom;
    a->ChoseAnimationType = c.type;
    a->Scala = 0.2f;
    a->IsOutOfScreen = c.outOfScreen;
    int finished = 0;
    a->SetAnimationFinishCallBack([&] { ++finished; });
    a->PlayAnimation();
    Frames(1);
    // One frame has already run, so a moving element has left its start. The tolerances leave room
    // for that first step.
    EXPECT_NEAR(element.AnchoredPosition().x, c.startPos.x, 60);
    EXPECT_NEAR(element.AnchoredPosition().y, c.startPos.y, 60);
    EXPECT_NEAR(element.LocalScale().x, c.startScale, 0.1f);
    EXPECT_NEAR(CanvasGroup::Of(element).Alpha(), c.startAlpha, 0.1f);
    Seconds(0.6);
    // After 0.6 seconds the animation must have landed exactly on its end position, with no
    // remainder left by the last step.
    EXPECT_EQ(element.AnchoredPosition(), c.endPos);
    EXPECT_FLOAT_EQ(element.LocalScale().x, c.endScale);
    EXPECT_FLOAT_EQ(CanvasGroup::Of(element).Alpha(), c.endAlpha);
    // Custom moves nothing here and never reports a finish; the other types report it once.
    EXPECT_EQ(finished, c.type == AT::Custom ? 0 : 1);
    // The component goes before the next case adds its own, so that two animations never drive the
    // same element.
    element.Object()->DestroyComponent(a);
    Frames(1);
  }
}

// The panel is still growing 0.2 seconds after the view is shown and has its full size by 0.45.
// Hiding then runs for 0.3 seconds, and the view counts as shown until that time is over.
TEST_F(AnimationTest, ViewShowAndHideAnimationsComeFromItsTemplate) {
  SetUpViews();
  BindUtil::Bind<uitest::RecordingView>({"UI/MIDDLE_UI/AnimView", 0});
  UIManager* ui = UIManager::Inst();
  Node view = ui->ShowView("UI/MIDDLE_UI/AnimView");
  auto* v = ui->GetViewInstance<uitest::RecordingView>("UI/MIDDLE_UI/AnimView");
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->GetUIAnimationMgr()->ShowAni(), nullptr);
  EXPECT_TRUE(v->HideTweener);
  EXPECT_FALSE(v->IsUIAnimationComplete());
  Node panel = view.Find("Panel");
  Seconds(0.2);
  EXPECT_LT(panel.LocalScale().x, 1.f);
  Seconds(0.25);
  EXPECT_TRUE(v->IsUIAnimationComplete());
  EXPECT_FLOAT_EQ(panel.LocalScale().x, 1);
  ui->HideView("UI/MIDDLE_UI/AnimView");
  EXPECT_FLOAT_EQ(v->HideDailyTime(), 0.3f);
  // The view is told about the hide at once, before its animation has ended.
  EXPECT_EQ(v->hides, 1);
  EXPECT_TRUE(ui->IsShow("UI/MIDDLE_UI/AnimView"));  // open until its hide animation ends
  Seconds(0.35);
  EXPECT_FALSE(ui->IsShow("UI/MIDDLE_UI/AnimView"));
  // The spinner of the template turns by its speed on frame time.
  Node spinner = view.Find("Panel/Spinner");
  float before = spinner.LocalEulerAngles().z;
  Seconds(1.0);
  // One second at 90 degrees a second; the tolerance of 2 degrees stands for about 0.02 seconds of
  // frame slack.
  EXPECT_NEAR(spinner.LocalEulerAngles().z - before, -90, 2);  // about +z at -90 degrees a second
}

// The group refuses input at alpha 0.5 and also halfway through the fade, at 0.25 of 0.5 seconds.
// It takes input again once the alpha has reached 1, checked at 0.55 seconds.
TEST_F(AnimationTest, FadingGroupTakesInputOnlyWhenFull) {
  CanvasGroup g = CanvasGroup::Of(element);
  CanvasGroupExtends::ChangeAlpha(g, 0.5f, true);
  EXPECT_FALSE(g.Interactable());
  CanvasGroupExtends::DoFade(g, 1, 0.5f, true);
  Seconds(0.25);
  EXPECT_FALSE(g.Interactable());
  Seconds(0.3);
  EXPECT_FLOAT_EQ(g.Alpha(), 1);
  EXPECT_TRUE(g.Interactable());
  EXPECT_TRUE(g.BlocksRaycasts());
}

}  // namespace
