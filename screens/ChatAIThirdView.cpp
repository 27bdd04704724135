/*
 * Joins a message store, a server exchange and a list into a chat screen. Show sets the ids and
 * the history key of the expert, then fills the list, and OnGetItemByIndex binds the rows through
 * ChatItem::Attach. A question goes from OnChat to SendChat to the exchange. The answer task in
 * ChatItem drives this screen back through hooks set on the message: StartFun locks it, the reason
 * hooks set or remove the offer to continue, and CompleteFun unlocks it. The store's isAnswer
 * blocks sending and leaving meanwhile, and currentAnswerType tells whether a continuation is
 * pending.
 */
#include "screens/ChatAIThirdView.h"

#include "app/DataManager.h"
#include "app/Global.h"
#include "chat/DetectLineWrap.h"
#include "chat/QuestionAllData.h"
#include "screens/ChatItem.h"
#include "screens/InputFiledTools.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"
#include "ui/ButtonAniUtils.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void ChatAIThirdView::InitChild() {
  // InitFun hands the scroll area found here to the message store, so the lookup has to come
  // first.
  InitComponent();
  InitFun();
  SetCloseBtnListener(platform::ui::Button());
}

void ChatAIThirdView::InitComponent() {
  auto button = [this](const char* path) { return Util()->ButtonAt(path); };
  auto node = [this](const char* path) { return Util()->NodeAt(path); };
  // One node plays three parts: its width sizes the rows, and both the scroll area and the list
  // view are taken from it.
  m_ChatScrollView_RectTransform = node("bg/Middle/ChatScrollView");
  m_ChatScrollView_ScrollRect = platform::ui::ScrollArea::Of(m_ChatScrollView_RectTransform);
  m_backBtn_Button = button("bg/Top/titleBg/backBtn");
  m_titleTex_Text = platform::ui::TextElement::Of(node("bg/Top/titleBg/titleTex"));
  m_SendBtn_Button = button("bg/Bottom/SendBtn");
  m_msgInput_InputField = platform::ui::InputField::Of(node("bg/Bottom/msgInput"));
  m_continueBg_Object = node("bg/continueBg");
  m_newChatBtn_Button = button("bg/continueBg/newChatBtn");
  m_continueBtn_Button = button("bg/continueBg/continueBtn");
}

void ChatAIThirdView::InitFun() {
  auto self = SelfHandle<ChatAIThirdView>();
  chatServerMsgMgr = std::make_shared<::ChatServerMsgMgr>(QuestionPostionEnum::pro);
  chatMsgDataMgr = std::make_shared<::ChatMsgDataMgr>(QuestionPostionEnum::pro, m_ChatScrollView_ScrollRect);
  chatMsgDataMgr->Init(false);
  mListView = platform::ui::ListView::Of(m_ChatScrollView_RectTransform);
  // The rows get the list back from the store to report a changed height, see
  // ChatItem::OnExpandBtnClicked.
  chatMsgDataMgr->SetListView(mListView);
  if (mListView) {
    mListView.InitListView(chatMsgDataMgr->TotalItemCount(),
                           [self](platform::ui::ListView& list, int index) -> platform::ui::ListItem {
                             ChatAIThirdView* v = self.Get();
                             // A list that asks after the view is gone gets an empty item.
                             return v ? v->OnGetItemByIndex(list, index) : platform::ui::ListItem();
                           });
    mListView.SetItemSpacing(24);
    mListView.SetPadding(24, 24);
    // Older saved pairs come in a page at a time as the user scrolls up to them.
    m_ChatScrollView_ScrollRect.AddValueChanged([self](platform::ui::Vec2) {
      if (ChatAIThirdView* v = self.Get(); v && v->chatMsgDataMgr) v->chatMsgDataMgr->ShowOlderPairsNearTop(v->m_ChatScrollView_ScrollRect.ScrollY());
    });
  } else {
    Log::E("ChatAIThirdView: no chat list at bg/Middle/ChatScrollView");
  }

  auto bind = [self](const platform::ui::Button& b, void (ChatAIThirdView::*fn)()) {
    ExtendUtil::ButtonAction(b, [self, fn] {
      if (ChatAIThirdView* v = self.Get()) (v->*fn)();
    });
  };
  bind(m_SendBtn_Button, &ChatAIThirdView::OnChat);
  bind(m_backBtn_Button, &ChatAIThirdView::Back);
  bind(m_newChatBtn_Button, &ChatAIThirdView::NewChatFun);
  bind(m_continueBtn_Button, &ChatAIThirdView::OnContinueChatFun);

  InputFiledTools::SetInputFiledMaxLimit(m_msgInput_InputField, platform::ui::InputLineType::MultiLineNewline,
                                         InputFiledTools::Max_CharacterLimit);
  InputFiledTools::AddInputNameClickEvent(m_msgInput_InputField, [self](const platform::ui::PointerEvent& e) {
    if (ChatAIThirdView* v = self.Get()) v->InputClickFun(e);
  });
  // Return does what the send button does.
  if (m_msgInput_InputField) m_msgInput_InputField.SetOnSubmit([self] {
    if (ChatAIThirdView* v = self.Get()) v->m_SendBtn_Button.InvokeClick();
  });
  if (platform::GameObject* field = m_msgInput_InputField ? m_msgInput_InputField.node().Object() : nullptr) {
    auto* lineWrap = field->GetComponent<DetectLineWrap>();
    // A DetectLineWrap already on the field is used again, so there are not two of them working on
    // one input.
    if (!lineWrap) lineWrap = field->AddComponent<DetectLineWrap>();
    lineWrap->inputField = m_msgInput_InputField;
    lineWrap->bgRect = Util()->NodeAt("bg/Bottom");
    lineWrap->sendBtn = m_SendBtn_Button;
  } else {
    Log::E("ChatAIThirdView: no question input at bg/Bottom/msgInput");
  }
  chatServerMsgMgr->m_UnsentCallBack = [self](const std::string& question) {
    if (ChatAIThirdView* v = self.Get()) v->RestoreQuestion(question);
  };
  m_continueBg_Object.SetActive(false);
}

void ChatAIThirdView::Show(const std::any& data) {
  chatMsgDataMgr->RefreshChatDataSource();
  // A wrong payload type gives null here rather than an exception. The expert is copied, so the
  // view does not depend on the caller's data afterwards.
  if (const auto* expert = std::any_cast<ProItemData>(&data))
    mItemData = *expert;
  else
    Log::E("ChatAIThirdView: opened without an expert");
  // The store is shared by all experts: an offer to continue belonged to the one before.
  EndContinueOffer();
  // EndContinueOffer resets just the Length state; this also clears a Stop left over from the last
  // conversation.
  chatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
  // An answer stopped by leaving ends without calling completeFun. The input and the scrolling
  // that StartFun locked are therefore released here.
  CompleteFun();
  // This settles which messages the store holds, so it must run before the list is given their
  // count.
  CheckLocalData();
  m_titleTex_Text.SetText(mItemData ? mItemData->title : std::string());
  if (mListView) {
    // The list gets one slot more than there are messages. With 4 messages the count is 5: indexes
    // 0 to 3 are messages, OnGetItemByIndex returns an empty item for 4, and the panel moves to 3.
    mListView.SetListItemCount(chatMsgDataMgr->TotalItemCount() + 1, false);
    mListView.RefreshAllShownItem();
    mListView.MovePanelToItemIndex(chatMsgDataMgr->TotalItemCount() - 1);
  }
  auto self = SelfHandle<ChatAIThirdView>();
  Global::SetEndPath([self] {
    if (ChatAIThirdView* v = self.Get()) v->Back();
  });
  // The flag is written after CheckLocalData has read it. Written earlier, it would make a first
  // visit look like a later one, and the opening question would not be added.
  DataManager::Inst()->SaveIntValue(ShowKey(chatMsgDataMgr->mCurrentProModel), 1);
}

void ChatAIThirdView::Hide(const std::any& /*data*/) {
  // Stops the running answer tasks; they notice it at their next check and end without writing
  // more text.
  chatMsgDataMgr->StopAllItemPrintTask();
  // A reply still on its way for this expert is dropped from here on.
  chatMsgDataMgr->mCurrentProModel.clear();
  Global::SetEndPath(nullptr);
}

void ChatAIThirdView::CheckLocalData() {
  // The key comes first, since the stored flag below is looked up under it.
  chatMsgDataMgr->mCurrentProModel = ::ChatMsgDataMgr::ProModelKey(mItemData ? mItemData->title : std::string());
  ChatServerMsgMgr::m_pro_chatID = ChatServerMsgMgr::NewChatID();
  ChatServerMsgMgr::m_pro_question_model_id = mItemData ? std::to_string(mItemData->id) : std::string();
  ChatServerMsgMgr::m_pro_role_id = mItemData ? std::to_string(mItemData->chat_role_id) : std::string();
  // The default of 0 stands for an expert who has not been shown yet and gets the opening
  // question; a stored 1 leads to the saved messages.
  if (DataManager::Inst()->GetIntValue(ShowKey(chatMsgDataMgr->mCurrentProModel), 0) != 0)
    chatMsgDataMgr->RefreshChatDataSource(nullptr);
  else
    AddDefaultQuestion();
}

void ChatAIThirdView::AddDefaultQuestion() {
  if (!mItemData) return;
  auto source = std::make_shared<ChatMsg>();
  source->mSrtMsg = mItemData->question;
  source->mPersonId = 0;
  source->mMsgType = MsgTypeEnum::Str;
  source->mViewTypeEnum = ViewTypeEnum::Pro;
  source->isGetServerMsg = true;
  source->mReason = AnswerReasonEnum::Stop;
  source->localData = true;
  source->mAnswerMsg = mItemData->answer;
  // ChatItemExtend reads the answer from localPreAnswer, for local and server messages alike, so
  // the text is needed here as well as in mAnswerMsg.
  source->localPreAnswer = std::make_shared<ChatMsg::LocalPreAnswer>();
  source->localPreAnswer->answer = mItemData->answer;
  chatMsgDataMgr->AddMessage(mItemData->question, true, source);
  auto pair = std::make_shared<QuestionAppend::QuestionQueue>();
  pair->question = mItemData->question;
  pair->answer = mItemData->answer;
  // The pair is queued too, just as ChatItemExtend::OnChat does for a tapped card.
  chatMsgDataMgr->AddQueueQuestion(pair);
}

// Shows the tip as a side effect, so it should be asked just where a user action is about to be
// refused.
bool ChatAIThirdView::Busy() {
  if (chatMsgDataMgr && chatMsgDataMgr->isAnswer) {
    UIManager::Inst()->ShowTip(kWaitTip, 2.5f);
    return true;
  }
  return false;
}

void ChatAIThirdView::EndContinueOffer() {
  m_continueBg_Object.SetActive(false);
  // Only a pending Length is reset; a Stop state passes through unchanged.
  if (chatMsgDataMgr && chatMsgDataMgr->currentAnswerType == AnswerReasonEnum::Length)
    chatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
}

void ChatAIThirdView::RestoreQuestion(const std::string& question) {
  // What the user typed meanwhile stays.
  if (m_msgInput_InputField && m_msgInput_InputField.Text().empty()) m_msgInput_InputField.SetText(question);
}

void ChatAIThirdView::OnChat() {
  // Sending a question of one's own declines a pending continuation.
  EndContinueOffer();
  if (Busy()) return;
  // White space alone counts as a question.
  const std::string text = m_msgInput_InputField.Text();
  if (text.empty()) {
    UIManager::Inst()->ShowTip(kEmptyTip, 2.5f);
    return;
  }
  // The input is emptied before the request has succeeded. If the question gets no verdict,
  // RestoreQuestion puts it back, provided nothing has been typed since.
  InputFiledTools::ClearInputFiledContent(m_msgInput_InputField);
  SendChat(text);
}

void ChatAIThirdView::SendChat(const std::string& msg) {
  if (ChatServerMsgMgr::m_pro_chatID.empty()) ChatServerMsgMgr::m_pro_chatID = ChatServerMsgMgr::NewChatID();
  SerParaAppend::PreAnswerData pre;
  // The ids are static members filled by CheckLocalData, so the question goes to the expert shown
  // last.
  pre.role_id = ChatServerMsgMgr::m_pro_role_id;
  pre.question_model_id = ChatServerMsgMgr::m_pro_question_model_id;
  pre.chat_id = ChatServerMsgMgr::m_pro_chatID;
  pre.question_postion = "pro";
  // This screen has no word count to pass on, unlike the creation screen.
  pre.token_limit = 0;
  auto self = SelfHandle<ChatAIThirdView>();
  platform::Spawn(chatServerMsgMgr->Chat(
      msg, pre,
      [self] {
        if (ChatAIThirdView* v = self.Get()) v->CallBackFun();
      },
      chatMsgDataMgr,
      [self](ZarnGame::HttpCallBackArgs* args) {
        if (ChatAIThirdView* v = self.Get()) v->ErrorCallBack(args);
      },
      [self] {
        if (ChatAIThirdView* v = self.Get()) v->Back();
      }));
}

void ChatAIThirdView::InputClickFun(const std::any& /*data*/) {
  if (chatMsgDataMgr && chatMsgDataMgr->isAnswer) UIManager::Inst()->ShowTip(kWaitTip, 2.5f);
}

void ChatAIThirdView::Back() {
  // Busy is asked first: while an answer is on its way its tip appears and CheckCurrentAnswerType
  // is not called. The end path and the last callback of Chat come through here as well, so they
  // meet the same checks.
  if (Busy() || chatMsgDataMgr->CheckCurrentAnswerType()) return;
  UIManager::Inst()->ShowView(ChatAIMainRightViewExtend::PATH);
}

void ChatAIThirdView::OnContinueChatFun() {
  EndContinueOffer();
  chatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
  // The continuation is an ordinary question with a fixed text. m_pro_chatID is unchanged, so it
  // belongs to the conversation whose answer was cut.
  SendChat(kContinueText);
}

// Declines the offer and nothing more: the conversation id and the messages stay as they are.
void ChatAIThirdView::NewChatFun() {
  chatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
  EndContinueOffer();
}

platform::ui::ListItem ChatAIThirdView::OnGetItemByIndex(platform::ui::ListView& listView, int index) {
  // The list has one slot beyond the last message, so an index equal to the total is normal here
  // and gets an empty item.
  if (!chatMsgDataMgr || index < 0 || index >= chatMsgDataMgr->TotalItemCount()) return {};
  ::ChatMsgDataMgr::ChatMsgPtr msg = chatMsgDataMgr->GetChatMsgByIndex(index);
  if (!msg) return {};
  const std::vector<std::string> names = listView.TemplateNames();
  platform::ui::ListItem item;
  auto self = SelfHandle<ChatAIThirdView>();
  auto hook = [self](void (ChatAIThirdView::*fn)()) {
    return [self, fn] {
      if (ChatAIThirdView* v = self.Get()) (v->*fn)();
    };
  };
  if (msg->mPersonId != 0) {
    // The list's own template names take precedence, the assistant's at 0 and the user's at 1; the
    // constants stand in when the list names too few.
    item = listView.NewListViewItem(names.size() > 1 ? names[1] : kRightTemplate);
  } else {
    item = listView.NewListViewItem(names.empty() ? kLeftTemplate : names[0]);
    // The hooks must be set before Attach, because binding a new message can start the answer
    // task, which calls startFun right away.
    msg->completeFun = hook(&ChatAIThirdView::CompleteFun);
    msg->startFun = hook(&ChatAIThirdView::StartFun);
    msg->getDataFun = hook(&ChatAIThirdView::GetDataFun);
    msg->mReasonStopFun = hook(&ChatAIThirdView::ReasonStopFun);
    msg->mReasonLengthFun = hook(&ChatAIThirdView::ReasonLengthFun);
  }
  if (!item) return {};
  return ChatItem::Attach(listView, item, msg, index, chatMsgDataMgr, chatServerMsgMgr, m_ChatScrollView_RectTransform.Size().x);
}

void ChatAIThirdView::StartFun() {
  // Scrolling by hand would work against the answer task, which moves the list to the bottom at
  // each typing step.
  m_ChatScrollView_ScrollRect.SetVertical(false);
  InputFiledTools::SetInputFiledEnable(m_msgInput_InputField, false);
}

void ChatAIThirdView::GetDataFun() {
  m_ChatScrollView_ScrollRect.SetVertical(false);
  // The answer is about to be typed into the last row, so that row is brought into view: with 6
  // messages, index 5.
  if (mListView) mListView.MovePanelToItemIndex(chatMsgDataMgr->TotalItemCount() - 1);
}

void ChatAIThirdView::ReasonLengthFun() {
  m_continueBg_Object.SetActive(true);
  // EndContinueOffer looks for this value when the offer is taken up or declined.
  chatMsgDataMgr->currentAnswerType = AnswerReasonEnum::Length;
}

void ChatAIThirdView::ReasonStopFun() {
  // A later answer ended normally: an offer still shown no longer applies.
  m_continueBg_Object.SetActive(false);
  chatMsgDataMgr->currentAnswerType = AnswerReasonEnum::Stop;
}

// The counterpart of StartFun, run after a finished or failed answer and at each Show.
void ChatAIThirdView::CompleteFun() {
  InputFiledTools::SetInputFiledEnable(m_msgInput_InputField, true);
  m_ChatScrollView_ScrollRect.SetVertical(true);
}

}  // namespace ZarnGame::UI
