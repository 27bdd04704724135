// The button binding, the press effect with long press, greying, and the click sound.
#include <gtest/gtest.h>

#include <QQuickItem>

#include "app/Global.h"
#include "app/LifeCycle.h"
#include "platform/qt/QtBridge.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "support/AudioManager.h"
#include "tests/ui/UiTest.h"
#include "ui/ButtonAction.h"
#include "ui/ButtonAniUtils.h"
#include "ui/ButtonGrey.h"
#include "ui/BindUtil.h"
#include "ui/UIManager.h"

using namespace platform::ui;

namespace {

// Exercises what ExtendUtil::ButtonAction attaches to a button: the click action, the click sound,
// the press scaling and the component that handles long press and greying. The set-up opens a test
// view and keeps its OK button, and the tests bind their own action to it. They then drive the
// button with window taps, emitted pointer events or a direct click, and let time pass with
// Seconds where an effect needs it. The grey mode lives in the global game configuration, so the
// grey tests set it before they bind.
class ButtonTest : public uitest::UiTest {
 protected:
  // The view is bound before it is shown. A fatal assertion here keeps the test body from running,
  // so the tests use ok without checking it again.
  void SetUp() override {
    UiTest::SetUp();
    SetUpViews();
    BindUtil::Bind<uitest::RecordingView>({"UI/MIDDLE_UI/TestViewA", 0});
    view = UIManager::Inst()->ShowView("UI/MIDDLE_UI/TestViewA");
    ok = Button::Of(view.Find("bg/OkBtn"));
    ASSERT_TRUE(ok);
    ZarnGame::AudioManager::Inst()->Init();
  }
  // The tests call this after ButtonAction has been applied to the button.
  ButtonAniUtils* Ani() { return ok.node().Object()->GetComponent<ButtonAniUtils>(); }
  Node view;
  Button ok;
};

TEST_F(ButtonTest, ActionThenSoundAndBindingTwiceRunsTwice) {
  std::vector<std::string> order;
  ExtendUtil::ButtonAction(ok, [&] { order.push_back("action"); });
  // Bound after ButtonAction, this handler probes the moment it runs: "sound" means the click
  // sound had already started by then.
  ok.AddClick([&] { order.push_back(ZarnGame::AudioManager::Inst()->IsPlaying("UI_BtnClick") ? "sound" : "silence"); });
  Window::Main().Tap(ok.node());
  EXPECT_EQ(order, (std::vector<std::string>{"action", "sound"}));
  ExtendUtil::ButtonAction(ok, [&] { order.push_back("action"); });
  order.clear();
  Window::Main().Tap(ok.node());
  // The probe adds its own entry on each tap, so the actions are counted instead of comparing the
  // whole list.
  EXPECT_EQ(std::count(order.begin(), order.end(), "action"), 2);
}

TEST_F(ButtonTest, PressScalesUnlessTurnedOff) {
  struct Case {
    bool isScale;
    float pressed;
  } cases[] = {{true, 1.1f}, {false, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isScale);
    ExtendUtil::ButtonAction(ok, [] {}, true, c.isScale);
    auto events = PointerEvents::Of(ok.node());
    QQuickItem* item = qt::ItemOf(ok.node());
    // The item's own width ignores its scale; mapping the rectangle to the scene includes it, so
    // this is the area really drawn.
    auto drawn = [item] { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const QRectF rest = drawn();
    // Entering is what starts the scaling, without a Down; 0.6 s is enough for it to settle within
    // the tolerance.
    events.Emit(PointerKind::Enter);
    Seconds(0.6);
    EXPECT_NEAR(ok.node().LocalScale().x, c.pressed, 1e-4);
    // It grows about its middle, by as much on each side, not over one neighbour.
    const QRectF grown = drawn();
    EXPECT_NEAR(grown.center().x(), rest.center().x(), 0.01);
    EXPECT_NEAR(grown.center().y(), rest.center().y(), 0.01);
    EXPECT_NEAR(grown.width(), rest.width() * c.pressed, 0.01);
    // Leaving must bring the scale back to 1, which also gives the next case a clean rest
    // rectangle.
    events.Emit(PointerKind::Exit);
    Seconds(0.6);
    EXPECT_NEAR(ok.node().LocalScale().x, 1.0f, 1e-4);
  }
  // Without the scale effect the click still plays its sound.
  ok.InvokeClick();
  EXPECT_TRUE(ZarnGame::AudioManager::Inst()->IsPlaying("UI_BtnClick"));
}

TEST_F(ButtonTest, LongPressRunsOnceAfterMoreThanASecond) {
  ExtendUtil::ButtonAction(ok, [] {}, true, false);
  ButtonAniUtils* ani = Ani();
  ani->invokeStart = true;
  int presses = 0;
  ani->AddBtnUtil_PressListener([&] { ++presses; });
  auto events = PointerEvents::Of(ok.node());
  events.Emit(PointerKind::Down);
  Seconds(0.95);
  EXPECT_EQ(presses, 0);
  // 1.05 s after the press the listener has run; at 0.95 s it had not.
  Seconds(0.1);
  EXPECT_EQ(presses, 1);
  Seconds(3);
  EXPECT_EQ(presses, 1);
  events.Emit(PointerKind::Up);
  events.Emit(PointerKind::Down);
  Seconds(0.5);
  events.Emit(PointerKind::Up);  // let go early: nothing
  // By now 1.5 s have passed since the second press, so a timer that survived the release would
  // have shown up as a second call.
  Seconds(1);
  EXPECT_EQ(presses, 1);
}

TEST_F(ButtonTest, GreyInMaterialModeCapsTheValueAndShowsSeconds) {
  Global::local_gameConfig.greyType = ZarnGame::UI::GreyType::Material;
  ExtendUtil::ButtonAction(ok, [] {});
  TextElement count = TextElement::Of(view.Find("bg/Count"));
  ZarnGame::UI::ButtonGrey* grey = Ani()->InitButtonGray(ok, count);
  ASSERT_FALSE(grey->images.empty());
  // In this mode the value shown is the input plus 0.3, capped at 1: 0.95 gives 1 and 0.2 gives
  // 0.5.
  grey->SetGreyMaterial(0.95f, 3, false);
  for (const ImageElement& img : grey->images) EXPECT_FLOAT_EQ(img.MaterialValue(), 1);
  EXPECT_EQ(count.Text(), "3秒");
  EXPECT_TRUE(count.node().ActiveSelf());
  grey->SetGreyMaterial(0.2f, 2, false);
  EXPECT_FLOAT_EQ(grey->images.front().MaterialValue(), 0.5f);
  // With the last argument true the greying ends: the value goes to 0 and the count is hidden,
  // whatever number and seconds are passed.
  grey->SetGreyMaterial(0.5f, 1, true);
  EXPECT_FLOAT_EQ(grey->images.front().MaterialValue(), 0);
  EXPECT_FALSE(count.node().ActiveSelf());
  EXPECT_EQ(Ani()->InitButtonGray(ok, count), grey);  // made once
}

TEST_F(ButtonTest, GreyInFillModeFillsTheMaskAndPulsesTheText) {
  Global::local_gameConfig.greyType = ZarnGame::UI::GreyType::ImageFilled;
  ExtendUtil::ButtonAction(ok, [] {});
  TextElement count = TextElement::Of(view.Find("bg/Count"));
  ZarnGame::UI::ButtonGrey* grey = Ani()->InitButtonGray(ok, count);
  Node maskBG = ok.node().Find("maskBG");
  ASSERT_TRUE(maskBG);
  EXPECT_FALSE(maskBG.ActiveSelf());
  ImageElement mask = ImageElement::Of(maskBG.Find("mask"));
  EXPECT_EQ(mask.GetColor().ToHex(), "#9F9F9FFF");
  EXPECT_EQ(mask.Type(), ImageType::Filled);
  EXPECT_EQ(mask.GetFillMethod(), FillMethod::Vertical);
  EXPECT_FLOAT_EQ(mask.FillAmount(), 0);
  EXPECT_TRUE(count.HasOutline());
  grey->SetGreyMaterial(0.95f, 3, false);
  EXPECT_FLOAT_EQ(mask.FillAmount(), 0.95f);  // no extra in this mode
  EXPECT_TRUE(maskBG.ActiveSelf());
  EXPECT_EQ(count.Text(), "3秒");
  // The count shrinks to 0.8 in half a second and is back at full size after about one.
  Seconds(0.5);
  EXPECT_NEAR(count.node().LocalScale().x, 0.8f, 0.01f);
  Seconds(0.55);
  EXPECT_NEAR(count.node().LocalScale().x, 1.0f, 0.01f);
}

TEST_F(ButtonTest, ClickSoundsTakeChannelsAndGiveThemBack) {
  auto* audio = ZarnGame::AudioManager::Inst();
  double length = audio->GetClip("UI_BtnClick").Length();
  // A missing or empty clip would make the waits below prove nothing.
  ASSERT_GT(length, 0.01);
  audio->Play("Null");
  audio->Play("NoSuchClip");
  EXPECT_EQ(audio->ActiveChannelCount(), 0u);
  audio->Play(ZarnGame::UIAduio::UI_BtnClick);
  Frames(1);
  audio->Play(ZarnGame::UIAduio::UI_BtnClick);
  // The first sound is still playing, so the second needs a channel of its own.
  EXPECT_EQ(audio->ActiveChannelCount(), 2u);
  // The margin covers the frame by which the second sound started later.
  Seconds(length + 0.05);
  EXPECT_EQ(audio->ActiveChannelCount(), 0u);
  EXPECT_EQ(audio->IdleChannelCount(), 2u);
  audio->Play(ZarnGame::UIAduio::UI_BtnClick);
  EXPECT_EQ(audio->IdleChannelCount(), 1u);  // a channel is reused
}

TEST_F(ButtonTest, MissingButtonIsLoggedAndNothingIsBound) {
  ZarnGame::Log::IsActive(true);
  ExtendUtil::ButtonAction(Button(), [] {});
  ExtendUtil::ButtonAction(view, "bg/Nope", [] {});
  ExtendUtil::ButtonAction(view, "bg/Title", [] {});
  // Exactly one of each message: a failed lookup by path must not also log the message for an
  // empty button.
  EXPECT_EQ(uitest::LogCount(" 按钮不存在，请检查 ********* Transform: "), 1);
  EXPECT_EQ(uitest::LogCount("当前查找物体为空，路径为：bg/Nope"), 1);
  EXPECT_EQ(uitest::LogCount("当前物体上没有button组件，物体名称：Title"), 1);
}

}  // namespace
