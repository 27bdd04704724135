/*
 * Sets up the main chat, connects its top buttons to their actions and moves the message list to
 * the right place. InitChild fills the node and button members first, because InitChat is then
 * handed one of them. A change of conversation goes through ShowConversation, which ends what the
 * old chat had pending, rebuilds the data source and only then sizes and scrolls the list, since
 * the scroll index is computed from the rebuilt data.
 */
#include "screens/ChatAIMainView.h"

#include <algorithm>

#include "chat/QuestionAllData.h"
#include "net/RequestWeb.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void ChatAIMainView::InitChild() {
  InitComponent();
  m_MarksItemsAsChat = true;
  InitChat(QuestionPostionEnum::chat, m_msgInputBg_RectTransform, "ChatAIMainView");
  // The callbacks hold a handle instead of this, so a click that comes after the view is gone gets
  // null and does nothing.
  auto self = SelfHandle<ChatAIMainView>();
  auto bind = [self](const platform::ui::Button& b, void (ChatAIMainView::*fn)()) {
    ExtendUtil::ButtonAction(b, [self, fn] {
      if (ChatAIMainView* v = self.Get()) (v->*fn)();
    });
  };
  bind(m_SubsBtn_Button, &ChatAIMainView::OnSubs);
  bind(m_SettingBtn_Button, &ChatAIMainView::OnSetting);
  bind(m_HistoryBtn_Button, &ChatAIMainView::OnHistory);
  SetCloseBtnListener(platform::ui::Button());
}

void ChatAIMainView::InitComponent() {
  auto data = [this](const char* path) { return Util()->Get(path); };
  auto button = [this](const char* path) { return Util()->ButtonAt(path); };
  auto node = [this](const char* path) { return Util()->NodeAt(path); };
  m_bg = node("bg");
  m_ChatScrollView_RectTransform = node("bg/Middle/ChatScrollView");
  m_ChatScrollView_ScrollRect = platform::ui::ScrollArea::Of(m_ChatScrollView_RectTransform);
  m_RefreshBtn_Button = button("bg/Top/RefreshBtn");
  m_SettingBtn_Button = button("bg/Top/titleBg/SettingBtn");
  m_SubsBtn_Button = button("bg/Top/titleBg/SubsBtn");
  m_HistoryBtn_Button = button("bg/Top/titleBg/HistoryBtn");
  m_newChatBtn_Button = button("bg/Middle/continueBg/newChatBtn");
  m_continueBtn_Button = button("bg/Middle/continueBg/continueBtn");
  m_continueBg_Object = node("bg/Middle/continueBg");
  m_msgInputBg_RectTransform = node("bg/Middle/msgInputBg");
  if (UiUtilData* d = data("bg/Middle/msgInputBg/msgInput")) m_msgInput_InputField = d->IField;
  m_SendBtn_Button = button("bg/Middle/msgInputBg/SendBtn");
}

void ChatAIMainView::OnListReady() {
  // The chat opens at its newest pair. The list goes there while the view is set up, which
  // may be long before it opens, so opening it only checks the items already laid out.
  ShowNewest();
}

void ChatAIMainView::Show(const std::any& /*data*/) {
  if (!mListView) return;
  mListView.RefreshAllShownItem();
  ShowNewest();
}

void ChatAIMainView::ShowNewest() {
  if (QuestionAllData::Inst()->chat_questionQueues->empty()) return;
  mListView.MovePanelToItemIndex(mChatMsgDataMgr->TotalItemCount() - 1);
  m_ChatScrollView_ScrollRect.ScrollToBottom();
}

void ChatAIMainView::OnSubs() {
  if (Busy() || mChatMsgDataMgr->CheckCurrentAnswerType()) return;
  RequestWeb::RequestSubscribeConfig(nullptr);
}

void ChatAIMainView::OnHistory() {
  if (Busy() || mChatMsgDataMgr->CheckCurrentAnswerType()) return;
  UIManager::Inst()->ShowView(ConversationListViewExtend::PATH);
}

void ChatAIMainView::NewConversation() {
  // A pending offer to continue does not refuse here, unlike in the handlers of the top buttons,
  // because ShowConversation ends that offer itself.
  if (Busy()) return;
  QuestionAllData::Inst()->NewChat();
  ShowConversation(-1);
}

void ChatAIMainView::ShowConversation(int pairIndex) {
  EndContinueOffer();
  StopTyping();
  // Another conversation is another chat for the server too.
  StartConversation({});
  // Set before the data source is rebuilt: FirstShownPair is read afterwards to place the list.
  mChatMsgDataMgr->mShowFromPair = pairIndex;
  mChatMsgDataMgr->InitChatDataSource(true);
  if (!mListView) return;
  mListView.SetListItemCount(mChatMsgDataMgr->TotalItemCount());
  mListView.RefreshAllShownItem();
  if (pairIndex < 0) {
    ShowNewest();
    return;
  }
  // A pair takes two items, its question and its answer. With the history starting at item 3 and
  // pair 10 shown first, pair 12 is at 3 + 2 * (12 - 10) = 7.
  const int index = mChatMsgDataMgr->HistoryStart() + 2 * (pairIndex - mChatMsgDataMgr->FirstShownPair());
  mListView.MovePanelToItemIndex(std::clamp(index, 0, mChatMsgDataMgr->TotalItemCount() - 1));
}

// A missing node or an unset property counts as not wide enough.
bool ChatAIMainView::Beside() const { return m_bg && m_bg.BoolProperty("beside").value_or(false); }

void ChatAIMainView::OnSetting() {
  if (Busy() || mChatMsgDataMgr->CheckCurrentAnswerType()) return;
  UIManager::Inst()->ShowView(SettingViewExtend::PATH);
}

void ChatAIMainView::ErrorCallBack(ZarnGame::HttpCallBackArgs* /*obj*/) {
  UIManager::Inst()->ShowTipDebug("执行异常回调", 2.5f);
}

}  // namespace ZarnGame::UI
