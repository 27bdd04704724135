// The main chat's input and its way out of every state, on the virtual clock: the 200
// character tip and the growing input, Return and Shift+Return, the continue offer
// ending with the next send, and the desktop's back keys.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <algorithm>
#include <memory>
#include <string>

#include "app/Global.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/CheckChatMgr.h"
#include "chat/DetectLineWrap.h"
#include "chat/QuestionAllData.h"
#include "platform/core/Engine.h"
#include "screens/ChatAIMainView.h"
#include "startup/Managers.h"
#include "startup/ViewBindings.h"
#include "support/Utf16.h"
#include "tests/ui/UiTest.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

using ZarnGame::UI::ChatAIMainView;
using ZarnGame::UI::ChatAIMainViewExtend;

namespace {

// Finds the window that receives the synthetic key and mouse events. Top-level windows that are
// not Qt Quick windows are passed over by the cast, and the result is null when none fits.
QQuickWindow* SceneWindow() {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (auto* q = qobject_cast<QQuickWindow*>(w)) return q;
  return nullptr;
}

// Sends a press and its release, so no key stays held for the next step. sendEvent delivers before
// it returns, which lets both events live on the stack. The ASSERT leaves only this helper:
// without a window the calling test carries on.
void SendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  QQuickWindow* w = SceneWindow();
  ASSERT_NE(w, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(w, &release);
}

class ChatViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZarnGame::Managers::MakeChat();
    // No questions and no videos left (the allowance as a fresh process has it): a send goes
    // no further than the allowance check, and with the build offline (Global::RequestWeb
    // false) nothing leaves the test.
    ZarnGame::UI::InitUI();
    ASSERT_TRUE(UIManager::Inst()->ShowView(ChatAIMainViewExtend::PATH));
    view = UIManager::Inst()->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
    ASSERT_NE(view, nullptr);
    Frames(2);
    input = view->m_msgInput_InputField;
    ASSERT_TRUE(input.Valid());
  }
  ChatAIMainView* view = nullptr;
  platform::ui::InputField input;
};

// A history longer than the first page: scrolled up to the top of the list, the next older
// page arrives above, and the message that was at the top stays where it was on screen.
class ChatHistoryPagingTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZarnGame::Managers::MakeChat();
  }
};

TEST_F(ChatHistoryPagingTest, OlderMessagesArriveAboveAtTheTopWithoutMovingWhatIsShown) {
  const int page = ChatMsgDataMgr::kHistoryPage;
  const int total = 2 * page + 3;
  auto& saved = *QuestionAllData::Inst()->chat_questionQueues;
  for (int k = 0; k < total; ++k)
    saved.push_back(std::make_shared<QuestionAppend::QuestionQueue>(
        QuestionAppend::QuestionQueue{"问" + std::to_string(k), "第" + std::to_string(k) + "个回答。"}));
  ZarnGame::UI::InitUI();
  ASSERT_TRUE(UIManager::Inst()->ShowView(ChatAIMainViewExtend::PATH));
  auto* view = UIManager::Inst()->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
  ASSERT_NE(view, nullptr);
  Frames(2);
  auto store = view->ChatMsgDataMgr();
  platform::ui::ListView list = view->mListView;
  platform::ui::ScrollArea scroll = list.Scroll();
  ASSERT_EQ(store->HistoryStart(), 0) << "no preset cards";
  EXPECT_EQ(store->TotalItemCount(), 2 * page) << "the newest page only";
  EXPECT_EQ(store->GetChatMsgByIndex(0)->mSrtMsg, "问" + std::to_string(total - page));
  EXPECT_GT(scroll.ScrollY(), 0) << "opened at its end";

  const std::vector<int> counts = {4 * page, 2 * total, 2 * total};
  for (int count : counts) {
    SCOPED_TRACE(count);
    const int before = store->TotalItemCount();
    const std::string topMessage = store->GetChatMsgByIndex(0)->mSrtMsg;
    scroll.ScrollToTop();
    Frames(1);
    ASSERT_EQ(store->TotalItemCount(), count);
    const int moved = count - before;
    EXPECT_EQ(store->GetChatMsgByIndex(moved)->mSrtMsg, topMessage);
    if (moved > 0) EXPECT_NEAR(list.ItemTop(moved) - scroll.ScrollY(), list.ItemTop(0), 1.0) << "still where it was";
  }
  for (int i = 0; i < store->TotalItemCount(); i += 2)
    EXPECT_EQ(store->GetChatMsgByIndex(i)->mSrtMsg, "问" + std::to_string(i / 2)) << "each pair once, in order";
  QuestionAllData::Inst()->chat_questionQueues->clear();
}

TEST_F(ChatViewTest, AQuestionOfTwoHundredCharactersTipsAndALongOneGrowsTheInputUpwards) {
  platform::ui::Node field = input.node(), bg = view->m_msgInputBg_RectTransform;
  ASSERT_NE(field.Object()->GetComponent<DetectLineWrap>(), nullptr) << "attached to the question input";
  // One-line sizes measured before typing. The foot is top plus height, the edge that must not
  // move while the background grows.
  const float fieldH = field.Size().y, bgH = bg.Size().y, bgBottom = bg.SceneY() + bgH;

  // 250 characters typed: the field keeps 200 and the tip says why.
  std::string typed;
  for (int i = 0; i < 250; ++i) typed += "问";
  input.Focus();
  input.SetText(typed);
  // The limit counts UTF-16 units. 问 is one unit but three bytes in UTF-8, so the kept string is
  // 600 bytes long and its size() would not show the limit.
  EXPECT_EQ(ZarnGame::Utf16::CountUnits(input.Text()), 200u);
  EXPECT_TRUE(UIManager::Inst()->IsTipShowing(DetectLineWrap::kTipText));

  // The ended edit lays the question out on several lines: field and background grow,
  // the background's foot stays where it was.
  input.Deactivate();
  Frames(1);
  EXPECT_GT(field.Size().y, fieldH);
  EXPECT_GT(bg.Size().y, bgH);
  EXPECT_NEAR(bg.SceneY() + bg.Size().y, bgBottom, 0.5);
  EXPECT_GE(field.SceneY(), 0) << "the field stays inside its background";
  EXPECT_LE(field.SceneY() + field.Size().y, bg.Size().y);

  // Sending puts both back to one line.
  view->m_SendBtn_Button.InvokeClick();
  Frames(1);
  // The input is cleared although the question is refused for lack of allowance.
  EXPECT_EQ(input.Text(), "");
  EXPECT_FLOAT_EQ(field.Size().y, fieldH);
  EXPECT_FLOAT_EQ(bg.Size().y, bgH);
}

TEST_F(ChatViewTest, ReturnSendsAndShiftReturnBreaksTheLine) {
  input.Focus();
  input.SetText("第一行");
  // The key event carries a carriage return as its text, but the field must store a line feed,
  // which is what the count below looks for.
  SendKey(Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
  Frames(1);
  std::string broken = input.Text();
  ASSERT_EQ(std::count(broken.begin(), broken.end(), '\n'), 1) << broken;
  // The break is removed before comparing, so the check is that the typed text survived, wherever
  // the cursor stood.
  broken.erase(broken.find('\n'), 1);
  EXPECT_EQ(broken, "第一行") << "a line break at the cursor, nothing sent";

  SendKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  Frames(1);
  EXPECT_EQ(input.Text(), "") << "sent as the send button sends";

  // Return on an empty input sends nothing and says so.
  SendKey(Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
  Frames(1);
  EXPECT_TRUE(UIManager::Inst()->IsTipShowing(ChatAIMainView::kEmptyTip));
  EXPECT_EQ(input.Text(), "");
}

TEST_F(ChatViewTest, TheNextSendEndsTheOfferToContinueWhateverBecomesOfIt) {
  auto& store = *view->ChatMsgDataMgr();
  // Both sends fail, for different reasons, and each must still take the offer away.
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"a question refused for lack of allowance", "换个问题"},
      {"an empty send", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Raises the continue panel and the pending state together. It is called again for each case
    // because the send before it has ended the offer.
    view->ReasonLengthFun();
    ASSERT_TRUE(view->m_continueBg_Object.ActiveSelf());
    ASSERT_TRUE(store.CheckCurrentAnswerType()) << "tabs, settings and membership wait for a choice";
    input.SetText(c.text);
    view->OnChat();
    Frames(2);
    EXPECT_FALSE(view->m_continueBg_Object.ActiveSelf());
    EXPECT_FALSE(store.CheckCurrentAnswerType()) << "no pending state without its panel";
    EXPECT_FALSE(store.isAnswer);
  }
}

TEST_F(ChatViewTest, AQuestionThatGotNoVerdictComesBackIntoTheEmptyInput) {
  // The screen hears its questions that were not sent.
  auto unsent = [this](const std::string& q) { static_cast<ExchangeListener*>(view)->OnUnsent(q); };
  unsent("刚才的问题");
  EXPECT_EQ(input.Text(), "刚才的问题");
  input.SetText("新写的");
  unsent("刚才的问题");
  EXPECT_EQ(input.Text(), "新写的") << "what the user typed meanwhile stays";
}

TEST_F(ChatViewTest, EscAndTheMouseBackButtonPressTheBackKey) {
  platform::Engine& e = platform::Engine::Inst();
  Frames(1);
  ASSERT_FALSE(e.GetKeyDown(platform::Key::Back));
  SendKey(Qt::Key_Escape);
  Frames(1);
  EXPECT_TRUE(e.GetKeyDown(platform::Key::Back));
  Frames(1);
  // Besides proving that a press lasts one frame, this makes sure the mouse check below does not
  // see a leftover of Esc.
  EXPECT_FALSE(e.GetKeyDown(platform::Key::Back)) << "one press, one frame";

  QQuickWindow* w = SceneWindow();
  ASSERT_NE(w, nullptr);
  const QPointF at(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, at, at, w->mapToGlobal(at), Qt::BackButton, Qt::BackButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  // On release the list of held buttons is already empty, while the button that changed is still
  // the back button.
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, w->mapToGlobal(at), Qt::BackButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
  Frames(1);
  EXPECT_TRUE(e.GetKeyDown(platform::Key::Back));
}

}  // namespace
