/*
 * Joins the question input, the send button and the message list to one exchange with the server.
 * InitChat makes the server manager, the message store and the list, and must run before the
 * methods that use them. A question goes from OnChat, OnContinueChatFun or AskAgain into SendChat,
 * which starts the exchange and returns without waiting for it. While the answer runs, the item
 * that types it calls StartFun, GetDataFun, TypingFun, the Reason methods and CompleteFun to lock,
 * switch and release the controls. The store's isAnswer blocks a second question, m_OffersStop
 * decides what the send button does, and currentAnswerType goes with the continue panel.
 */
#include "screens/ChatScreen.h"

#include "chat/DetectLineWrap.h"
#include "screens/ChatItem.h"
#include "screens/InputFiledTools.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"

namespace ZarnGame::UI {

// Chat items can hold this manager through a shared pointer too, so it may outlive the screen; the
// plain listener pointer set in InitChat is taken back here.
ChatScreen::~ChatScreen() {
  if (chatServerMsgMgr) chatServerMsgMgr->SetListener(nullptr);
}

void ChatScreen::InitChat(QuestionPostionEnum mode, const platform::ui::Node& inputBg, const char* name) {
  mListView = platform::ui::ListView::Of(m_ChatScrollView_RectTransform);
  chatServerMsgMgr = std::make_shared<::ChatServerMsgMgr>(mode);
  chatServerMsgMgr->SetListener(this);
  mChatMsgDataMgr = std::make_shared<::ChatMsgDataMgr>(mode, m_ChatScrollView_ScrollRect);
  mChatMsgDataMgr->Init(mode == QuestionPostionEnum::chat);
  mChatMsgDataMgr->SetListView(mListView);

  // The callbacks below capture this handle instead of the screen and test what Get() returns, so
  // one that fires after the screen is gone does nothing.
  auto self = SelfHandle<ChatScreen>();
  if (mListView) {
    mListView.InitListView(mChatMsgDataMgr->TotalItemCount(),
                           [self](platform::ui::ListView& list, int index) -> platform::ui::ListItem {
                             ChatScreen* v = self.Get();
                             return v ? v->OnGetItemByIndex(list, index) : platform::ui::ListItem();
                           });
    mListView.SetItemSpacing(24);
    mListView.SetPadding(24, 24);
    // Older saved pairs come in a page at a time as the user scrolls up to them.
    m_ChatScrollView_ScrollRect.AddValueChanged([self](platform::ui::Vec2) {
      if (ChatScreen* v = self.Get(); v && v->mChatMsgDataMgr)
        v->mChatMsgDataMgr->ShowOlderPairsNearTop(v->m_ChatScrollView_ScrollRect.ScrollY());
    });
    OnListReady();
  } else {
    Log::E("{0}: no chat list at bg/Middle/ChatScrollView", name);
  }

  auto bind = [self](const platform::ui::Button& b, void (ChatScreen::*fn)()) {
    ExtendUtil::ButtonAction(b, [self, fn] {
      if (ChatScreen* v = self.Get()) (v->*fn)();
    });
  };
  bind(m_SendBtn_Button, &ChatScreen::OnChat);
  m_SendText = platform::ui::TextElement::Of(m_SendBtn_Button.node().Find("SendText"));
  bind(m_newChatBtn_Button, &ChatScreen::NewChatFun);
  bind(m_continueBtn_Button, &ChatScreen::OnContinueChatFun);

  InputFiledTools::SetInputFiledMaxLimit(m_msgInput_InputField, platform::ui::InputLineType::MultiLineNewline,
                                         InputFiledTools::Max_CharacterLimit);
  InputFiledTools::AddInputNameClickEvent(m_msgInput_InputField, [self](const platform::ui::PointerEvent& e) {
    if (ChatScreen* v = self.Get()) v->InputClickFun(e);
  });
  // Return does what the send button does; Shift+Return breaks the line.
  if (m_msgInput_InputField) m_msgInput_InputField.SetOnSubmit([self] {
    // Goes through the button's own click, so Return also stops an answer while the button offers
    // that.
    if (ChatScreen* v = self.Get()) v->m_SendBtn_Button.InvokeClick();
  });
  if (platform::GameObject* field = m_msgInput_InputField ? m_msgInput_InputField.node().Object() : nullptr) {
    auto* lineWrap = field->GetComponent<DetectLineWrap>();
    if (!lineWrap) lineWrap = field->AddComponent<DetectLineWrap>();
    lineWrap->inputField = m_msgInput_InputField;
    lineWrap->bgRect = inputBg;
    lineWrap->sendBtn = m_SendBtn_Button;
  } else {
    Log::E("{0}: no question input", name);
  }
  m_continueBg_Object.SetActive(false);
}

// A true result has also shown the wait tip, so call this in reply to a user's action;
// AwaitsAnswer is the silent test.
bool ChatScreen::Busy() {
  if (mChatMsgDataMgr && mChatMsgDataMgr->isAnswer) {
    UIManager::Inst()->ShowTip(kWaitTip, 2.5f);
    return true;
  }
  return false;
}

void ChatScreen::EndContinueOffer() {
  m_continueBg_Object.SetActive(false);
  if (mChatMsgDataMgr && mChatMsgDataMgr->currentAnswerType == AnswerReasonEnum::Length)
    mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
}

void ChatScreen::StopTyping() {
  mChatMsgDataMgr->StopAllItemPrintTask();
  m_Typing->StopAllDots();
  OfferStop(false);
}

// The flag is what OnChat acts on and the text is what the user sees, so both change here
// together.
void ChatScreen::OfferStop(bool on) {
  m_OffersStop = on;
  if (m_SendText) m_SendText.SetText(on ? kStopText : kSendText);
}

void ChatScreen::TypingFun() { OfferStop(true); }

void ChatScreen::StopAnswer() {
  OfferStop(false);
  // Marks the message as stopped and leaves the typing task alone. Person id 0 is the assistant's
  // side; a finished answer or a user's message at the end is left unmarked.
  if (!mChatMsgDataMgr) return;
  // The answer typing is the newest message of the list.
  if (auto last = mChatMsgDataMgr->LastMsg(); last && last->mPersonId == 0 && !last->complete) last->mUserStopped = true;
}

// OnChat empties the input before it sends, so without this the user would have to type a failed
// question again.
void ChatScreen::OnUnsent(const std::string& question) {
  // What the user typed meanwhile stays.
  if (m_msgInput_InputField && m_msgInput_InputField.Text().empty()) m_msgInput_InputField.SetText(question);
}

void ChatScreen::OnChat() {
  // Tested before Busy: during an answer Busy would show the wait tip and return, and the tap
  // could not stop anything.
  if (m_OffersStop) {
    StopAnswer();
    return;
  }
  // Whatever comes of this tap, the offer to continue is over.
  EndContinueOffer();
  if (Busy()) return;
  // White space alone counts as a question.
  const std::string text = m_msgInput_InputField.Text();
  if (text.empty()) {
    UIManager::Inst()->ShowTip(kEmptyTip, 2.5f);
    return;
  }
  InputFiledTools::ClearInputFiledContent(m_msgInput_InputField);
  SendChat(text);
}

void ChatScreen::SendChat(const std::string& msg) {
  // The id is made with the first question and kept, so later questions join the same conversation
  // until StartConversation replaces it.
  if (m_Conversation.chatId.empty()) m_Conversation.chatId = ::ChatServerMsgMgr::NewChatID();
  auto self = SelfHandle<ChatScreen>();
  platform::Spawn(chatServerMsgMgr->Chat(
      msg, chatServerMsgMgr->PreAnswerOf(m_Conversation), nullptr, mChatMsgDataMgr,
      [self](ZarnGame::HttpCallBackArgs* args) {
        if (ChatScreen* v = self.Get()) v->ErrorCallBack(args);
      },
      BackAction()));
}

void ChatScreen::InputClickFun(const std::any& /*data*/) {
  if (mChatMsgDataMgr && mChatMsgDataMgr->isAnswer) UIManager::Inst()->ShowTip(kWaitTip, 2.5f);
}

void ChatScreen::OnContinueChatFun() {
  EndContinueOffer();
  // EndContinueOffer resets Length alone; this clears any other ending as well, such as Stop.
  mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
  SendChat(kContinueText);
}

void ChatScreen::AskAgain(const std::string& question) {
  EndContinueOffer();
  // Busy comes first, so its tip shows even for an empty question, which is otherwise dropped
  // silently.
  if (Busy() || question.empty()) return;
  SendChat(question);
}

void ChatScreen::EditQuestion(const std::string& question) {
  if (Busy() || !m_msgInput_InputField) return;
  m_msgInput_InputField.SetText(question);
  UIManager::Inst()->ShowTip(kEditTip, 2.5f);
}

void ChatScreen::NewChatFun() {
  mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
  EndContinueOffer();
}

// Returns an empty item when the store is not there, the index is out of range or the message is
// null.
platform::ui::ListItem ChatScreen::OnGetItemByIndex(platform::ui::ListView& listView, int index) {
  if (!mChatMsgDataMgr || index < 0 || index >= mChatMsgDataMgr->TotalItemCount()) return {};
  ::ChatMsgDataMgr::ChatMsgPtr msg = mChatMsgDataMgr->GetChatMsgByIndex(index);
  if (!msg) return {};
  const std::vector<std::string> names = listView.TemplateNames();
  platform::ui::ListItem item;
  // With two templates the assistant takes names[0] and the user names[1]; with one, the user's
  // side falls back to kRightTemplate.
  if (msg->mPersonId != 0)
    item = listView.NewListViewItem(names.size() > 1 ? names[1] : kRightTemplate);
  else
    item = listView.NewListViewItem(names.empty() ? kLeftTemplate : names[0]);
  if (!item) return {};
  if (m_MarksItemsAsChat) msg->mViewTypeEnum = ViewTypeEnum::Chat;
  return ChatItem::Attach(listView, item, msg, index, *this);
}

// Scrolling and input stay locked until CompleteFun, so an exchange that starts here has to end
// there, however it went.
void ChatScreen::StartFun() {
  m_ChatScrollView_ScrollRect.SetVertical(false);
  InputFiledTools::SetInputFiledEnable(m_msgInput_InputField, false);
}

void ChatScreen::GetDataFun() {
  m_ChatScrollView_ScrollRect.SetVertical(false);
  // The last index is the newest message: with 6 items it moves to item 5.
  if (mListView) mListView.MovePanelToItemIndex(mChatMsgDataMgr->TotalItemCount() - 1);
}

void ChatScreen::ReasonLengthFun() {
  m_continueBg_Object.SetActive(true);
  mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::Length;
}

void ChatScreen::ReasonStopFun() {
  // A later answer (a card's, say) ended normally: an offer still shown no longer applies.
  m_continueBg_Object.SetActive(false);
  mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::Stop;
}

// Undoes TypingFun and StartFun: the button sends again, and the input and the scrolling are
// released.
void ChatScreen::CompleteFun() {
  OfferStop(false);
  InputFiledTools::SetInputFiledEnable(m_msgInput_InputField, true);
  m_ChatScrollView_ScrollRect.SetVertical(true);
}

}  // namespace ZarnGame::UI
