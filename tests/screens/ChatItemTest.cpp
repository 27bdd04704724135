// The message items of the main chat on the virtual clock: typing pace, characters
// outside the BMP, bubble widths, taps while an answer is typed, and answers that fail.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/LifeCycle.h"
#include "startup/Managers.h"
#include "startup/ViewBindings.h"
#include "chat/AnswerTexts.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "screens/ChatAIMainView.h"
#include "screens/ChatItem.h"
#include "support/Utf16.h"
#include "tests/support/BusListen.h"
#include "tests/ui/UiTest.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

using ZarnGame::UI::ChatAIMainView;
using ZarnGame::UI::ChatAIMainViewExtend;

namespace {

class ChatItemTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZarnGame::Managers::MakeChat();
    ZarnGame::UI::InitUI();
    ASSERT_TRUE(UIManager::Inst()->ShowView(ChatAIMainViewExtend::PATH));
    view = UIManager::Inst()->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
    ASSERT_NE(view, nullptr);
    Frames(2);
  }
  // Appends a message the way a saved history shows it (no typing task) and binds the list.
  ChatMsgDataMgr::ChatMsgPtr Add(int person, const std::string& text) {
    auto msg = std::make_shared<ChatMsg>();
    msg->mPersonId = person;
    msg->mSrtMsg = text;
    msg->isGetServerMsg = true;
    msg->localPreAnswer->answer = text;
    auto& store = *view->ChatMsgDataMgr();
    store.mChatMsgList.push_back(msg);
    view->mListView.SetListItemCount(store.TotalItemCount() + 1, false);
    view->mListView.RefreshAllShownItem();
    Frames(1);
    return msg;
  }
  ChatItem* ItemAt(int index) {
    platform::ui::ListItem item = view->mListView.GetShownItemByItemIndex(index);
    if (!item) return nullptr;
    return item.node().Object()->GetComponent<ChatItem>();
  }

  ChatAIMainView* view = nullptr;
};

TEST_F(ChatItemTest, AnAnswerTypesAtTheExchangeSpeed) {
  auto msg = Add(0, "占位");
  const int index = view->ChatMsgDataMgr()->TotalItemCount() - 1;
  ChatItem* item = ItemAt(index);
  ASSERT_NE(item, nullptr);
  view->chatServerMsgMgr->m_Show_Font_Speed = 0.05f;
  msg->localPreAnswer->answer = "一二三四五六七八九十";
  msg->mSrtMsg.clear();
  bool done = false;
  auto typing = [](platform::Handle<ChatItem> it, platform::ui::ListView list, ChatMsgDataMgr::ChatMsgPtr m, int i,
                   bool* flag) -> platform::Task<> {
    std::string typed;
    std::string answer = m->localPreAnswer->answer;
    co_await ChatItemExtend::OneByOneShowFont(std::move(it), std::move(list), std::move(m), i, nullptr,
                                              std::move(typed), std::move(answer));
    *flag = true;
  };
  platform::Spawn(typing(item->SelfHandle<ChatItem>(), view->mListView, msg, index, &done));
  // The first character shows at once, one more every 0.05 s.
  EXPECT_EQ(msg->mSrtMsg, "一");
  Seconds(0.22);
  EXPECT_EQ(msg->mSrtMsg, "一二三四五");
  EXPECT_FALSE(done);
  Seconds(0.26);
  EXPECT_EQ(msg->mSrtMsg, "一二三四五六七八九十");
  EXPECT_FALSE(done);
  Seconds(0.1);
  EXPECT_TRUE(done);
  EXPECT_EQ(item->mMsgText.Text(), "一二三四五六七八九十");
}

TEST_F(ChatItemTest, AnEmojiIsTypedByItsUnitsAndShownWhole) {
  auto msg = Add(0, "占位");
  const int index = view->ChatMsgDataMgr()->TotalItemCount() - 1;
  ChatItem* item = ItemAt(index);
  ASSERT_NE(item, nullptr);
  view->chatServerMsgMgr->m_Show_Font_Speed = 0.1f;
  const std::string answer = "好\xF0\x9F\x98\x80了";  // 好😀了: four UTF-16 units
  msg->localPreAnswer->answer = answer;
  bool done = false;
  auto typing = [](platform::Handle<ChatItem> it, platform::ui::ListView list, ChatMsgDataMgr::ChatMsgPtr m, int i,
                   bool* flag) -> platform::Task<> {
    std::string typed;
    std::string answer = m->localPreAnswer->answer;
    co_await ChatItemExtend::OneByOneShowFont(std::move(it), std::move(list), std::move(m), i, nullptr,
                                              std::move(typed), std::move(answer));
    *flag = true;
  };
  platform::Spawn(typing(item->SelfHandle<ChatItem>(), view->mListView, msg, index, &done));
  struct Step {
    double after;
    const char* stored;
  } steps[] = {{0.0, "好"}, {0.15, "好"}, {0.1, "好\xF0\x9F\x98\x80"}, {0.1, "好\xF0\x9F\x98\x80了"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.stored);
    if (s.after > 0) Seconds(s.after);
    EXPECT_EQ(msg->mSrtMsg, s.stored);
  }
  Seconds(0.15);
  EXPECT_TRUE(done);
  EXPECT_EQ(msg->mSrtMsg, answer);
  EXPECT_EQ(item->mMsgText.Text(), answer);
}

TEST_F(ChatItemTest, UserBubblesFollowTheirText) {
  Add(1, "你好");
  // Long enough to need more than one line, which puts this bubble at the full text width.
  Add(1, std::string(60, 'x') + "这是一条很长很长的消息，它一定会折成好几行显示在气泡里面。");
  const int count = view->ChatMsgDataMgr()->TotalItemCount();
  // Both items are looked up after the second Add, because each Add refreshes the shown rows.
  ChatItem* shortItem = ItemAt(count - 2);
  ChatItem* longItem = ItemAt(count - 1);
  ASSERT_NE(shortItem, nullptr);
  ASSERT_NE(longItem, nullptr);
  // The widest a message text may get: the row's width less 260.
  const float full = shortItem->mBtnWidth - 260;
  ASSERT_GT(full, 0);
  struct Case {
    const char* name;
    ChatItem* item;
    bool fullWidth;
  } cases[] = {{"short", shortItem, false}, {"long", longItem, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float textW = c.item->mMsgText.node().Size().x;
    if (c.fullWidth) {
      EXPECT_FLOAT_EQ(textW, full);
      EXPECT_GT(c.item->mMsgText.LineCount(), 1);
    } else {
      EXPECT_LT(textW, full / 2);
      // A short text is as wide as its content needs, within one unit.
      EXPECT_NEAR(textW, c.item->mMsgText.PreferredWidth(), 1.0);
    }
    // The bubble adds 20 on each side of the text, so a text 100 wide gives a bubble 140 wide. The
    // height follows the same rule.
    EXPECT_FLOAT_EQ(c.item->mItemBg.node().Size().x, textW + 40);
    EXPECT_FLOAT_EQ(c.item->mItemBg.node().Size().y, c.item->mMsgText.node().Size().y + 40);
    // The user's text sits inside its bubble, 20 from the top and the right edge.
    const platform::ui::Node text = c.item->mMsgText.node(), bg = c.item->mItemBg.node();
    EXPECT_NEAR(bg.SceneX() + bg.Size().x - (text.SceneX() + textW), 20, 0.5);
    EXPECT_NEAR(text.SceneY() - bg.SceneY(), 20, 0.5);
  }
}

TEST_F(ChatItemTest, TappingAnAnswerWhileAnotherIsTypedDoesNothing) {
  Add(1, "问题");
  Add(0, "回答");
  const int index = view->ChatMsgDataMgr()->TotalItemCount() - 1;
  ChatItem* item = ItemAt(index);
  ASSERT_NE(item, nullptr);
  ASSERT_FALSE(item->mIsExpand);
  // The height before any tap is the baseline for both halves: unchanged after the refused tap,
  // larger after the accepted one.
  const float collapsed = view->mListView.ItemHeight(index);

  // Setting the flag by hand stands for an answer being typed elsewhere, without running a task.
  view->ChatMsgDataMgr()->isAnswer = true;
  item->OnExpandBtnClicked(item->Root(), {});
  EXPECT_FALSE(item->mIsExpand);
  EXPECT_FALSE(item->mExpandOpen.ActiveSelf());
  EXPECT_FLOAT_EQ(view->mListView.ItemHeight(index), collapsed);

  view->ChatMsgDataMgr()->isAnswer = false;
  item->OnExpandBtnClicked(item->Root(), {});
  EXPECT_TRUE(item->mIsExpand);
  // The expanded state is kept on the message as well as on the item.
  EXPECT_TRUE(view->ChatMsgDataMgr()->GetChatMsgByIndex(index)->mIsExpand);
  EXPECT_TRUE(item->mExpandOpen.ActiveSelf());
  EXPECT_FALSE(item->mExpandClose.ActiveSelf());
  EXPECT_GT(view->mListView.ItemHeight(index), collapsed);
}

}  // namespace

namespace {

TEST_F(ChatItemTest, AnAnswerThatNeverComesShowsTheFailureTextAfter61Seconds) {
  auto msg = Add(0, "");
  msg->isGetServerMsg = false;
  msg->localData = false;
  const int index = view->ChatMsgDataMgr()->TotalItemCount() - 1;
  ChatItem* item = ItemAt(index);
  ASSERT_NE(item, nullptr);
  // The exchange's watchdog runs while the item waits; no answer ever arrives.
  platform::Spawn(view->chatServerMsgMgr->CheckOutTime());
  platform::Spawn(ChatItemExtend::SetChatMessage(item->SelfHandle<ChatItem>(), view->mListView, msg, index));
  Seconds(60.5);
  EXPECT_TRUE(view->ChatMsgDataMgr()->isAnswer) << "the screen stays locked while the answer may still come";
  EXPECT_NE(msg->mSrtMsg, AnswerTexts::TimeOut);
  Seconds(1);
  ASSERT_TRUE(view->chatServerMsgMgr->Result());
  EXPECT_EQ(view->chatServerMsgMgr->Result()->kind, ExchangeOutcome::Kind::TimedOut);
  EXPECT_EQ(msg->mSrtMsg, AnswerTexts::TimeOut);
  EXPECT_EQ(item->mMsgText.Text(), AnswerTexts::TimeOut);
  EXPECT_FALSE(view->ChatMsgDataMgr()->isAnswer) << "and unlocks with the failure text";
}

}  // namespace

namespace {

TEST_F(ChatItemTest, AServerFailureEndsTheDotsAtOnceAndUnlocksTheScreen) {
  auto msg = Add(0, "");
  msg->isGetServerMsg = false;
  msg->localData = false;
  const int index = view->ChatMsgDataMgr()->TotalItemCount() - 1;
  ChatItem* item = ItemAt(index);
  ASSERT_NE(item, nullptr);
  platform::Spawn(view->chatServerMsgMgr->CheckOutTime());
  platform::Spawn(ChatItemExtend::SetChatMessage(item->SelfHandle<ChatItem>(), view->mListView, msg, index));
  Seconds(2);
  ASSERT_TRUE(view->ChatMsgDataMgr()->isAnswer);
  EXPECT_FALSE(view->m_msgInput_InputField.Interactable()) << "locked while the answer is awaited";

  // The exchange ends with a server failure.
  view->chatServerMsgMgr->Finish(ExchangeOutcome::Failed(ExchangeOutcome::Failure::Server));
  Frames(2);
  EXPECT_EQ(msg->mSrtMsg, AnswerTexts::ServerFailure);
  EXPECT_EQ(item->mMsgText.Text(), AnswerTexts::ServerFailure);
  EXPECT_FALSE(view->Typing()->DotsRunning(msg)) << "the dots stop";
  EXPECT_FALSE(view->ChatMsgDataMgr()->isAnswer);
  EXPECT_TRUE(view->m_msgInput_InputField.Interactable());

  // Bound again later, the item shows the failure text, not a stale bubble or new dots.
  view->mListView.RefreshAllShownItem();
  Frames(1);
  EXPECT_EQ(ItemAt(index)->mMsgText.Text(), AnswerTexts::ServerFailure);
}

TEST_F(ChatItemTest, AnAnswerWithoutTextShowsTheServerFailureNotTheDevelopersNote) {
  auto msg = Add(0, "");
  msg->isGetServerMsg = false;
  msg->localData = true;  // a local answer needs no exchange
  // The answer is emptied although the message counts as local. No error flag is raised and no
  // watchdog runs, so the failure text must follow from the missing text alone.
  msg->localPreAnswer->answer.clear();
  const int index = view->ChatMsgDataMgr()->TotalItemCount() - 1;
  ChatItem* item = ItemAt(index);
  ASSERT_NE(item, nullptr);
  platform::Spawn(ChatItemExtend::SetChatMessage(item->SelfHandle<ChatItem>(), view->mListView, msg, index));
  Seconds(1.2);
  EXPECT_EQ(msg->mSrtMsg, AnswerTexts::ServerFailure);
  EXPECT_EQ(item->mMsgText.Text(), AnswerTexts::ServerFailure);
  EXPECT_FALSE(view->ChatMsgDataMgr()->isAnswer);
}

}  // namespace

namespace {

// A typing task of an opening that has been left (its messages stopped, the list rebuilt for
// the next opening) ends without a word: it neither writes its failure or its text into the
// message now at its index, nor unlocks the new opening's answer.
TEST_F(ChatItemTest, ATaskOfAnEarlierOpeningLeavesTheRebuiltListAlone) {
  struct Case {
    const char* name;
    bool typing;  // stopped while typing; else while waiting for the reply, which then times out
  } cases[] = {{"waiting", false}, {"typing", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& store = *view->ChatMsgDataMgr();
    store.mChatMsgList.clear();
    auto old = Add(0, "占位");
    const int index = store.TotalItemCount() - 1;
    ChatItem* item = ItemAt(index);
    ASSERT_NE(item, nullptr);
    if (c.typing) {
      view->chatServerMsgMgr->m_Show_Font_Speed = 0.05f;
      old->localPreAnswer->answer = "一二三四五六七八九十";
      auto typing = [](platform::Handle<ChatItem> it, platform::ui::ListView list, ChatMsgDataMgr::ChatMsgPtr m,
                       int i) -> platform::Task<> {
        std::string typed;
        std::string answer = m->localPreAnswer->answer;
        co_await ChatItemExtend::OneByOneShowFont(std::move(it), std::move(list), std::move(m), i, nullptr,
                                                  std::move(typed), std::move(answer));
      };
      platform::Spawn(typing(item->SelfHandle<ChatItem>(), view->mListView, old, index));
      Seconds(0.12);
      ASSERT_EQ(old->mSrtMsg, "一二三");
    } else {
      old->isGetServerMsg = false;
      old->localData = false;
      platform::Spawn(view->chatServerMsgMgr->CheckOutTime());
      platform::Spawn(ChatItemExtend::SetChatMessage(item->SelfHandle<ChatItem>(), view->mListView, old, index));
      Seconds(2);
    }
    // Left: the screen stops its messages; the next opening rebuilds the list and answers.
    store.StopAllItemPrintTask();
    store.mChatMsgList.clear();
    auto fresh = std::make_shared<ChatMsg>();
    fresh->mPersonId = 0;
    fresh->mSrtMsg = "新的开场白";
    fresh->isGetServerMsg = true;
    store.mChatMsgList.push_back(fresh);
    store.isAnswer = true;
    Seconds(62);
    EXPECT_EQ(fresh->mSrtMsg, "新的开场白");
    EXPECT_EQ(store.GetChatMsgByIndex(0)->mSrtMsg, "新的开场白");
    EXPECT_TRUE(store.isAnswer) << "the new opening's answer is not unlocked by the old task";
    EXPECT_NE(old->mSrtMsg, "一二三四五六七八九十") << "the old typing stopped";
    store.isAnswer = false;
  }
}

// Copy takes the Markdown source, share the text a reader sees.
TEST_F(ChatItemTest, AnAnswerShowsMarkdownCopiesItsSourceAndSharesPlainText) {
  const std::string answer = "**要点**：\n\n1. 第一步\n2. 第二步\n\n```python\nprint(1)\n```";
  Add(0, answer);
  ChatItem* item = ItemAt(view->ChatMsgDataMgr()->TotalItemCount() - 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->mMsgText.Format(), platform::ui::TextFormat::Markdown);
  EXPECT_EQ(item->mMsgText.Text(), answer);
  std::string shared;
  ZarnTest::Listen<ZarnGame::ShareRequested>([&](const ZarnGame::ShareRequested& request) { shared = request.text; });
  item->chatItemExtend->ShareMsg();
  EXPECT_EQ(shared, "要点：\n第一步\n第二步\nprint(1)");
  // The user's own words are not read as Markdown.
  Add(1, "**不是粗体**");
  EXPECT_EQ(ItemAt(view->ChatMsgDataMgr()->TotalItemCount() - 1)->mMsgText.Format(), platform::ui::TextFormat::Tagged);
}

}  // namespace

namespace {

// Types the answer as the item does and reports when the task ends.
platform::Task<> TypeAnswer(platform::Handle<ChatItem> item, platform::ui::ListView list, ChatMsgDataMgr::ChatMsgPtr msg,
                            int index, std::string answer, bool* done) {
  std::string typed;
  co_await ChatItemExtend::OneByOneShowFont(std::move(item), std::move(list), std::move(msg), index, nullptr,
                                            std::move(typed), std::move(answer));
  *done = true;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// An answer that types within 20 s keeps its pace to the last unit, right up to an answer
// that takes the whole 20 s.
TEST_F(ChatItemTest, AnAnswerThatFitsIn20SecondsTypesOneUnitAStep) {
  struct Case {
    const char* name;
    size_t chars;
    float speed;
  } cases[] = {{"short", 30, 0.1f}, {"20 s exactly", 200, 0.1f}, {"fast tier", 400, 0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto msg = Add(0, "占位");
    const int index = view->ChatMsgDataMgr()->TotalItemCount() - 1;
    ChatItem* item = ItemAt(index);
    ASSERT_NE(item, nullptr);
    view->chatServerMsgMgr->m_Show_Font_Speed = c.speed;
    const std::string answer = Repeat("字", c.chars);
    bool done = false;
    platform::Spawn(TypeAnswer(item->SelfHandle<ChatItem>(), view->mListView, msg, index, answer, &done));
    size_t shown = ZarnGame::Utf16::CountUnits(msg->mSrtMsg);
    EXPECT_EQ(shown, 1u) << "the first character at once";
    size_t frames = 0;
    bool oneAStep = true;
    while (!done && frames < 60 * 30) {
      Frames(1);
      ++frames;
      const size_t now = ZarnGame::Utf16::CountUnits(msg->mSrtMsg);
      oneAStep = oneAStep && now - shown <= 1;
      shown = now;
    }
    EXPECT_TRUE(oneAStep) << "one character a step";
    EXPECT_GE(frames / 60.0, c.speed * c.chars - 0.05) << "at the configured pace";
    EXPECT_EQ(msg->mSrtMsg, answer);
  }
}

// A 200,000-character answer is typed in no more than 20 s and the chat unlocks, where one
// unit a step would lock it for hours.
TEST_F(ChatItemTest, ALongAnswerIsShownWithin20SecondsAndUnlocksTheChat) {
  auto msg = Add(0, "");
  msg->isGetServerMsg = false;
  msg->localData = false;
  const int index = view->ChatMsgDataMgr()->TotalItemCount() - 1;
  ChatItem* item = ItemAt(index);
  ASSERT_NE(item, nullptr);
  view->chatServerMsgMgr->m_Show_Font_Speed = 0.05f;
  platform::Spawn(view->chatServerMsgMgr->CheckOutTime());
  platform::Spawn(ChatItemExtend::SetChatMessage(item->SelfHandle<ChatItem>(), view->mListView, msg, index));
  Frames(2);
  const std::string answer = Repeat("长回答的一段文字。Paragraph\n\n", 200000 / 20);
  ASSERT_EQ(ZarnGame::Utf16::CountUnits(answer), 200000u);
  view->chatServerMsgMgr->Finish(ExchangeOutcome::Answered(answer, AnswerReasonEnum::Stop));
  Seconds(10);
  EXPECT_TRUE(view->ChatMsgDataMgr()->isAnswer) << "still typing half way";
  EXPECT_GT(msg->mSrtMsg.size(), answer.size() / 4);
  EXPECT_LT(msg->mSrtMsg.size(), answer.size());
  EXPECT_EQ(answer.compare(0, msg->mSrtMsg.size(), msg->mSrtMsg), 0);
  Seconds(10);
  EXPECT_EQ(msg->mSrtMsg, answer);
  EXPECT_EQ(item->mMsgText.Text(), answer);
  EXPECT_FALSE(view->ChatMsgDataMgr()->isAnswer);
  EXPECT_TRUE(view->m_msgInput_InputField.Interactable());
}

// Steps of several units never split a surrogate pair, and the frames running late only
// bring the rest forward: the text ends exactly as the answer.
TEST_F(ChatItemTest, ALongAnswerWithEmojiNeverSplitsAPairAndEndsWithTheAnswer) {
  struct Case {
    const char* name;
    float speed;
  } cases[] = {{"50 ms a unit", 0.05f}, {"faster than the frames", 0.001f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto msg = Add(0, "占位");
    const int index = view->ChatMsgDataMgr()->TotalItemCount() - 1;
    ChatItem* item = ItemAt(index);
    ASSERT_NE(item, nullptr);
    view->chatServerMsgMgr->m_Show_Font_Speed = c.speed;
    const std::string answer = Repeat(Repeat("好\xF0\x9F\x98\x80", 6) + "\n\n", 10000) + "完";  // 好😀: three units
    bool done = false;
    platform::Spawn(TypeAnswer(item->SelfHandle<ChatItem>(), view->mListView, msg, index, answer, &done));
    bool whole = true;
    for (int frame = 0; frame < 20 * 60 && !done; ++frame) {
      whole = whole && ZarnGame::Utf16::IsValid(msg->mSrtMsg) &&
              answer.compare(0, msg->mSrtMsg.size(), msg->mSrtMsg) == 0;
      Frames(1);
    }
    EXPECT_TRUE(whole) << "every step shows whole characters of the answer";
    EXPECT_TRUE(done) << "within 20 s";
    EXPECT_EQ(msg->mSrtMsg, answer);
    EXPECT_EQ(item->mMsgText.Text(), answer);
  }
}

}  // namespace
