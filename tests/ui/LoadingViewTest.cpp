// The loading bar adds up the announced amounts and closes the view when full.
#include <gtest/gtest.h>

#include "app/MessageManager.h"
#include "app/GameInit.h"
#include "startup/LoadingView.h"
#include "startup/ViewBindings.h"
#include "app/LifeCycle.h"
#include "platform/ui/Driver.h"
#include "tests/ui/UiTest.h"
#include "ui/UIManager.h"

using ZarnGame::LoadingProgressed;
using ZarnGame::Message::MessageManager;
using ZarnGame::UI::LoadingView;
using ZarnGame::UI::LoadingViewExtend;

namespace {

// These tests drive the bar only through published LoadingProgressed messages, so they cover the
// path from the message bus to the view and on to the fill of the image.
class LoadingViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // InitUI runs after the base SetUp because that is where the managers are made.
    ZarnGame::UI::InitUI();
  }
};

// Each case shows the view, publishes its amounts one by one and compares the fill with their sum
// as a share of 100, rounded to two decimals. Three times 70/3 need not be exact in floats, but 30
// plus the three still rounds to 1.
TEST_F(LoadingViewTest, AmountsFillTheBarAndCloseItWhenFull) {
  struct Case {
    const char* name;
    std::vector<float> amounts;
    float fill;
    bool closed;
  } cases[] = {
      {"30 then 35 twice", {30.f, 35.f, 35.f}, 1, true},
      {"30 and three shares of 70/3", {30.f, 70.f / 3, 70.f / 3, 70.f / 3}, 1, true},
      {"99.6 rounds up to a full bar", {99.6f}, 1, true},
      {"99.4 rounds to 0.99", {99.4f}, 0.99f, false},
      {"30 alone", {30.f}, 0.3f, false},
      {"amounts read through their text: 99.49999 is 99.5", {99.49999f}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameInit::Reset();
    UIManager* ui = UIManager::Inst();
    // GameInit::Reset does not stand in for clearing the view: the same view serves all the cases,
    // so the sum of the case before is zeroed by hand. The first case has no view yet, hence the
    // HasView check.
    if (ui->HasView(LoadingViewExtend::PATH)) ui->GetViewInstance<LoadingView>(LoadingViewExtend::PATH)->loadingNum = 0;
    ASSERT_TRUE(ui->ShowView(LoadingViewExtend::PATH));
    auto* view = ui->GetViewInstance<LoadingView>(LoadingViewExtend::PATH);
    // The fill is emptied too, so the final check cannot pass on what an earlier case left.
    view->m_loading_Image.SetFillAmount(0);
    EXPECT_FLOAT_EQ(view->m_loading_Image.FillAmount(), 0);
    for (float a : c.amounts) MessageManager::Inst()->Publish(LoadingProgressed{a});
    EXPECT_FLOAT_EQ(view->m_loading_Image.FillAmount(), c.fill);
    EXPECT_EQ(ui->IsShow(LoadingViewExtend::PATH), !c.closed);
    EXPECT_EQ(GameInit::LoadingSuccess(), c.closed);
  }
}

TEST_F(LoadingViewTest, AnEventWithoutAmountCountsZeroAndTheBarIsFoundByPath) {
  UIManager::Inst()->ShowView(LoadingViewExtend::PATH);
  MessageManager::Inst()->Publish(LoadingProgressed{});
  auto* view = UIManager::Inst()->GetViewInstance<LoadingView>(LoadingViewExtend::PATH);
  EXPECT_FLOAT_EQ(view->loadingNum, 0);
  platform::ui::Node bar = platform::ui::Driver::Resolve("UI/BASE_UI/LoadingView/bg/loadingBG/loading");
  EXPECT_EQ(bar, view->m_loading_Image.node());
}

// FillOf is static, so this needs neither fixture nor engine. 12.5 of 100 is 0.125, a tie that
// binary floats hold exactly; rounding halves to even would give 0.12 instead of 0.13.
TEST(LoadingFill, RoundsToTwoDecimalsHalvesAwayFromZero) {
  EXPECT_FLOAT_EQ(LoadingView::FillOf(99.6f), 1);
  EXPECT_FLOAT_EQ(LoadingView::FillOf(99.4f), 0.99f);
  EXPECT_FLOAT_EQ(LoadingView::FillOf(12.5f), 0.13f);
  EXPECT_FLOAT_EQ(LoadingView::FillOf(0), 0);
}

}  // namespace
