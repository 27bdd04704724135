/*
 * Runs the chat with one expert, whose data arrives each time the view is shown. Show clears what
 * the previous expert left, lets CheckLocalData choose between the saved history and the expert's
 * sample question, and then sizes and positions the list. The current expert's key in the data
 * manager ties these steps together: it names the flag of a first opening, selects the history for
 * a new chat, and is emptied by Hide.
 */
#include "screens/ChatAIThirdView.h"

#include <algorithm>
#include <utility>

#include "chat/QuestionAllData.h"

#include "app/DataManager.h"
#include "app/Global.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void ChatAIThirdView::InitChild() {
  InitComponent();
  InitChat(QuestionPostionEnum::pro, Util()->NodeAt("bg/Bottom"), "ChatAIThirdView");
  auto self = SelfHandle<ChatAIThirdView>();
  ExtendUtil::ButtonAction(m_backBtn_Button, [self] {
    if (ChatAIThirdView* v = self.Get()) v->Back();
  });
  ExtendUtil::ButtonAction(m_NewConvBtn_Button, [self] {
    if (ChatAIThirdView* v = self.Get()) v->NewConversation();
  });
  SetCloseBtnListener(platform::ui::Button());
}

void ChatAIThirdView::InitComponent() {
  auto button = [this](const char* path) { return Util()->ButtonAt(path); };
  auto node = [this](const char* path) { return Util()->NodeAt(path); };
  m_ChatScrollView_RectTransform = node("bg/Middle/ChatScrollView");
  m_ChatScrollView_ScrollRect = platform::ui::ScrollArea::Of(m_ChatScrollView_RectTransform);
  m_backBtn_Button = button("bg/Top/titleBg/backBtn");
  m_NewConvBtn_Button = button("bg/Top/titleBg/NewConvBtn");
  m_titleTex_Text = platform::ui::TextElement::Of(node("bg/Top/titleBg/titleTex"));
  m_SendBtn_Button = button("bg/Bottom/SendBtn");
  m_msgInput_InputField = platform::ui::InputField::Of(node("bg/Bottom/msgInput"));
  m_continueBg_Object = node("bg/continueBg");
  m_newChatBtn_Button = button("bg/continueBg/newChatBtn");
  m_continueBtn_Button = button("bg/continueBg/continueBtn");
}

// The returned function may be kept longer than the view; it then does nothing.
std::function<void()> ChatAIThirdView::BackAction() {
  auto self = SelfHandle<ChatAIThirdView>();
  return [self] {
    if (ChatAIThirdView* v = self.Get()) v->Back();
  };
}

void ChatAIThirdView::Show(const std::any& data) {
  mChatMsgDataMgr->RefreshChatDataSource();
  if (const auto* expert = std::any_cast<ProItemData>(&data))
    mItemData = *expert;
  else
    Log::E("ChatAIThirdView: opened without an expert");
  // The store is shared by all experts: an offer to continue belonged to the one before.
  EndContinueOffer();
  mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
  CompleteFun();
  // Reads the requested pair and resets it in one step, so it counts for this opening only and the
  // next one goes to the newest item again.
  const int openAt = std::exchange(m_openAtPair, -1);
  mChatMsgDataMgr->mShowFromPair = openAt;
  // Must run before the list is counted and before the flag below is saved, since it sets the key
  // and fills the data for this expert.
  CheckLocalData();
  mChatMsgDataMgr->mShowFromPair = -1;  // used by the history just read, or by none
  m_titleTex_Text.SetText(mItemData ? mItemData->title : std::string());
  if (mListView) {
    // The list has one row more than the data has items. With 5 items it counts 6 rows, and the
    // last item to scroll to has index 4.
    mListView.SetListItemCount(mChatMsgDataMgr->TotalItemCount() + 1, false);
    mListView.RefreshAllShownItem();
    const int last = mChatMsgDataMgr->TotalItemCount() - 1;
    const int at = mChatMsgDataMgr->HistoryStart() + 2 * (openAt - mChatMsgDataMgr->FirstShownPair());
    // The clamp keeps a pair outside the loaded range on an existing item: with 5 items, a
    // computed index of 8 becomes 4.
    mListView.MovePanelToItemIndex(openAt < 0 ? last : std::clamp(at, 0, last));
  }
  auto self = SelfHandle<ChatAIThirdView>();
  Global::SetEndPath([self] {
    if (ChatAIThirdView* v = self.Get()) v->Back();
  });
  // Saved only after CheckLocalData has read it. Set earlier, the flag would make a first opening
  // look like a later one, and the sample question would not be added.
  DataManager::Inst()->SaveIntValue(ShowKey(mChatMsgDataMgr->mCurrentProModel), 1);
}

void ChatAIThirdView::Hide(const std::any& /*data*/) {
  StopTyping();
  // A reply still on its way for this expert is dropped from here on.
  mChatMsgDataMgr->mCurrentProModel.clear();
  Global::SetEndPath(nullptr);
}

void ChatAIThirdView::CheckLocalData() {
  // The key is made from the title alone, so experts need different titles to have flags of their
  // own.
  mChatMsgDataMgr->mCurrentProModel = ::ChatMsgDataMgr::ProModelKey(mItemData ? mItemData->title : std::string());
  // Each opening is a new conversation with this expert.
  m_Conversation = {::ChatServerMsgMgr::NewChatID(), mItemData ? std::to_string(mItemData->chat_role_id) : std::string(),
                    mItemData ? std::to_string(mItemData->id) : std::string()};
  if (DataManager::Inst()->GetIntValue(ShowKey(mChatMsgDataMgr->mCurrentProModel), 0) != 0)
    mChatMsgDataMgr->RefreshChatDataSource(nullptr);
  else
    AddDefaultQuestion();
}

// Adds the sample in two forms that must agree: a message for the list, already marked as
// answered, and a question and answer pair for the queue. Both texts come from the expert's data,
// so no request is sent.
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
  source->localPreAnswer = std::make_shared<ChatMsg::LocalPreAnswer>();
  source->localPreAnswer->answer = mItemData->answer;
  mChatMsgDataMgr->AddMessage(mItemData->question, true, source);
  auto pair = std::make_shared<QuestionAppend::QuestionQueue>();
  pair->question = mItemData->question;
  pair->answer = mItemData->answer;
  mChatMsgDataMgr->AddQueueQuestion(pair);
}

void ChatAIThirdView::NewConversation() {
  if (!mItemData || Busy()) return;
  EndContinueOffer();
  mChatMsgDataMgr->currentAnswerType = AnswerReasonEnum::NONE;
  QuestionAllData::Inst()->NewProChat(mChatMsgDataMgr->mCurrentProModel);
  mChatMsgDataMgr->RefreshChatDataSource();
  // Only the chat id is renewed; role and model stay, as the expert is the same.
  m_Conversation.chatId = ::ChatServerMsgMgr::NewChatID();
  AddDefaultQuestion();
  if (mListView) {
    mListView.SetListItemCount(mChatMsgDataMgr->TotalItemCount() + 1);
    mListView.RefreshAllShownItem();
  }
}

void ChatAIThirdView::Back() {
  // The second test also refuses while an offer to continue is pending, and does so without a tip
  // of its own.
  if (Busy() || mChatMsgDataMgr->CheckCurrentAnswerType()) return;
  UIManager::Inst()->ShowView(ChatAIMainRightViewExtend::PATH);
}

}  // namespace ZarnGame::UI
