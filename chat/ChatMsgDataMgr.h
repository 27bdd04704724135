#pragma once
// The message store of one chat screen: the ordered messages its list view shows, the
// flag that an answer is being awaited or typed, and the context operations of its mode.
// One store per screen, created with the screen and kept as long as it; screens hold it
// by shared pointer so that an exchange in flight can still reach it.
//
// Class-wide it also holds the two catalogues made at start-up from the server
// configuration (the main chat's preset cards and the experts) and the loader that makes
// them while the loading bar fills.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chat/ChatEnums.h"
#include "chat/ChatMsg.h"
#include "chat/ProItemData.h"
#include "chat/QuestionAllData.h"
#include "chat/QuestionAppend.h"
#include "platform/core/Task.h"
#include "platform/ui/ListView.h"
#include "platform/ui/ScrollArea.h"

class ChatMsgDataMgr {
 public:
  using ChatMsgPtr = std::shared_ptr<ChatMsg>;
  using QuestionQueue = QuestionAppend::QuestionQueue;
  using QuestionQueuePtr = QuestionAppend::QuestionQueuePtr;

  static constexpr const char* kAssistantHeadIcon = "grid_pencil_128_g8";
  static constexpr const char* kUserHeadIcon = "grid_pencil_128_g5";

  ChatMsgDataMgr(QuestionPostionEnum questionPostionEnum, platform::ui::ScrollArea scrollRect = {});

  std::string mCurrentProModel;  // the expert model key while an expert chat is shown
  QuestionPostionEnum mQuestionPostionEnum;
  QuestionAppend questionAppend;
  std::map<int, PersonInfo> mPersonInfoDict;
  std::vector<ChatMsgPtr> mChatMsgList;  // display order, oldest first
  platform::ui::ListView mListView;
  platform::ui::ScrollArea m_ChatScrollView_ScrollRect;
  int m_PersonId = 1;
  bool isAnswer = false;  // an answer of this screen is awaited or typed
  AnswerReasonEnum currentAnswerType = AnswerReasonEnum::NONE;

  // The expert model key of an expert title: the title without any white space.
  static std::string ProModelKey(const std::string& title);

  // ---- set-up
  void Init(bool mainChat);
  void InitChatDataSource(bool mainChat);
  void AddLocalData();
  void AddOneQe_Answer(const QuestionQueuePtr& questionQueue);
  void RefreshChatDataSource();
  void RefreshChatDataSource(const QuestionQueuePtr& questionQueues);

  // ---- the saved history a page at a time: the list gets the newest kHistoryPage pairs at
  // first and the next older page each time the user scrolls to its top.
  static constexpr int kHistoryPage = QuestionAllData::kPagePairs;
  // Saved pairs not in the list yet (all older than those it shows).
  int OlderPairCount() const;
  // The next rebuild shows the saved pairs from this one on (-1: the newest page).
  int mShowFromPair = -1;
  // Index in the history of the first pair the list shows.
  int FirstShownPair() const { return mFirstShownPair; }
  // Index of the first saved message in the list (after the preset cards).
  int HistoryStart() const { return mHistoryStart; }
  // Puts the next older page before the saved messages shown and returns how many messages
  // it added: none when no older pair is left or an answer is on its way (an answer being
  // typed keeps its index).
  int AddOlderPairs();
  // The list is scrolled to `scrollY` (from its top): near the top, the next older page goes
  // in above what is shown, which stays where it is on screen.
  void ShowOlderPairsNearTop(float scrollY);

  // ---- reading
  int TotalItemCount() const { return static_cast<int>(mChatMsgList.size()); }
  ChatMsgPtr GetChatMsgByIndex(int index) const;
  const PersonInfo* GetPersonInfo(int personId) const;
  bool CheckCurrentAnswerType() const;
  platform::ui::ListView ListView() const { return mListView; }
  void SetListView(platform::ui::ListView listView) { mListView = std::move(listView); }
  platform::ui::ScrollArea ChatScrollView_ScrollRect() const { return m_ChatScrollView_ScrollRect; }
  static std::vector<ChatMsgPtr>& Chat_ChatMsgList() { return mChat_ChatMsgList; }
  static std::vector<ProItemData>& Pro_ChatMianMsgList() { return mPro_ChatMianMsgList; }

  // ---- appending
  void AddMsg(const std::string& message, int mPersonId, bool local, const ChatMsgPtr& chatMsg);
  // The question and, when the user may still ask or the answer is local, its placeholder.
  void AddMessage(const std::string& message, bool local, const ChatMsgPtr& chatMsg);
  // An answer placeholder of its own, for a question that was added without one.
  ChatMsgPtr AddAnswerPlaceholder();
  ChatMsgPtr LastMsg() const { return mChatMsgList.empty() ? nullptr : mChatMsgList.back(); }

  // ---- per-message setters; an index outside the list is ignored
  void RefreshMsg(const std::string& message, int index);
  void RefreshGetServer(bool isGet, int index);
  void RefreshComplete(bool complete, int index);

  // ---- typing control (the screen stops the dots on its bubbles)
  void StopAllItemPrintTask();
  void StopItemPrintTask(int index);
  // The answer being typed was stopped by the user with `shown` on screen: the saved pair
  // keeps that part, marked stopped, and the next question's context is that part.
  void KeepStoppedAnswer(const std::string& shown);

  // ---- context of this store's mode (the creation mode keeps none)
  void AddQueueQuestion(const QuestionQueuePtr& questionQueue);
  void AddQuestionContent(const std::string& questionUser, const std::string& answer);
  void ClearQuestionContent();
  QuestionQueuePtr GetLastQuestion();
  QuestionAppend::QueueList GetLastQuestionNum(int num);
  int GetQuestionTotalCount() const;
  std::string GetQuestionContent() const;
  void Speak(const std::string& msg) {}

  // ---- the catalogues, filled once at start-up and read-only afterwards
  static inline std::vector<ChatMsgPtr> mChat_ChatMsgList;
  static inline std::vector<ProItemData> mPro_ChatMianMsgList;

  // Turns the preset questions into cards and experts and loads every icon; each icon
  // adds its share of the remaining 70 of the loading bar.
  static platform::Task<> InitConfig();
  static platform::Task<> SetMainChatData(int i, float awaitTime);
  static platform::Task<> SetRight_ProChatData(int i, float awaitTime);
  static platform::Task<> DownIcon(float awaitTime, std::string iconName, std::string url);
  // The loading bar's share the catalogue loader fills.
  static constexpr float kCatalogueShare = 70.0f;

  // Tests: empty catalogues.
  static void ResetCatalogues();

 private:
  // Tells the list view about messages just appended and moves to the last.
  void ShowNewMessages();
  // The model key of this store's context and history: "" in the main chat.
  std::string ContextKey() const;
  bool KeepsContext() const;
  void AddPairMessages(const QuestionQueuePtr& questionQueue, std::vector<ChatMsgPtr>& out) const;

  QuestionAppend::QueueList mOlderPairs;  // oldest first
  int mHistoryStart = 0;
  bool mAddingOlder = false;
  bool mStoredDone = false;
  int mFirstShownPair = 0;  // the store has no pair older than those loaded
  float mLastScrollY = std::numeric_limits<float>::lowest();
};
