// The tab shell's switch check and the guide's steps.
#include <gtest/gtest.h>

#include "app/DataManager.h"
#include "app/Global.h"
#include "app/LifeCycle.h"
#include "startup/Managers.h"
#include "startup/ViewBindings.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "screens/BaseView.h"
#include "screens/ChatAIMainView.h"
#include "screens/GuideView.h"
#include "tests/ui/UiTest.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

using namespace ZarnGame::UI;

namespace {

// Builds the chat managers and the view system for each test but opens no view, because the tests
// differ in how the first one comes up: the shell shown, the shell only prepared, or the guide
// alone.
class ShellTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZarnGame::Managers::MakeChat();
    InitUI();
  }
};

TEST_F(ShellTest, TabsSwitchOnlyWhileTheMainChatIsIdle) {
  UIManager* ui = UIManager::Inst();
  ASSERT_TRUE(ui->ShowView(BaseViewExtend::PATH));
  Seconds(0.5);
  auto* shell = ui->GetViewInstance<BaseView>(BaseViewExtend::PATH);
  auto* chat = ui->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(ui->IsShow(ChatAIMainViewExtend::PATH));
  auto& store = *chat->ChatMsgDataMgr();

  // Either half of the chat's state is enough to refuse a switch. Each case sets one half and
  // leaves the other idle, so a check that read only isAnswer, or only currentAnswerType, would
  // fail one of the two.
  struct Case {
    const char* name;
    bool awaiting;
    AnswerReasonEnum reason;
  } refused[] = {{"an answer is awaited", true, AnswerReasonEnum::NONE},
                 {"a continuation is pending", false, AnswerReasonEnum::Length}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    store.isAnswer = c.awaiting;
    store.currentAnswerType = c.reason;
    shell->m_MidBtn_Toggle.SetIsOn(true);
    Frames(2);
    EXPECT_TRUE(shell->m_LeftBtn_Toggle.IsOn());
    EXPECT_FALSE(shell->m_MidBtn_Toggle.IsOn());
    EXPECT_TRUE(ui->IsTipShowing(BaseView::kWaitTip));
    EXPECT_FALSE(ui->IsShow(ChatAIMainMidViewExtend::PATH));
    EXPECT_EQ(shell->mToggleType, BaseView::ToggleType::Left);
    // The tip of this round has to be gone before the next, or the second case could pass on the
    // first one's tip. The last expectation of the test also counts on it.
    Seconds(3);
  }

  // Both halves go back to idle, since the last case left Length pending and clearing isAnswer
  // alone would keep the tabs locked.
  store.isAnswer = false;
  store.currentAnswerType = AnswerReasonEnum::Stop;
  shell->m_LeftBtn_Toggle.SetIsOn(false);  // the tab that is on stays on
  EXPECT_TRUE(shell->m_LeftBtn_Toggle.IsOn());
  shell->m_MidBtn_Toggle.SetIsOn(true);
  Seconds(0.5);
  EXPECT_FALSE(shell->m_LeftBtn_Toggle.IsOn());
  EXPECT_EQ(shell->mToggleType, BaseView::ToggleType::Mid);
  EXPECT_TRUE(ui->IsShow(ChatAIMainMidViewExtend::PATH));
  EXPECT_FALSE(ui->IsShow(ChatAIMainViewExtend::PATH));
  EXPECT_FALSE(ui->IsTipShowing(BaseView::kWaitTip));
}

TEST_F(ShellTest, APreparedShellKeepsTheMainChatClosedUntilItFirstShows) {
  UIManager* ui = UIManager::Inst();
  ASSERT_TRUE(ui->PrepareView(BaseViewExtend::PATH));
  Frames(2);
  auto* chat = ui->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
  ASSERT_NE(chat, nullptr);
  EXPECT_NE(chat->ChatMsgDataMgr(), nullptr);
  EXPECT_FALSE(ui->IsShow(BaseViewExtend::PATH));
  EXPECT_FALSE(ui->IsShow(ChatAIMainViewExtend::PATH));
  // Preparing builds both views, yet the middle layer counts neither as open.
  EXPECT_EQ(ui->OpenPathOf(ZarnGame::UI::UILayer::MIDDLE_UI), "");

  ASSERT_TRUE(ui->ShowView(BaseViewExtend::PATH));
  EXPECT_TRUE(ui->IsShow(ChatAIMainViewExtend::PATH));
  // The same pointer as before: showing the shell opens the chat that preparing built and makes no
  // second one.
  EXPECT_EQ(ui->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH), chat);
  // Showing the shell again later leaves the open tab alone.
  auto* shell = ui->GetViewInstance<BaseView>(BaseViewExtend::PATH);
  shell->m_MidBtn_Toggle.SetIsOn(true);
  Frames(2);
  ASSERT_TRUE(ui->IsShow(ChatAIMainMidViewExtend::PATH));
  // Hiding and showing again must not repeat the first show's step of opening the main chat, which
  // would throw the user out of the middle tab.
  ui->HideView(BaseViewExtend::PATH);
  ui->ShowView(BaseViewExtend::PATH);
  EXPECT_TRUE(ui->IsShow(ChatAIMainMidViewExtend::PATH));
  EXPECT_FALSE(ui->IsShow(ChatAIMainViewExtend::PATH));
}

TEST_F(ShellTest, GuideStepsAdvanceInOrderAndFinishingMarksItDone) {
  UIManager* ui = UIManager::Inst();
  ASSERT_TRUE(ui->ShowView(GuideViewExtend::PATH));
  Seconds(0.5);
  auto* guide = ui->GetViewInstance<GuideView>(GuideViewExtend::PATH);
  ASSERT_NE(guide, nullptr);
  // A script played in order on one guide, so each row starts from the step the row before left.
  // From 0, OnStep2 and OnContinue change nothing, OnStep1 leads to 1 and OnStep2 from there to 2;
  // a repeated tap stays where it is.
  struct Step {
    void (GuideView::*tap)();
    int num;
    const char* text;
  } steps[] = {
      {&GuideView::OnStep2, 0, "我是您的AI助手"},  // covered: no effect
      {&GuideView::OnContinue, 0, "我是您的AI助手"},
      {&GuideView::OnStep1, 1, "你可以向我提出任何你想问的问题"},
      {&GuideView::OnStep1, 1, "你可以向我提出任何你想问的问题"},
      {&GuideView::OnStep2, 2, "我们将从多个场景来解决您的问题"},
      {&GuideView::OnStep2, 2, "我们将从多个场景来解决您的问题"},
  };
  EXPECT_EQ(guide->m_tipTex_Text.Text(), "我是您的AI助手");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    (guide->*s.tap)();
    Frames(1);
    EXPECT_EQ(guide->num, s.num);
    EXPECT_EQ(guide->m_tipTex_Text.Text(), s.text);
  }
  // Reaching the last step does not yet count as done; the flag is still 0 until OnContinue is
  // called there.
  EXPECT_EQ(ZarnGame::DataManager::Inst()->GetIntValue(GuideView::GUIDE_KEY, 0), 0);
  // Without network the plans call is skipped: the guide is done at once.
  Global::RequestWeb = false;
  // The call that had no effect at step 0 ends the guide at step 2.
  guide->OnContinue();
  Seconds(1);
  EXPECT_EQ(ZarnGame::DataManager::Inst()->GetIntValue(GuideView::GUIDE_KEY, 0), 1);
  EXPECT_FALSE(ui->IsShow(GuideViewExtend::PATH));
}

}  // namespace
