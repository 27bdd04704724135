/*
 * Connects the message list and the question input to two managers: one holds the messages and the
 * answer state, the other sends questions. A question goes from OnChat through SendChat into a
 * spawned task. OnGetItemByIndex puts hooks on assistant messages, through which an answer locks
 * the input and the scrolling, keeps the list at its end and reports why it stopped. The shared
 * isAnswer and currentAnswerType decide whether a tap on send, subscribe or settings is carried
 * out.
 */
#include "screens/ChatAIMainView.h"

#include "chat/DetectLineWrap.h"
#include "chat/QuestionAllData.h"
#include "net/RequestWeb.h"
#include "screens/ChatItem.h"
#include "screens/InputFiledTools.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"
#include "ui/ButtonAniUtils.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void ChatAIMainView::InitChild() {
  // InitFun uses the nodes, buttons and input field collected here, so this call has to come
  // first.
  InitComponent();
  InitFun();
  SetCloseBtnListener(platform::ui::Button());
}

void ChatAIMainView::InitComponent() {
  auto data = [this](const char* path) { return Util()->Get(path); };
  auto button = [this](const char* path) { return Util()->ButtonAt(path); };
  auto node = [this](const char* path) { return Util()->NodeAt(path); };
  m_ChatScrollView_RectTransform = node("bg/Middle/ChatScrollView");
  m_ChatScrollView_ScrollRect = platform::ui::ScrollArea::Of(m_ChatScrollView_RectTransform);
  m_RefreshBtn_Button = button("bg/Top/RefreshBtn");
  m_SettingBtn_Button = button("bg/Top/titleBg/SettingBtn");
  m_SubsBtn_Button = button("bg/Top/titleBg/SubsBtn");
  m_newChatBtn_Button = button("bg/Middle/continueBg/newChatBtn");
  m_continueBtn_Button = button("bg/Middle/continueBg/continueBtn");
  m_continueBg_Object = node("bg/Middle/continueBg");
  m_msgInputBg_RectTransform = node("bg/Middle/msgInputBg");
  if (UiUtilData* d = data("bg/Middle/msgInputBg/msgInput")) m_msgInput_InputField = d->IField;
  m_SendBtn_Button = button("bg/Middle/msgInputBg/SendBtn");
}

void ChatAIMainView::InitFun() {
  mListView = platform::ui::ListView::Of(m_ChatScrollView_RectTransform);
  chatServerMsgMgr = std::make_shared<::ChatServerMsgMgr>(QuestionPostionEnum::chat);
  mChatMsgDataMgr = std::make_shared<::ChatMsgDataMgr>(QuestionPostionEnum::chat, m_ChatScrollView_ScrollRect);
  // The data manager is initialised and given its list before InitListView below asks it for the
  // item count.
  mChatMsgDataMgr->Init(true);
  mChatMsgDataMgr->SetListView(mListView);

  auto self = SelfHandle<ChatAIMainView>();
  if (mListView) {
    mListView.InitListView(mChatMsgDataMgr->TotalItemCount(),
                           [self](platform::ui::ListView& list, int index) -> platform::ui::ListItem {
                             ChatAIMainView* v = self.Get();
                             return v ? v->OnGetItemByIndex(list, index) : platform::ui::ListItem();
                           });
    mListView.SetItemSpacing(24);
    mListView.SetPadding(24, 24);
    // Older saved pairs come in a page at a time as the user scrolls up to them.
    m_ChatScrollView_ScrollRect.AddValueChanged([self](platform::ui::Vec2) {
      if (ChatAIMainView* v = self.Get(); v && v->mChatMsgDataMgr) v->mChatMsgDataMgr->ShowOlderPairsNearTop(v->m_ChatScrollView_ScrollRect.ScrollY());
    });
    // The chat opens at its newest pair. The list goes there while the view is set up, which
    // may be long before it opens, so opening it only checks the items already laid out.
    ShowNewest();
  } else {
    Log::E("ChatAIMainView: no chat list at bg/Middle/ChatScrollView");
  }

  // Each button calls a member function through a handle to the view, so a click that arrives
  // after the view is gone does nothing.
  auto bind = [self](const platform::ui::Button& b, void (ChatAIMainView::*fn)()) {
    ExtendUtil::ButtonAction(b, [self, fn] {
      if (ChatAIMainView* v = self.Get()) (v->*fn)();
    });
  };
  bind(m_SendBtn_Button, &ChatAIMainView::OnChat);
  bind(m_SubsBtn_Button, &ChatAIMainView::OnSubs);
  bind(m_SettingBtn_Button, &ChatAIMainView::OnSetting);
  bind(m_newChatBtn_Button, &ChatAIMainView::NewChatFun);
  bind(m_continueBtn_Button, &ChatAIMainView::OnContinueChatFun);

  InputFiledTools::SetInputFiledMaxLimit(m_msgInput_InputField, platform::ui::InputLineType::MultiLineNewline,
                                         InputFiledTools::Max_CharacterLimit);
  InputFiledTools::AddInputNameClickEvent(m_msgInput_InputField, [self](const platform::ui::PointerEvent& e) {
    if (ChatAIMainView* v = self.Get()) v->InputClickFun(e);
  });
  // Return does what the send button does; Shift+Return breaks the line.
  m_msgInput_InputField.SetOnSubmit([self] {
    if (ChatAIMainView* v = self.Get()) v->m_SendBtn_Button.InvokeClick();
  });
  if (platform::GameObject* field = m_msgInput_InputField ? m_msgInput_InputField.node().Object() : nullptr) {
    auto* lineWrap = field->GetComponent<DetectLineWrap>();
    if (!lineWrap) lineWrap = field->AddComponent<DetectLineWrap>();
    lineWrap->inputField = m_msgInput_InputField;
    lineWrap->bgRect = m_msgInputBg_RectTransform;
    lineWrap->sendBtn = m_SendBtn_Button;
  } else {
    Log::E("ChatAIMainView: no question input at bg/Middle/msgInputBg/msgInput");
  }
  chatServerMsgMgr->m_UnsentCallBack = [self](const std::string& question) {
    if (ChatAIMainView* v = self.Get()) v->RestoreQuestion(question);
  };
  m_continueBg_Object.SetActive(false);
}

void ChatAIMainView::Show(const std::any& /*data*/) {
  // ShowNewest uses the list without a check of its own, so a view without one leaves here.
  if (!mListView) return;
  mListView.RefreshAllShownItem();
  ShowNewest();
}

void ChatAIMainView::ShowNewest() {
  // The test is on the saved questions, not on the item count: with no history the list stays
  // where it is.
  if (QuestionAllData::Inst()->chat_questionQueues->empty()) return;
  // Indexes start at zero, so with 10 items the target is 9. The call after it goes on to the
  // bottom of that last item.
  mListView.MovePanelToItemIndex(mChatMsgDataMgr->TotalItemCount() - 1);
  m_ChatScrollView_ScrollRect.ScrollToBottom();
}

// Also shows the waiting tip when it returns true, so it suits checks made in answer to a tap.
// Without a data manager it returns false.
bool ChatAIMainView::Busy() {
  if (mChatMsgDataMgr && mChatMsgDataMgr->isAnswer) {
    UIManager::Inst()->ShowTip(kWaitTip, 2.5f);
    return true;
  }
  return false;
}

void ChatAIMainView::EndContinueOffer() {
  m_continueBg_Object.SetActive(false);
  // Only a pending Length is reset; a Stop from a normally ended answer is kept.
  if (mChatMsgDataMgr && mChatMsgDataMgr->currentAnswerType == AnswerReasonEnum::Length)
    mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
}

void ChatAIMainView::RestoreQuestion(const std::string& question) {
  // What the user typed meanwhile stays.
  if (m_msgInput_InputField && m_msgInput_InputField.Text().empty()) m_msgInput_InputField.SetText(question);
}

void ChatAIMainView::OnChat() {
  // Whatever comes of this tap, the offer to continue is over.
  EndContinueOffer();
  // Leaving here keeps the typed text in the field, since the field is cleared only further down.
  if (Busy()) return;
  // White space alone counts as a question.
  const std::string text = m_msgInput_InputField.Text();
  if (!text.empty()) {
    InputFiledTools::ClearInputFiledContent(m_msgInput_InputField);
    SendChat(text);
  } else {
    UIManager::Inst()->ShowTip(kEmptyTip, 2.5f);
  }
}

void ChatAIMainView::SendChat(const std::string& msg) {
  // The chat id is made with the first question and kept in a static member, so later questions
  // carry the same id.
  if (ChatServerMsgMgr::m_chat_chatID.empty()) ChatServerMsgMgr::m_chat_chatID = ChatServerMsgMgr::NewChatID();
  SerParaAppend::PreAnswerData pre;
  pre.role_id = ChatServerMsgMgr::m_chat_role_id;
  pre.question_model_id = ChatServerMsgMgr::m_chat_question_model_id;
  pre.chat_id = ChatServerMsgMgr::m_chat_chatID;
  pre.question_postion = "chat";
  pre.token_limit = 0;
  // The task runs on its own and may finish after the view has closed; its callbacks therefore
  // look the view up through a handle.
  auto self = SelfHandle<ChatAIMainView>();
  platform::Spawn(chatServerMsgMgr->Chat(
      msg, pre,
      [self] {
        if (ChatAIMainView* v = self.Get()) v->CallBackFun();
      },
      mChatMsgDataMgr,
      [self](ZarnGame::HttpCallBackArgs* args) {
        if (ChatAIMainView* v = self.Get()) v->ErrorCallBack(args);
      },
      nullptr));
}

void ChatAIMainView::InputClickFun(const std::any& /*data*/) {
  if (mChatMsgDataMgr && mChatMsgDataMgr->isAnswer) UIManager::Inst()->ShowTip(kWaitTip, 2.5f);
}

// Sends the fixed continue text as an ordinary question in the same chat. Whatever stands in the
// input field is left alone.
void ChatAIMainView::OnContinueChatFun() {
  EndContinueOffer();
  if (ChatServerMsgMgr::m_chat_chatID.empty()) ChatServerMsgMgr::m_chat_chatID = ChatServerMsgMgr::NewChatID();
  SendChat(kContinueText);
}

// Turns the offer down: the answer state becomes NONE whatever it was, and the panel is hidden.
// The chat id is not touched here.
void ChatAIMainView::NewChatFun() {
  mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
  EndContinueOffer();
}

void ChatAIMainView::OnSubs() {
  // Busy comes first, so while an answer is running the user gets the tip and
  // CheckCurrentAnswerType is not called.
  if (Busy() || mChatMsgDataMgr->CheckCurrentAnswerType()) return;
  RequestWeb::RequestSubscribeConfig(nullptr);
}

void ChatAIMainView::OnSetting() {
  if (Busy() || mChatMsgDataMgr->CheckCurrentAnswerType()) return;
  UIManager::Inst()->ShowView(SettingViewExtend::PATH);
}

void ChatAIMainView::ErrorCallBack(ZarnGame::HttpCallBackArgs* /*obj*/) {
  UIManager::Inst()->ShowTipDebug("执行异常回调", 2.5f);
}

platform::ui::ListItem ChatAIMainView::OnGetItemByIndex(platform::ui::ListView& listView, int index) {
  // The index is checked against the current count, because the number of messages changes while
  // the list lives.
  if (!mChatMsgDataMgr || index < 0 || index >= mChatMsgDataMgr->TotalItemCount()) return {};
  ::ChatMsgDataMgr::ChatMsgPtr msg = mChatMsgDataMgr->GetChatMsgByIndex(index);
  if (!msg) return {};
  const std::vector<std::string> names = listView.TemplateNames();
  platform::ui::ListItem item;
  auto self = SelfHandle<ChatAIMainView>();
  auto hook = [self](void (ChatAIMainView::*fn)()) {
    return [self, fn] {
      if (ChatAIMainView* v = self.Get()) (v->*fn)();
    };
  };
  // Person 0 is the assistant side and takes the first template; any other id is the user side and
  // takes the second. The constant names serve when the list reports too few templates.
  if (msg->mPersonId != 0) {
    item = listView.NewListViewItem(names.size() > 1 ? names[1] : kRightTemplate);
  } else {
    item = listView.NewListViewItem(names.empty() ? kLeftTemplate : names[0]);
    // The hooks are assigned on the message, not added, so building its item again replaces them
    // and an event still runs each one once.
    msg->completeFun = hook(&ChatAIMainView::CompleteFun);
    msg->startFun = hook(&ChatAIMainView::StartFun);
    msg->getDataFun = hook(&ChatAIMainView::GetDataFun);
    msg->mReasonStopFun = hook(&ChatAIMainView::ReasonStopFun);
    msg->mReasonLengthFun = hook(&ChatAIMainView::ReasonLengthFun);
  }
  if (!item) return {};
  msg->mViewTypeEnum = ViewTypeEnum::Chat;
  return ChatItem::Attach(listView, item, msg, index, mChatMsgDataMgr, chatServerMsgMgr, m_ChatScrollView_RectTransform.Size().x);
}

// Locks scrolling and typing for the length of an answer. CompleteFun is the counterpart that
// releases both, so a change to one needs the same change in the other.
void ChatAIMainView::StartFun() {
  m_ChatScrollView_ScrollRect.SetVertical(false);
  InputFiledTools::SetInputFiledEnable(m_msgInput_InputField, false);
}

void ChatAIMainView::GetDataFun() {
  m_ChatScrollView_ScrollRect.SetVertical(false);
  // Follows the growing answer by moving to the last item each time data arrives.
  if (mListView) mListView.MovePanelToItemIndex(mChatMsgDataMgr->TotalItemCount() - 1);
}

// Shows the panel and records Length together; EndContinueOffer takes both back.
void ChatAIMainView::ReasonLengthFun() {
  m_continueBg_Object.SetActive(true);
  mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::Length;
}

void ChatAIMainView::ReasonStopFun() {
  // A later answer (a card's, say) ended normally: an offer still shown no longer applies.
  m_continueBg_Object.SetActive(false);
  mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::Stop;
}

// Releases the input and the scrolling but leaves currentAnswerType alone, so an offer to continue
// stays open after the answer has finished.
void ChatAIMainView::CompleteFun() {
  InputFiledTools::SetInputFiledEnable(m_msgInput_InputField, true);
  m_ChatScrollView_ScrollRect.SetVertical(true);
}

}  // namespace ZarnGame::UI
