/*
 * Keeps the message list behind one chat screen and the preset catalogues such screens start from.
 * InitConfig fills the catalogues, which are shared by all instances, so it has to finish before
 * Init(true) copies the main chat's cards. Set-up then puts saved question and answer pairs after
 * the cards, newest page first, and scrolling up inserts older pages between the two. New messages
 * go to the end of the same list, and a message's index is also its item index in the list view,
 * so both must change together. The mode picks the history: one for the main chat, one per model
 * for pro, none for content.
 */
#include "chat/ChatMsgDataMgr.h"

#include <algorithm>
#include <limits>

#include "app/Events.h"
#include "app/MessageManager.h"
#include "chat/AnswerTexts.h"
#include "chat/CheckChatMgr.h"
#include "chat/QuestionAllData.h"
#include "chat/SortExtension.h"
#include "chat/SpriteWWWUtil.h"
#include "net/UserData.h"
#include "support/ExtendUtil.h"
#include "support/Log.h"
#include "support/StringExtends.h"
#include "support/TextFormat.h"
#include "support/Singletons.h"

using ZarnGame::Log;
using ZarnGame::StringExtends;

namespace {
// A preset question as a card of the main chat or an expert of the expert chat.
template <class Item>
void CopyPreset(const PreQuestionData& p, Item& d) {
  // Both target types name these fields alike; a field added here must exist in LocalPreAnswer and
  // in ProItemData.
  d.id = p.id;
  d.title = p.title;
  d.icon = p.icon;
  d.description = p.description;
  d.answer = StringExtends::ReplaceStr_Enter(p.answer);
  d.qa_postion = p.qa_postion;
  d.question = p.question;
  d.sort = ExtendUtil::ToInt(p.sort);
  d.token_limit = p.token_limit;
  d.chat_role_id = p.chat_role_id;
}
}  // namespace

ChatMsgDataMgr::ChatMsgDataMgr(QuestionPostionEnum questionPostionEnum, platform::ui::ScrollArea scrollRect)
    : mQuestionPostionEnum(questionPostionEnum),
      questionAppend(questionPostionEnum),
      m_ChatScrollView_ScrollRect(std::move(scrollRect)) {}

// Titles that differ only in what TrimExtend removes share one key, and so one history.
std::string ChatMsgDataMgr::ProModelKey(const std::string& title) { return StringExtends::TrimExtend(title); }

// ---- set-up

void ChatMsgDataMgr::Init(bool mainChat) {
  // The keys are the values of ChatMsg::mPersonId: 0 for the assistant, 1 for the user.
  mPersonInfoDict.clear();
  mPersonInfoDict[0] = PersonInfo{0, "助手", kAssistantHeadIcon};
  mPersonInfoDict[1] = PersonInfo{1, "我", kUserHeadIcon};
  InitChatDataSource(mainChat);
}

// Cards go in before the history, because AddLocalData takes the list's length at that moment as
// the place where history starts.
void ChatMsgDataMgr::InitChatDataSource(bool mainChat) {
  mChatMsgList.clear();
  if (mainChat) {
    for (const auto& card : mChat_ChatMsgList) {
      if (!card) continue;
      // A new message for each card keeps typing and stop flags out of the catalogue.
      auto msg = std::make_shared<ChatMsg>();
      // Catalogue cards have no shown text of their own; the preset's question becomes it here.
      msg->mSrtMsg = card->localPreAnswer->question;
      msg->mAnswerMsg = card->localPreAnswer->answer;
      msg->mMsgType = card->mMsgType;
      msg->mPersonId = card->mPersonId;
      msg->isGetServerMsg = card->isGetServerMsg;
      msg->localData = card->localData;
      // Shared, not copied: a write through this pointer would change the catalogue card too.
      msg->localPreAnswer = card->localPreAnswer;
      msg->mViewTypeEnum = ViewTypeEnum::Chat;
      mChatMsgList.push_back(std::move(msg));
    }
  }
  AddLocalData();
}

// Appends without clearing, so the caller empties the list first or the history appears twice.
// Content mode matches neither branch and adds nothing.
void ChatMsgDataMgr::AddLocalData() {
  QuestionAppend::QueueList history;
  if (mQuestionPostionEnum == QuestionPostionEnum::pro)
    history = QuestionAllData::Inst()->GetProChatQuestion(mCurrentProModel);
  else if (mQuestionPostionEnum == QuestionPostionEnum::chat)
    history = QuestionAllData::Inst()->GetChatQuestion();
  // Index of the first history message, where older pages are inserted later. With 4 cards in the
  // list it is 4.
  mHistoryStart = TotalItemCount();
  mStoredDone = false;
  // Only the newest page becomes messages now; the older pairs wait for the user to scroll up.
  size_t first = history.size() > static_cast<size_t>(kHistoryPage) ? history.size() - kHistoryPage : 0;
  // Opened at an older pair (a search hit): the list starts there.
  if (mShowFromPair >= 0) first = std::min(first, static_cast<size_t>(mShowFromPair));
  // Used once: the next set-up starts from the newest page again.
  mShowFromPair = -1;
  mFirstShownPair = static_cast<int>(first);
  // Pairs before the first shown one wait here, oldest first. With 50 pairs and a page of 20, 30
  // wait; a search hit at pair 12 leaves only 12 waiting, while a hit at pair 40 changes nothing.
  mOlderPairs.assign(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(first));
  for (size_t k = first; k < history.size(); ++k) AddOneQe_Answer(history[k]);
}

// Pairs not yet shown: those waiting in memory plus those still in the store.
int ChatMsgDataMgr::OlderPairCount() const {
  return static_cast<int>(mOlderPairs.size()) +
         (KeepsContext() ? QuestionAllData::Inst()->StoredOlderCount(mQuestionPostionEnum, ContextKey()) : 0);
}

int ChatMsgDataMgr::AddOlderPairs() {
  // Inserting above shifts the index of each later message, so a setter called by index during an
  // answer would reach the wrong bubble.
  if (isAnswer) return 0;
  // The pairs loaded at start-up are all shown: the next page comes from the store.
  if (mOlderPairs.empty() && KeepsContext() && !mStoredDone) {
    mOlderPairs = QuestionAllData::Inst()->LoadOlder(mQuestionPostionEnum, ContextKey(), kHistoryPage);
    // A short page means the store is used up. If it ends on exactly a full page, the next call
    // loads nothing and sets the flag then.
    mStoredDone = mOlderPairs.size() < static_cast<size_t>(kHistoryPage);
  }
  if (mOlderPairs.empty()) return 0;
  // Takes the page from the newest end: with 45 waiting and a page of 20, pairs 25 to 44 are shown
  // and 25 stay.
  const size_t first = mOlderPairs.size() > static_cast<size_t>(kHistoryPage) ? mOlderPairs.size() - kHistoryPage : 0;
  std::vector<ChatMsgPtr> page;
  for (size_t k = first; k < mOlderPairs.size(); ++k) AddPairMessages(mOlderPairs[k], page);
  mOlderPairs.resize(first);
  // Keeps the insert position valid even if the list has become shorter than the remembered start.
  const int at = std::clamp(mHistoryStart, 0, TotalItemCount());
  mChatMsgList.insert(mChatMsgList.begin() + at, page.begin(), page.end());
  // Counts messages, not pairs: a pair gives two and a null pair none, which is the number the
  // list view needs.
  return static_cast<int>(page.size());
}

void ChatMsgDataMgr::ShowOlderPairsNearTop(float scrollY) {
  // Only a move up towards the top: the list scrolling itself to its end while it is set up
  // passes the top on the way down.
  const bool up = scrollY < mLastScrollY;
  // Stored before the early returns, so the direction is judged against the last reported position
  // even when nothing is loaded.
  mLastScrollY = scrollY;
  if (!up || mAddingOlder || !mListView || (mOlderPairs.empty() && mStoredDone)) return;
  platform::ui::ScrollArea scroll = mListView.Scroll();
  const float reach = scroll ? scroll.ViewportHeight() / 2 : 0;
  // Loads half a viewport early: with a height of 800, as soon as the position is within 400 below
  // the top of the history.
  if (scrollY > mListView.ItemTop(mHistoryStart) + reach) return;
  // If inserting or refreshing makes the list report a new position, the nested call returns at
  // the check above instead of adding another page.
  mAddingOlder = true;
  if (const int added = AddOlderPairs(); added > 0) {
    // The messages are already in the data at this point, so items the view asks for find their
    // new indices.
    mListView.InsertItems(mHistoryStart, added);
    // The items shown were bound to their old indices.
    mListView.RefreshAllShownItem();
  }
  mAddingOlder = false;
}

void ChatMsgDataMgr::AddOneQe_Answer(const QuestionQueuePtr& questionQueue) { AddPairMessages(questionQueue, mChatMsgList); }

// Writes to the list it is given, so the same code can append to the live list or build a page to
// insert. The question always precedes its answer.
void ChatMsgDataMgr::AddPairMessages(const QuestionQueuePtr& questionQueue, std::vector<ChatMsgPtr>& out) const {
  if (!questionQueue) return;
  auto question = std::make_shared<ChatMsg>();
  question->mMsgType = MsgTypeEnum::Str;
  question->mPersonId = 1;
  question->mSrtMsg = questionQueue->question;
  question->localPreAnswer->question = questionQueue->question;
  out.push_back(std::move(question));

  auto answer = std::make_shared<ChatMsg>();
  answer->mMsgType = MsgTypeEnum::Str;
  answer->mPersonId = 0;
  answer->isGetServerMsg = true;
  // A question saved when it was sent that got no answer (a failure, or the app ended
  // while it was awaited) shows the failure, as it did when it happened.
  answer->mSrtMsg = questionQueue->answer.empty() && questionQueue->reason != "stopped"
                        ? AnswerTexts::ServerFailure
                        : AnswerTexts::Shown(questionQueue->answer, questionQueue->reason);
  // A saved pair's bubbles leave mAnswerMsg empty: only an exchange running now fills and
  // reads it, and a long history would keep two more copies of every answer.
  answer->localPreAnswer->answer = questionQueue->answer;
  out.push_back(std::move(answer));
}

void ChatMsgDataMgr::RefreshChatDataSource() {
  mChatMsgList.clear();
  mOlderPairs.clear();
  mHistoryStart = 0;
  // No position is lower than this, so the first one reported after a reset cannot count as a move
  // up.
  mLastScrollY = std::numeric_limits<float>::lowest();
  isAnswer = false;
}

// The pair itself is not used: the history is read again and appended, without the preset cards.
void ChatMsgDataMgr::RefreshChatDataSource(const QuestionQueuePtr&) { AddLocalData(); }

// ---- reading

ChatMsgDataMgr::ChatMsgPtr ChatMsgDataMgr::GetChatMsgByIndex(int index) const {
  // The list view is given one item more than there are messages, so an index equal to the count
  // is normal and yields null.
  if (index < 0 || index >= TotalItemCount()) return nullptr;
  return mChatMsgList[static_cast<size_t>(index)];
}

// The pointer leads into the dictionary, which Init clears; don't keep it across a call to Init.
const PersonInfo* ChatMsgDataMgr::GetPersonInfo(int personId) const {
  auto it = mPersonInfoDict.find(personId);
  return it == mPersonInfoDict.end() ? nullptr : &it->second;
}

bool ChatMsgDataMgr::CheckCurrentAnswerType() const {
  return currentAnswerType == AnswerReasonEnum::Length && !isAnswer;
}

// ---- appending

void ChatMsgDataMgr::AddMsg(const std::string& message, int mPersonId, bool local, const ChatMsgPtr& chatMsg) {
  auto msg = std::make_shared<ChatMsg>();
  msg->mMsgType = MsgTypeEnum::Str;
  // A preset card was chosen: the question bubble gets only its text, while the answer bubble also
  // takes the card's answer.
  if (chatMsg && local && chatMsg->mPersonId == 0) {
    if (mPersonId == 1) {
      msg->mPersonId = 1;
    } else {
      msg->mPersonId = 0;
      // Goes into the new message's own record, so the card is untouched; the shown text stays the
      // "." passed in.
      msg->localPreAnswer->answer = chatMsg->localPreAnswer ? chatMsg->localPreAnswer->answer : std::string();
    }
    msg->mSrtMsg = message;
    msg->localData = local;
    // A preset answer is complete, so it never counts as cut off at the model's limit.
    msg->mReason = AnswerReasonEnum::Stop;
  } else {
    msg->mPersonId = mPersonId;
    msg->mSrtMsg = message;
    msg->localData = local;
  }
  msg->mPicMsgSpriteName.clear();
  mChatMsgList.push_back(std::move(msg));
}

void ChatMsgDataMgr::AddMessage(const std::string& message, bool local, const ChatMsgPtr& chatMsg) {
  AddMsg(message, 1, local, chatMsg);
  // Local answers skip the daily check. When the check refuses, the question stays in the list
  // without an answer bubble.
  if (local || CheckChatMgr::CheckChatSubscribe_Daily_Num()) AddMsg(".", 0, local, chatMsg);
  ShowNewMessages();
}

ChatMsgDataMgr::ChatMsgPtr ChatMsgDataMgr::AddAnswerPlaceholder() {
  AddMsg(".", 0, false, nullptr);
  // Must directly follow the append. The caller gets the message itself, which stays right even if
  // its index shifts.
  ChatMsgPtr placeholder = LastMsg();
  ShowNewMessages();
  return placeholder;
}

void ChatMsgDataMgr::ShowNewMessages() {
  if (!mListView) return;
  // One item past the end: the screens give no item there, which leaves room at the bottom.
  mListView.SetListItemCount(TotalItemCount() + 1, false);
  mListView.RefreshAllShownItem();
  // With 5 messages the view has 6 items and moves to index 4, the last real message.
  mListView.MovePanelToItemIndex(TotalItemCount() - 1);
}

// ---- per-message setters

void ChatMsgDataMgr::RefreshMsg(const std::string& message, int index) {
  // An index outside the list is ignored, here and in the two setters below.
  if (auto msg = GetChatMsgByIndex(index)) msg->mSrtMsg = message;
}

void ChatMsgDataMgr::RefreshGetServer(bool isGet, int index) {
  if (auto msg = GetChatMsgByIndex(index)) msg->isGetServerMsg = isGet;
}

void ChatMsgDataMgr::RefreshComplete(bool complete, int index) {
  if (auto msg = GetChatMsgByIndex(index)) msg->complete = complete;
}

// ---- typing control

void ChatMsgDataMgr::StopAllItemPrintTask() {
  for (const auto& msg : mChatMsgList) {
    if (!msg) continue;
    // Only a request: the typing task has to notice the flag, and nothing here lowers it again.
    msg->m_Stop = true;
  }
}

void ChatMsgDataMgr::StopItemPrintTask(int index) {
  if (auto msg = GetChatMsgByIndex(index)) msg->m_Stop = true;
}

void ChatMsgDataMgr::KeepStoppedAnswer(const std::string& shown) {
  // The pair the exchange saved with the whole answer: what the user saw is what it keeps.
  QuestionQueuePtr pair = GetLastQuestion();
  // Null in a mode without context, where there is nothing to keep.
  if (!pair) return;
  pair->answer = shown;
  // This reason makes the reloaded pair show the stopped mark; even an empty answer then reads as
  // stopped, not as failed.
  pair->reason = "stopped";
  AddQueueQuestion(pair);
}

// ---- context

bool ChatMsgDataMgr::KeepsContext() const {
  return mQuestionPostionEnum == QuestionPostionEnum::chat || mQuestionPostionEnum == QuestionPostionEnum::pro;
}

std::string ChatMsgDataMgr::ContextKey() const {
  // The main chat has a single history under an empty key; pro has one for each model.
  return mQuestionPostionEnum == QuestionPostionEnum::pro ? mCurrentProModel : std::string();
}

void ChatMsgDataMgr::AddQueueQuestion(const QuestionQueuePtr& questionQueue) {
  if (!KeepsContext()) return;
  // Without a model the pair would be filed under the empty key, so it is dropped.
  if (mQuestionPostionEnum == QuestionPostionEnum::pro && mCurrentProModel.empty()) return;
  questionAppend.AddContent(questionQueue, ContextKey());
}

void ChatMsgDataMgr::AddQuestionContent(const std::string& questionUser, const std::string& answer) {
  if (!KeepsContext()) return;
  questionAppend.AddQuestion(questionUser, answer, ContextKey());
}

void ChatMsgDataMgr::ClearQuestionContent() { questionAppend.ClearAllQuestion(); }

ChatMsgDataMgr::QuestionQueuePtr ChatMsgDataMgr::GetLastQuestion() {
  if (!KeepsContext()) return nullptr;
  return questionAppend.GetLastQuestion(ContextKey());
}

QuestionAppend::QueueList ChatMsgDataMgr::GetLastQuestionNum(int num) {
  if (!KeepsContext()) return {};
  return questionAppend.GetLastQuestionNum(num, ContextKey());
}

int ChatMsgDataMgr::GetQuestionTotalCount() const {
  if (!KeepsContext()) return 0;
  return questionAppend.GetQuestionTotalCount(ContextKey());
}

std::string ChatMsgDataMgr::GetQuestionContent() const {
  if (!KeepsContext()) return {};
  return questionAppend.GetCurrentContnet(ContextKey());
}

// ---- catalogues

void ChatMsgDataMgr::ResetCatalogues() {
  mChat_ChatMsgList.clear();
  mPro_ChatMianMsgList.clear();
}

platform::Task<> ChatMsgDataMgr::InitConfig() {
  // Copied: the configuration record could be replaced while icons download.
  const std::vector<PreQuestionData> presets = GlobalRecords::gameConfig.cPreQuestionConfig;
  const std::vector<CreaterData> templates = GlobalRecords::gameConfig.cCreaterConfig;
  // Cleared first, so a repeated run doesn't double the cards.
  ResetCatalogues();
  const size_t total = presets.size() + templates.size();
  if (total == 0) {
    // Nothing to download: the bar still has to fill, or the first screen never opens.
    ZarnGame::Message::MessageManager::Inst()->Publish(ZarnGame::LoadingProgressed{kCatalogueShare});
    co_return;
  }
  // Each icon carries an equal part of the bar: 8 presets and 2 templates give a tenth of the
  // share each.
  const float awaitTime = kCatalogueShare / static_cast<float>(total);
  for (size_t i = 0; i < presets.size(); ++i) {
    // Only an exact "chat" makes a main chat card; any other position becomes an expert.
    if (presets[i].qa_postion == "chat")
      co_await SetMainChatData(static_cast<int>(i), awaitTime);
    else
      co_await SetRight_ProChatData(static_cast<int>(i), awaitTime);
  }
  // Templates get no catalogue entry here; only their icons are fetched.
  for (const CreaterData& t : templates)
    co_await DownIcon(awaitTime, ZarnGame::Format("GridItem_Creater_{0}_{1}", t.title, t.id), t.icon);
  // Sorted once all downloads are over; until then the lists are in configuration order.
  SortExtension::SortList(mChat_ChatMsgList);
  SortExtension::SortList(mPro_ChatMianMsgList);
}

platform::Task<> ChatMsgDataMgr::SetMainChatData(int i, float awaitTime) {
  const auto& presets = GlobalRecords::gameConfig.cPreQuestionConfig;
  // The configuration may have been replaced by a shorter one during an earlier download, so the
  // index is checked again.
  if (i < 0 || static_cast<size_t>(i) >= presets.size()) {
    Log::E("ChatMsgDataMgr: no preset question {0}", i);
    co_return;
  }
  const PreQuestionData p = presets[static_cast<size_t>(i)];
  auto card = std::make_shared<ChatMsg>();
  card->isGetServerMsg = true;
  card->localData = true;
  card->mPersonId = 0;
  card->mMsgType = MsgTypeEnum::Button;
  CopyPreset(p, *card->localPreAnswer);
  card->sort = card->localPreAnswer->sort;
  // Added before the download, so a failed icon doesn't cost the card.
  mChat_ChatMsgList.push_back(card);
  // Title and id make the icon's name: title "Cook" with id 7 gives ChatIcon_Cook_7.
  co_await DownIcon(awaitTime, ZarnGame::Format("ChatIcon_{0}_{1}", p.title, p.id), p.icon);
}

platform::Task<> ChatMsgDataMgr::SetRight_ProChatData(int i, float awaitTime) {
  const auto& presets = GlobalRecords::gameConfig.cPreQuestionConfig;
  if (i < 0 || static_cast<size_t>(i) >= presets.size()) {
    Log::E("ChatMsgDataMgr: no preset question {0}", i);
    co_return;
  }
  const PreQuestionData p = presets[static_cast<size_t>(i)];
  ProItemData pro;
  CopyPreset(p, pro);
  mPro_ChatMianMsgList.push_back(std::move(pro));
  co_await DownIcon(awaitTime, ZarnGame::Format("ProIcon_{0}_{1}", p.title, p.id), p.icon);
}

// The strings are taken by value so that the coroutine owns them while it is suspended.
platform::Task<> ChatMsgDataMgr::DownIcon(float awaitTime, std::string iconName, std::string url) {
  try {
    co_await ZarnGame::SpriteWWWUtil::GetWWWSprite(iconName, url);
  } catch (const platform::TaskCancelled&) {
    // Cancellation must not be swallowed by the handler below: it ends the whole InitConfig run,
    // and no progress is published.
    throw;
  } catch (const std::exception& e) {
    Log::E("ChatMsgDataMgr: icon {0} failed: {1}", iconName, e.what());
  }
  // Whatever the download gave: the bar must still reach its end.
  ZarnGame::Message::MessageManager::Inst()->Publish(ZarnGame::LoadingProgressed{awaitTime});
}

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
// The constant exists only to register the reset at program start. The catalogues outlive any one
// manager and would otherwise carry over between tests.
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { ChatMsgDataMgr::ResetCatalogues(); });
}  // namespace
