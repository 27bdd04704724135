// The creation and expert screens against the sandbox, as a user drives them: what each
// question sends (word count as the token limit, the expert's role and model, the
// expert's own last pair as context), what comes back on screen, copy and share, how a
// failed generation ends, and leaving an expert while its answer types.
#include <gtest/gtest.h>

#include <limits>

#include "app/DataManager.h"
#include "app/Global.h"
#include "chat/AnswerTexts.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/QuestionAllData.h"
#include "platform/native/DesktopNativeLayer.h"
#include "platform/ui/Clipboard.h"
#include "screens/BaseView.h"
#include "screens/ChatAIMainMidView.h"
#include "screens/ChatAIMainRightView.h"
#include "screens/ChatAISecondView.h"
#include "screens/ChatAIThirdView.h"
#include "screens/ChatAITool.h"
#include "support/ExtendUtil.h"
#include "support/StringExtends.h"
#include "tests/screens/TabsFixture.h"
#include "tests/support/BusListen.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace tabs_test {
namespace {

using namespace ZarnGame::UI;
using ordered_json = nlohmann::ordered_json;
// A release time for client->hold that the virtual clock never reaches: a request held until then
// gets no response.
constexpr double kForever = std::numeric_limits<double>::infinity();

// Works the screens through their own fields and buttons, so a request is checked together with
// the path that leads to it. The openers return null when a view or row is missing, and record a
// failed expectation when a view does not open in time.
class TabsServer : public TabsFixture {
 protected:
  // The tile of template i of the grid (three to a row), tapped.
  ChatAISecondView* OpenTemplate(int i) {
    UIManager::Inst()->ShowView(ChatAIMainMidViewExtend::PATH);
    EXPECT_TRUE(RunUntilShown(ChatAIMainMidViewExtend::PATH));
    auto* grid = UIManager::Inst()->GetViewInstance<ChatAIMainMidView>(ChatAIMainMidViewExtend::PATH);
    if (!grid) return nullptr;
    // Three tiles to a row: template 4 is row 4 / 3 = 1 and tile 4 % 3 = 1, so GridItem1 of the
    // second row.
    platform::ui::ListItem row = grid->mListView.GetShownItemByItemIndex(i / 3);
    if (!row) return nullptr;
    platform::ui::Button::Of(row.node().Find("GridItem" + std::to_string(i % 3))).InvokeClick();
    EXPECT_TRUE(RunUntilShown(ChatAISecondViewExtend::PATH));
    return UIManager::Inst()->GetViewInstance<ChatAISecondView>(ChatAISecondViewExtend::PATH);
  }
  // Expert i of the list, tapped, with its first message shown.
  ChatAIThirdView* OpenExpert(int i) {
    UIManager::Inst()->ShowView(ChatAIMainRightViewExtend::PATH);
    EXPECT_TRUE(RunUntilShown(ChatAIMainRightViewExtend::PATH));
    auto* list = UIManager::Inst()->GetViewInstance<ChatAIMainRightView>(ChatAIMainRightViewExtend::PATH);
    if (!list) return nullptr;
    platform::ui::ListItem row = list->mListView.GetShownItemByItemIndex(i);
    if (!row) return nullptr;
    platform::ui::Button::Of(row.node()).InvokeClick();
    EXPECT_TRUE(RunUntilShown(ChatAIThirdViewExtend::PATH));
    auto* chat = UIManager::Inst()->GetViewInstance<ChatAIThirdView>(ChatAIThirdViewExtend::PATH);
    // The opening message has to be finished first, because the chat takes no question while
    // isAnswer is set.
    EXPECT_TRUE(chat && RunUntil([chat] { return !chat->ChatMsgDataMgr()->isAnswer; }));
    return chat;
  }
  // Either sign is enough: the waiting overlay is the open view of its layer, or the generate
  // button is hidden. The button also stays hidden under a finished text, so false means the
  // screen is ready for a new try.
  bool Generating(ChatAISecondView* view) const {
    return UIManager::Inst()->OpenPathOf(UIManager::Inst()->GetLayer(AwaitViewExtend::PATH)) ==
               AwaitViewExtend::PATH ||
           !view->m_generatorBtn_Object.ActiveSelf();
  }
  // Asks a question and runs until its answer has been typed.
  bool Ask(ChatAIThirdView* chat, const std::string& question) {
    const auto& store = *chat->ChatMsgDataMgr();
    // Counted before the click, since a send adds two messages, the question and its answer: 2
    // becomes 4. Without the count the wait could end at once, as the previous answer is already
    // complete and isAnswer still false.
    const int count = store.TotalItemCount();
    chat->m_msgInput_InputField.SetText(question);
    chat->m_SendBtn_Button.InvokeClick();
    return RunUntil([&] { return store.TotalItemCount() == count + 2 && !store.isAnswer && store.LastMsg()->complete; },
                    120);
  }
  std::string Answer(size_t i) const {
    // The screens show and store the text after ReplaceStr_Enter, so the raw record gets the same
    // treatment before it is compared. An answer that was not recorded gives an empty string.
    return i < answers.size() ? ZarnGame::StringExtends::ReplaceStr_Enter(answers[i]["answer"].get<std::string>())
                              : std::string();
  }
  static std::vector<std::string> Texts(const ChatMsgDataMgr& store) {
    std::vector<std::string> out;
    for (const auto& m : store.mChatMsgList) out.push_back(m->mSrtMsg);
    return out;
  }
};

TEST_F(TabsServer, ACreationSendsItsWordCountAsTheTokenLimitAndShowsTheWholeText) {
  Start();
  RecordAnswers();
  std::vector<std::string> shared;
  // The share button is observed through the ShareRequested event it raises; further down exactly
  // one is expected, with the whole text.
  ZarnTest::Listen<ZarnGame::ShareRequested>(
      [&](const ZarnGame::ShareRequested& request) { shared.push_back(request.text); });
  ChatAISecondView* view = OpenTemplate(1);  // 工作周报: role 11, model 302, limit 800
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->m_Title_Text.Text(), "工作周报");

  // A failed check sends nothing.
  view->m_NumInput_InputField.SetText("10");
  // Only the number is filled in, so the check stops at the missing content. The 10 stays in its
  // field and goes out with the second press.
  view->m_generatorBtn_Button.InvokeClick();
  RunFor(0.2);
  EXPECT_TRUE(TipShowing("请输入本周工作内容"));
  EXPECT_TRUE(client->sent.empty());
  EXPECT_FALSE(Generating(view));

  view->m_contentInput_InputField.SetText("完成了登录页改版，修复了三个缺陷");
  view->m_generatorBtn_Button.InvokeClick();
  // Read right after the click with no time run, so the overlay has to come up within the click
  // itself.
  EXPECT_EQ(views, std::vector<std::string>{AwaitViewExtend::PATH}) << "the waiting overlay covers the screen";
  // Waits for both, the text shown and the overlay closed, so that the checks below see the
  // settled screen.
  ASSERT_TRUE(RunUntil([&] { return view->m_Content_Object.ActiveSelf() && !UIManager::Inst()->IsShow(AwaitViewExtend::PATH); }));

  const ordered_json pre = BodySent(kPreAnswer, 0);
  EXPECT_EQ(pre["qa_postion"], "content");
  // The number the user typed, not the template's 800.
  EXPECT_EQ(ExtendUtil::ToInt(pre["token_limit"]), 10);
  EXPECT_EQ(pre["role_id"], "11");
  EXPECT_EQ(pre["id"], "302");
  EXPECT_EQ(pre["chatId"], view->ShownConversation().chatId);
  EXPECT_EQ(BodySent(kAnswer, 0)["question"], Context({{"user", "完成了登录页改版，修复了三个缺陷"}}))
      << "no context, no history";
  ASSERT_EQ(answers.size(), 1u);
  const std::string text = Answer(0);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(view->m_generatorContent_Text.Text(), text);
  EXPECT_FALSE(view->m_generatorBtn_Object.ActiveSelf());
  // A creation is kept in neither history, the main chat's nor the experts'.
  EXPECT_TRUE(QuestionAllData::Inst()->GetChatQuestion().empty());
  EXPECT_TRUE(QuestionAllData::Inst()->GetProChatQuestion().empty());

  view->m_CopyBtn_Button.InvokeClick();
  EXPECT_EQ(platform::ui::Clipboard::Text(), text) << "the desktop's clipboard holds the answer";
  EXPECT_TRUE(TipShowing(ChatAITool::kCopiedTip));
  view->m_ShareBtn_Button.InvokeClick();
  EXPECT_EQ(shared, std::vector<std::string>{text});

  // The same template again: a new conversation.
  const std::string firstId = view->ShownConversation().chatId;
  view->m_ExitBtn_Button.InvokeClick();
  ASSERT_TRUE(RunUntilShown(ChatAIMainMidViewExtend::PATH));
  view = OpenTemplate(1);
  EXPECT_NE(view->ShownConversation().chatId, firstId);
  EXPECT_EQ(view->m_generatorContent_Text.Text(), "");
}

// All cases run on one open screen, one after another, so each also shows that the failure before
// it left the screen usable.
TEST_F(TabsServer, AFailedCreationSaysWhyAndLeavesTheInputsToTryAgain) {
  Start();
  ChatAISecondView* view = OpenTemplate(0);
  ASSERT_NE(view, nullptr);
  // Fails the answer inside its data, while the last case below refuses a step earlier, in the
  // envelope of the pre-answer request. The two end in different tips: a fixed text here, the
  // server's own message there.
  auto success0 = EditData(kAnswer, [](ordered_json& data) { data["success"] = 0; });
  struct Case {
    const char* name;
    const char* content;
    std::function<void()> arrange;
    // Seconds on the virtual clock between which the tip has to come. The timeout case allows 60
    // to 62, so giving up early fails as much as waiting on; the others have to fail within 5.
    double notBefore, within;
    std::string tip;
  } cases[] = {
      {"no answer in 61 s", "我的家乡的春天",
       [this] {
         // Holds back the answer request alone. For the rest nullopt means no delay, so moderation
         // and the pre-answer pass and the wait is for the answer itself.
         client->hold = [](const platform::net::HttpRequest& r) -> std::optional<double> {
           if (r.url.find(kAnswer) != std::string::npos) return kForever;
           return std::nullopt;
         };
       },
       60, 62, AnswerTexts::TimeOut},
      {"the server fails the answer", "我的家乡的夏天", [this, success0] { client->rewrite = success0; }, 0, 5,
       AnswerTexts::ServerFailure},
      {"the moderation verdict", "关于赌博的作文", [] {}, 0, 5, AnswerTexts::Sensitive},
      // The request engine tells the server's reason; the screen adds nothing over it.
      {"the server refuses with its reason", "我的家乡的冬天",
       [this] {
         client->rewrite = EditEnvelope(kPreAnswer, [](ordered_json& envelope) {
           envelope["code"] = 2001;
           envelope["msg"] = "今日次数已用完";
           envelope.erase("data");
         });
       },
       0, 5, "今日次数已用完"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the hooks of the case before. The moderation case arranges nothing and would
    // otherwise run with the rewrite of the second case, failing for the wrong reason.
    client->hold = nullptr;
    client->rewrite = nullptr;
    c.arrange();
    view->m_NumInput_InputField.SetText("100");
    view->m_contentInput_InputField.SetText(c.content);
    const double start = Now();
    view->m_generatorBtn_Button.InvokeClick();
    EXPECT_TRUE(RunUntil([&] { return TipShowing(c.tip); }, c.within));
    // Leaves time for a second tip to appear, so the exact list below would catch a screen that
    // adds its own message to the engine's.
    RunFor(0.2);
    EXPECT_EQ(UIManager::Inst()->ShowingTips(), std::vector<std::string>{c.tip}) << "one tip at a time";
    EXPECT_GE(Now() - start, c.notBefore);
    EXPECT_FALSE(UIManager::Inst()->IsShow(AwaitViewExtend::PATH));
    EXPECT_TRUE(view->m_generatorBtn_Object.ActiveSelf());
    EXPECT_FALSE(view->m_Content_Object.ActiveSelf());
    EXPECT_EQ(view->m_contentInput_InputField.Text(), c.content);
    RunFor(3);  // the tip goes
  }
  // And the next one works.
  client->hold = nullptr;
  client->rewrite = nullptr;
  view->m_contentInput_InputField.SetText("我的家乡的秋天");
  view->m_generatorBtn_Button.InvokeClick();
  EXPECT_TRUE(RunUntil([&] { return view->m_Content_Object.ActiveSelf(); }));
}

// The context is the expert's last saved pair plus the new question, three entries however long
// the talk gets. The first question carries the opener; the second carries the first question with
// its answer, and the opener has dropped out.
TEST_F(TabsServer, AnExpertsQuestionsCarryItsRoleAndItsOwnLastPair) {
  Start();
  RecordAnswers();
  ChatAIThirdView* chat = OpenExpert(0);  // 心理咨询师: role 2, model 201
  ASSERT_NE(chat, nullptr);
  const ChatMsgDataMgr& store = *chat->ChatMsgDataMgr();
  const std::string opener = "最近压力很大，怎么办？";
  const std::string openerAnswer = "你好，我是你的心理咨询师。最近有什么让你感到困扰的事情吗？可以慢慢说，我会认真倾听。";
  ASSERT_EQ(Texts(store), (std::vector<std::string>{opener, openerAnswer}));

  ASSERT_TRUE(Ask(chat, "晚上总是睡不着"));
  // Index 0 is the first typed question: the opener is on screen and saved, but it was never asked
  // of the sandbox.
  const ordered_json pre = BodySent(kPreAnswer, 0);
  EXPECT_EQ(pre["qa_postion"], "pro");
  EXPECT_EQ(pre["role_id"], "2");
  EXPECT_EQ(pre["id"], "201");
  EXPECT_EQ(pre["chatId"], chat->ShownConversation().chatId);
  EXPECT_FALSE(pre.contains("token_limit"));
  EXPECT_EQ(BodySent(kAnswer, 0)["question"],
            Context({{"user", opener}, {"assistant", openerAnswer}, {"user", "晚上总是睡不着"}}))
      << "the opener is the last saved pair";
  EXPECT_EQ(store.LastMsg()->mSrtMsg, Answer(0));

  ASSERT_TRUE(Ask(chat, "白天也没有精神"));
  EXPECT_EQ(BodySent(kPreAnswer, 1)["role_id"], "2");
  EXPECT_EQ(BodySent(kAnswer, 1)["question"],
            Context({{"user", "晚上总是睡不着"}, {"assistant", Answer(0)}, {"user", "白天也没有精神"}}));

  // Another expert: its own role and model, its own opener as context.
  chat->Back();
  chat = OpenExpert(1);  // 健身教练: role 3, model 202
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(Ask(chat, "每周练几次合适"));
  // The indexes run on across experts: two questions went to the first one, so this is number 2,
  // although it is the first here.
  EXPECT_EQ(BodySent(kPreAnswer, 2)["role_id"], "3");
  EXPECT_EQ(BodySent(kPreAnswer, 2)["id"], "202");
  EXPECT_EQ(BodySent(kAnswer, 2)["question"],
            Context({{"user", "新手怎么开始健身？"},
                     {"assistant", "你好，我是你的健身教练！先告诉我你的身高、体重和训练目标，我来帮你制定训练计划。"},
                     {"user", "每周练几次合适"}}));

  // The histories, each its own, as stored.
  const auto mind = QuestionAllData::Inst()->GetProChatQuestion("心理咨询师");
  const auto fit = QuestionAllData::Inst()->GetProChatQuestion("健身教练");
  // The opener counts as a saved pair: with two questions that makes 3 here, and with one question
  // 2 for the other expert.
  ASSERT_EQ(mind.size(), 3u);
  EXPECT_EQ(mind[2]->question, "白天也没有精神");
  EXPECT_EQ(mind[2]->answer, Answer(1));
  ASSERT_EQ(fit.size(), 2u);
  EXPECT_EQ(fit[1]->answer, Answer(2));
  EXPECT_TRUE(QuestionAllData::Inst()->GetChatQuestion().empty());
  // The stored string equals the pairs in memory written out afresh, so the last answer has
  // already been saved without the app being closed.
  EXPECT_EQ(ZarnGame::DataManager::Inst()->GetStringValue(QuestionAllData::Pro_Data_KEY, ""),
            QuestionAllData::WriteProPairs(QuestionAllData::Inst()->GetProChatQuestion()));
}

TEST_F(TabsServer, LeavingAnExpertWhileItsAnswerTypesStopsTheTyping) {
  Start();
  RecordAnswers();
  ChatAIThirdView* chat = OpenExpert(0);
  ASSERT_NE(chat, nullptr);
  const ChatMsgDataMgr& store = *chat->ChatMsgDataMgr();
  chat->m_msgInput_InputField.SetText("晚上总是睡不着");
  chat->m_SendBtn_Button.InvokeClick();
  // Waits until the answer has arrived and typing has visibly begun. The size is in bytes and a
  // Chinese character takes three in UTF-8, so more than 12 means at least five of them.
  ASSERT_TRUE(RunUntil([&] { return answers.size() == 1 && store.LastMsg()->mSrtMsg.size() > 12; }, 30));
  const std::string full = Answer(0);
  // Long enough that the typing cannot be over yet; a short answer would leave nothing to stop.
  ASSERT_GT(full.size(), 100u);

  // The chat is closed under it (the tab bar refuses while the answer types; the view
  // manager does not ask).
  UIManager::Inst()->ShowView(ChatAIMainRightViewExtend::PATH);
  RunFor(0.5);
  // Keeps hold of the message itself, so that the same one is compared after the wait whatever the
  // store does with its list.
  const auto placeholder = store.LastMsg();
  const std::string typed = placeholder->mSrtMsg;
  RunFor(3);
  EXPECT_EQ(placeholder->mSrtMsg, typed) << "stopped";
  // Without this an answer that had simply finished typing would pass as stopped.
  EXPECT_LT(typed.size(), full.size());
  EXPECT_FALSE(store.isAnswer);

  // Back at the expert: the whole answer, from the saved history.
  chat = OpenExpert(0);
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(Texts(store).back(), full);
  // The opener's pair and this one: the interrupted question comes back once, with no half-typed
  // copy beside it.
  EXPECT_EQ(store.TotalItemCount(), 4);
}

// In an expert chat the timeout shows as the text of the awaited message, where a creation shows a
// tip. The input has to be usable again afterwards.
TEST_F(TabsServer, AnExpertsAnswerThatNeverComesEndsWithTheTimeOutText) {
  Start();
  ChatAIThirdView* chat = OpenExpert(2);
  ASSERT_NE(chat, nullptr);
  client->hold = [](const platform::net::HttpRequest& r) -> std::optional<double> {
    if (r.url.find(kAnswer) != std::string::npos) return kForever;
    return std::nullopt;
  };
  chat->m_msgInput_InputField.SetText("如何写简历");
  chat->m_SendBtn_Button.InvokeClick();
  const ChatMsgDataMgr& store = *chat->ChatMsgDataMgr();
  // Runs the full time a failed creation is allowed, so the engine's own timeout has passed by the
  // checks below.
  RunFor(62);
  EXPECT_EQ(store.LastMsg()->mSrtMsg, AnswerTexts::TimeOut);
  EXPECT_FALSE(store.isAnswer);
  EXPECT_TRUE(chat->m_msgInput_InputField.Interactable());
  // The question was spent: it stays in the history, unanswered, as the failure it was.
  const auto history = QuestionAllData::Inst()->GetProChatQuestion("职业规划师");
  // The opener and the failed question. The timeout text belongs to the screen only and is not
  // saved as an answer.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1]->question, "如何写简历");
  EXPECT_EQ(history[1]->answer, "");
}

TEST_F(TabsServer, LeavingIsRefusedWhileAnAnswerIsAwaitedAndTheAnswerShows) {
  Start();
  RecordAnswers();
  auto* shell = UIManager::Inst()->GetViewInstance<BaseView>(BaseViewExtend::PATH);
  ASSERT_NE(shell, nullptr);
  // Every answer comes 12 seconds after it was asked for.
  client->hold = [this](const platform::net::HttpRequest& r) -> std::optional<double> {
    // A point on the virtual clock, not a duration: an answer asked for at 5 is released at 17.
    // Three refusals follow the first half second, 0.5 + 3 × 3.1 = 9.8 seconds, so all of them
    // fall before the answer comes.
    if (r.url.find(kAnswer) != std::string::npos) return Now() + 12;
    return std::nullopt;
  };
  // Checks the tip right after the attempt, then gives a wrongly started change of view half a
  // second to show itself. The remaining 2.6 seconds clear the tip, so that the next attempt has
  // to raise its own.
  auto refused = [&](const std::string& path) {
    EXPECT_TRUE(TipShowing(BaseView::kWaitTip));
    RunFor(0.5);
    EXPECT_TRUE(UIManager::Inst()->IsShow(path));
    RunFor(2.6);  // the tip goes
  };

  // A creation: the back key, the exit button and the tabs.
  ChatAISecondView* view = OpenTemplate(0);
  ASSERT_NE(view, nullptr);
  view->m_NumInput_InputField.SetText("100");
  view->m_contentInput_InputField.SetText("我的家乡的春天");
  view->m_generatorBtn_Button.InvokeClick();
  RunFor(0.5);
  ASSERT_TRUE(view->AwaitsAnswer());
  ASSERT_TRUE(Global::firstendAction);
  Global::firstendAction();
  refused(ChatAISecondViewExtend::PATH);
  view->m_ExitBtn_Button.InvokeClick();
  refused(ChatAISecondViewExtend::PATH);
  shell->m_RightBtn_Toggle.SetIsOn(true);
  refused(ChatAISecondViewExtend::PATH);
  // The refused tab must not stay marked, or the bar would point to a screen that is not open.
  EXPECT_FALSE(shell->m_RightBtn_Toggle.IsOn());
  ASSERT_TRUE(RunUntil([&] { return view->m_Content_Object.ActiveSelf(); }, 15));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(view->m_generatorContent_Text.Text(), Answer(0));
  // The same action that was refused above now leaves, so the refusal depended on the awaited
  // answer alone.
  Global::firstendAction();
  EXPECT_TRUE(RunUntilShown(ChatAIMainMidViewExtend::PATH));

  // An expert chat: the tabs, until the answer has typed out.
  ChatAIThirdView* chat = OpenExpert(0);
  ASSERT_NE(chat, nullptr);
  const ChatMsgDataMgr& store = *chat->ChatMsgDataMgr();
  chat->m_msgInput_InputField.SetText("晚上总是睡不着");
  chat->m_SendBtn_Button.InvokeClick();
  RunFor(0.5);
  ASSERT_TRUE(chat->AwaitsAnswer());
  shell->m_MidBtn_Toggle.SetIsOn(true);
  refused(ChatAIThirdViewExtend::PATH);
  // The answer's arrival is not enough here, because the tabs stay locked while it types. The 60
  // seconds cover the 12 of the hold and the typing after it.
  ASSERT_TRUE(RunUntil([&] { return !store.isAnswer && store.LastMsg()->complete; }, 60));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(store.LastMsg()->mSrtMsg, Answer(1));
  shell->m_MidBtn_Toggle.SetIsOn(true);
  EXPECT_TRUE(RunUntilShown(ChatAIMainMidViewExtend::PATH));
}

}  // namespace
}  // namespace tabs_test
