// The creation and expert tabs on the virtual clock, without a server: the grid's rows,
// the creation checks, what each showing of the creation screen resets, the result panel,
// the expert chat's opener and per-expert history, and its back button.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/DataManager.h"
#include "app/Global.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/DetectLineWrap.h"
#include "chat/QuestionAllData.h"
#include "net/UserData.h"
#include "platform/core/Files.h"
#include "platform/core/PrefsStore.h"
#include "screens/ChatAIMainMidView.h"
#include "screens/ChatAIMainRightView.h"
#include "screens/ChatAISecondView.h"
#include "screens/ChatAIThirdView.h"
#include "startup/Managers.h"
#include "startup/ViewBindings.h"
#include "tests/ui/UiTest.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

using namespace ZarnGame::UI;
namespace fs = std::filesystem;

namespace {

class TabsTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dataDir = fs::temp_directory_path() / ("zarn-tabs-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    platform::SetPersistentDataPath(dataDir.string());
    ZarnGame::Managers::MakeChat();
    InitUI();
  }
  void TearDown() override {
    UiTest::TearDown();
    platform::PrefsStore::Default().Close();
    fs::remove_all(dataDir);
  }

  static CreaterData Template(int id, const std::string& title, int sort) {
    CreaterData t;
    t.id = id;
    t.title = title;
    t.sort = sort;
    t.description = title + "的说明";
    t.example_title = title + "主题";
    t.example_content = "例如：" + title;
    // The role is derived from the id but differs from it, so a mix-up of the two shows: template
    // 307 has role 17.
    t.chat_role_id = id - 290;
    t.token_limit = 800;
    return t;
  }
  static ProItemData Expert(int id, const std::string& title) {
    ProItemData e;
    e.id = id;
    e.title = title;
    e.description = title + "的说明";
    e.question = "请问" + title + "一个问题";
    e.answer = "你好，我是" + title + "。";
    // Expert 201 has role 2, 202 has role 3.
    e.chat_role_id = id - 199;
    return e;
  }
  template <class V>
  V* Open(const std::string& path, const std::any& data = {}) {
    UIManager::Inst()->ShowView(path, data);
    // Long enough for the view to finish opening, and short enough that an expert's opener is
    // still being answered afterwards, which later tests rely on.
    Seconds(0.5);
    return UIManager::Inst()->GetViewInstance<V>(path);
  }
  static bool Shown(const std::string& path) { return UIManager::Inst()->IsShow(path); }

  fs::path dataDir;
};

TEST_F(TabsTest, SevenTemplatesMakeThreeRowsTheLastWithOneTile) {
  for (int i = 0; i < 7; ++i) GlobalRecords::gameConfig.cCreaterConfig.push_back(Template(301 + i, "模板" + std::to_string(i), 7 - i));
  auto* grid = Open<ChatAIMainMidView>(ChatAIMainMidViewExtend::PATH);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->mListItemTotalCount, 7);
  ASSERT_EQ(grid->mListView.ItemCount(), 3);
  for (int row = 0; row < 3; ++row) {
    platform::ui::ListItem item = grid->mListView.GetShownItemByItemIndex(row);
    ASSERT_TRUE(item) << "row " << row;
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("row " + std::to_string(row) + " tile " + std::to_string(k));
      const platform::ui::Node tile = item.node().Find("GridItem" + std::to_string(k));
      const bool filled = row * 3 + k < 7;
      EXPECT_EQ(tile.ActiveSelf(), filled);
      if (filled) {
        EXPECT_EQ(platform::ui::TextElement::Of(tile.Find("mNameText")).Text(), "模板" + std::to_string(row * 3 + k));
      }
    }
  }
  // The tile is the button: it opens the creation screen for its template.
  platform::ui::Button::Of(grid->mListView.GetShownItemByItemIndex(2).node().Find("GridItem0")).InvokeClick();
  Seconds(0.5);
  auto* creation = UIManager::Inst()->GetViewInstance<ChatAISecondView>(ChatAISecondViewExtend::PATH);
  ASSERT_NE(creation, nullptr);
  EXPECT_TRUE(Shown(ChatAISecondViewExtend::PATH));
  EXPECT_FALSE(Shown(ChatAIMainMidViewExtend::PATH));
  EXPECT_EQ(creation->m_Title_Text.Text(), "模板6");
  EXPECT_EQ(creation->ShownConversation().modelId, "307");
  EXPECT_EQ(creation->ShownConversation().roleId, "17");

  struct Case {
    int templates, rows;
  } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}};
  for (const Case& c : cases) EXPECT_EQ(ChatAIMainMidView::RowCount(c.templates), c.rows) << c.templates;
}

TEST_F(TabsTest, TheCreationChecksTipInTheirOrder) {
  GridDataSourceMgr::ItemData item;
  item.example_title = "故事主题";
  item.token_limit = 800;
  struct Case {
    const char* count;
    const char* content;
    std::string tip;
  } cases[] = {
      {"", "", "请输入字数"},            // the count first
      {"", "一只猫", "请输入字数"},
      {"9", "", "请输入故事主题"},       // the description before the count's size
      {"10", "", "请输入故事主题"},
      {"9", "一只猫", "字数长度应该大于10"},
      {"0", "一只猫", "字数长度应该大于10"},
      {"-20", "一只猫", "字数长度应该大于10"},
      {"800", "一只猫", "字数长度过长"},  // token_limit itself is too many
      {"999999999", "一只猫", "字数长度过长"},
      {"10", "一只猫", ""},
      {"799", "一只猫", ""},
      {"10", " ", "请输入故事主题"},     // white space alone is no description
      {"10", "\u3000\n", "请输入故事主题"},
      {"10", " 一只猫 ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.count) + " / " + c.content);
    EXPECT_EQ(ChatAISecondView::CheckInput(c.count, c.content, item), c.tip);
  }
}

TEST_F(TabsTest, EveryShowingOfTheCreationScreenStartsAfresh) {
  auto item = std::make_shared<GridDataSourceMgr::ItemData>();
  item->id = 302;
  item->title = "工作周报";
  item->example_title = "本周工作内容";
  item->example_content = "例如：完成了登录页改版";
  item->chat_role_id = 11;
  item->token_limit = 800;
  auto* view = Open<ChatAISecondView>(ChatAISecondViewExtend::PATH, item);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_contentTitle_Text.Text(), "本周工作内容");
  EXPECT_EQ(view->m_contentInput_InputField.Placeholder(), "例如：完成了登录页改版");
  EXPECT_EQ(view->m_NumInput_InputField.Placeholder(), "请输入字数 (<800)");
  EXPECT_FALSE(view->m_Content_Object.ActiveSelf()) << "no result yet";
  EXPECT_TRUE(view->m_generatorBtn_Object.ActiveSelf());
  // The word count takes digits only.
  view->m_NumInput_InputField.SetText("1a2");
  EXPECT_EQ(view->m_NumInput_InputField.Text(), "12");
  const std::string firstId = view->ShownConversation().chatId;
  EXPECT_EQ(firstId.size(), 6u);

  view->m_NumInput_InputField.SetText("100");
  view->m_contentInput_InputField.SetText("完成了登录页改版");
  AnswerData answer;
  answer.success = 1;
  answer.answer = "本周完成了登录页改版。";
  view->OnOutcome(ExchangeOutcome::Answered(answer.answer, AnswerReasonEnum::Stop));
  Frames(2);
  EXPECT_TRUE(view->m_Content_Object.ActiveSelf());
  EXPECT_FALSE(view->m_generatorBtn_Object.ActiveSelf());
  EXPECT_EQ(view->m_generatorContent_Text.Text(), "本周完成了登录页改版。");
  // The back key goes to the grid; the screen's key action goes with it.
  ASSERT_TRUE(Global::firstendAction);
  Global::firstendAction();
  Seconds(0.5);
  EXPECT_TRUE(Shown(ChatAIMainMidViewExtend::PATH));
  EXPECT_FALSE(Global::firstendAction);

  view = Open<ChatAISecondView>(ChatAISecondViewExtend::PATH, item);
  EXPECT_EQ(view->m_NumInput_InputField.Text(), "");
  EXPECT_EQ(view->m_contentInput_InputField.Text(), "");
  EXPECT_EQ(view->m_generatorContent_Text.Text(), "");
  EXPECT_FALSE(view->m_Content_Object.ActiveSelf());
  EXPECT_TRUE(view->m_generatorBtn_Object.ActiveSelf());
  EXPECT_NE(view->ShownConversation().chatId, firstId) << "a new conversation";
}

TEST_F(TabsTest, ALongResultScrollsToItsWholeHeight) {
  auto item = std::make_shared<GridDataSourceMgr::ItemData>();
  item->title = "演讲稿";
  item->token_limit = 1500;
  auto* view = Open<ChatAISecondView>(ChatAISecondViewExtend::PATH, item);
  ASSERT_NE(view, nullptr);
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "第" + std::to_string(i) + "段：青春与梦想，是我们每个人心中最亮的光。\n";
  AnswerData answer;
  answer.success = 1;
  answer.answer = text;
  view->OnOutcome(ExchangeOutcome::Answered(answer.answer, AnswerReasonEnum::Stop));
  Frames(2);
  platform::ui::ScrollArea scroll = platform::ui::ScrollArea::Of(view->m_Content_RectTransform.Parent());
  ASSERT_TRUE(scroll);
  const float textHeight = view->m_generatorContent_Text.node().Size().y;
  EXPECT_GT(textHeight, 3 * scroll.ViewportHeight());
  EXPECT_FLOAT_EQ(scroll.ContentHeight(), view->m_generatorContent_Text.PreferredHeight());
  EXPECT_NEAR(scroll.ContentHeight(), textHeight, 1.0);
  EXPECT_FLOAT_EQ(scroll.ScrollY(), 0) << "a new result starts at its top";
  scroll.ScrollToBottom();
  EXPECT_FLOAT_EQ(scroll.ScrollY(), scroll.ContentHeight() - scroll.ViewportHeight());
}

TEST_F(TabsTest, AnExpertsOpenerShowsOnTheFirstVisitOnlyAndItsHistoryIsItsOwn) {
  // The first two share one model key: their titles differ only in white space.
  ChatMsgDataMgr::mPro_ChatMianMsgList = {Expert(201, "心理咨询师"), Expert(202, "心理 咨询师"), Expert(203, "健身教练")};
  auto* list = Open<ChatAIMainRightView>(ChatAIMainRightViewExtend::PATH);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->mListView.ItemCount(), 3);
  auto tapRow = [&](int row) {
    platform::ui::ListItem item = list->mListView.GetShownItemByItemIndex(row);
    ASSERT_TRUE(item);
    platform::ui::Button::Of(item.node()).InvokeClick();
    Seconds(0.5);
  };
  auto texts = [](const ChatMsgDataMgr& store) {
    std::vector<std::string> out;
    for (const auto& m : store.mChatMsgList) out.push_back(m->mSrtMsg);
    return out;
  };
  using V = std::vector<std::string>;

  tapRow(0);
  auto* chat = UIManager::Inst()->GetViewInstance<ChatAIThirdView>(ChatAIThirdViewExtend::PATH);
  ASSERT_NE(chat, nullptr);
  const ChatMsgDataMgr& store = *chat->ChatMsgDataMgr();
  EXPECT_EQ(chat->m_titleTex_Text.Text(), "心理咨询师");
  EXPECT_EQ(store.mCurrentProModel, "心理咨询师");
  EXPECT_EQ(chat->ShownConversation().modelId, "201");
  EXPECT_EQ(chat->ShownConversation().roleId, "2");
  const std::string firstId = chat->ShownConversation().chatId;
  // The opener: the question, and its answer after the dots of a local answer.
  ASSERT_EQ(store.TotalItemCount(), 2);
  EXPECT_TRUE(store.isAnswer);
  Seconds(1.2);
  EXPECT_EQ(texts(store), (V{"请问心理咨询师一个问题", "你好，我是心理咨询师。"}));
  EXPECT_FALSE(store.isAnswer);
  EXPECT_EQ(ZarnGame::DataManager::Inst()->GetIntValue("心理咨询师_SHOW", 0), 1);
  ASSERT_EQ(QuestionAllData::Inst()->GetProChatQuestion("心理咨询师").size(), 1u);
  EXPECT_EQ(ZarnGame::DataManager::Inst()->GetStringValue(QuestionAllData::Pro_Data_KEY, ""),
            QuestionAllData::WriteProPairs(QuestionAllData::Inst()->GetProChatQuestion()));

  // Again: the saved pair at once, no second opener, a new conversation.
  chat->Back();
  Seconds(0.5);
  EXPECT_TRUE(Shown(ChatAIMainRightViewExtend::PATH));
  EXPECT_EQ(store.mCurrentProModel, "") << "left: late replies are dropped";
  tapRow(0);
  EXPECT_FALSE(store.isAnswer);
  EXPECT_EQ(texts(store), (V{"请问心理咨询师一个问题", "你好，我是心理咨询师。"}));
  EXPECT_NE(chat->ShownConversation().chatId, firstId);

  // The same title with a space: the same flag and the same history.
  chat->Back();
  Seconds(0.5);
  tapRow(1);
  EXPECT_EQ(chat->m_titleTex_Text.Text(), "心理 咨询师");
  EXPECT_EQ(chat->ShownConversation().modelId, "202");
  EXPECT_EQ(texts(store), (V{"请问心理咨询师一个问题", "你好，我是心理咨询师。"}));

  // Another expert: its own opener and nothing of the first.
  chat->Back();
  Seconds(0.5);
  tapRow(2);
  Seconds(1.2);
  EXPECT_EQ(texts(store), (V{"请问健身教练一个问题", "你好，我是健身教练。"}));
  EXPECT_EQ(QuestionAllData::Inst()->GetProChatQuestion("心理咨询师").size(), 1u);
  EXPECT_EQ(QuestionAllData::Inst()->GetProChatQuestion("健身教练").size(), 1u);
}

TEST_F(TabsTest, TheExpertChatHoldsTheUserWhileAnAnswerOrItsContinuationIsPending) {
  ChatMsgDataMgr::mPro_ChatMianMsgList = {Expert(201, "心理咨询师")};
  Open<ChatAIMainRightView>(ChatAIMainRightViewExtend::PATH);
  auto* chat = Open<ChatAIThirdView>(ChatAIThirdViewExtend::PATH, ChatMsgDataMgr::mPro_ChatMianMsgList[0]);
  ASSERT_NE(chat, nullptr);
  // While the opener is answered: the waiting tip, for the button and the key alike.
  ASSERT_TRUE(chat->ChatMsgDataMgr()->isAnswer);
  chat->Back();
  EXPECT_TRUE(UIManager::Inst()->IsTipShowing(ChatAIThirdView::kWaitTip));
  ASSERT_TRUE(Global::firstendAction);
  Global::firstendAction();
  Seconds(0.5);
  EXPECT_TRUE(Shown(ChatAIThirdViewExtend::PATH));
  Seconds(3);

  // An answer cut for length: the continue panel, and nothing leaves until it is answered.
  chat->ReasonLengthFun();
  EXPECT_TRUE(chat->m_continueBg_Object.ActiveSelf());
  chat->Back();
  Global::firstendAction();
  Seconds(0.5);
  EXPECT_TRUE(Shown(ChatAIThirdViewExtend::PATH));
  EXPECT_FALSE(UIManager::Inst()->IsTipShowing(ChatAIThirdView::kWaitTip));
  chat->NewChatFun();
  EXPECT_FALSE(chat->m_continueBg_Object.ActiveSelf());
  // The question input's limits: 200 characters, a tip when they are reached.
  chat->m_msgInput_InputField.SetText(std::string(199, 'a'));
  EXPECT_FALSE(UIManager::Inst()->IsTipShowing(DetectLineWrap::kTipText));
  chat->m_msgInput_InputField.SetText(std::string(250, 'a'));
  EXPECT_EQ(chat->m_msgInput_InputField.Text(), std::string(200, 'a'));
  EXPECT_TRUE(UIManager::Inst()->IsTipShowing(DetectLineWrap::kTipText));
  chat->Back();
  Seconds(0.5);
  EXPECT_TRUE(Shown(ChatAIMainRightViewExtend::PATH));
  EXPECT_FALSE(Global::firstendAction) << "the list has no back action of its own";
}

}  // namespace
