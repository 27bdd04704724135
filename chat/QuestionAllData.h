#pragma once
// The saved histories of the main chat and of every expert chat. Every pair is kept in the
// conversation store (platform/core/ConversationStore.h); these lists hold the pairs of
// this run: the newest page of each conversation as loaded after sign-in, older pages as
// the user scrolls to them, and what is asked since. Each pair is written as it changes.
// A pair with an empty answer is a question that was sent but got none (a failure, or
// the app ended while it was awaited).
//
// The preference texts "CHAT_DATA_KEY" and "PRO_DATA_KEY" held the histories before the
// store did: they are copied into it once, and still get each history's last 10 pairs,
// which is what an older build of the app reads.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/Singletons.h"
#include "chat/QuestionAppend.h"

namespace platform {
class ConversationStore;
}

class QuestionAllData : public ZarnGame::NormalSingleton<QuestionAllData> {
 public:
  using QueueList = QuestionAppend::QueueList;
  using QueueMap = QuestionAppend::QueueMap;

  static inline const std::string Chat_Data_KEY = "CHAT_DATA_KEY";
  static inline const std::string Pro_Data_KEY = "PRO_DATA_KEY";

  // Shared with the context keepers, which append to them; loading refills them in place.
  std::shared_ptr<QueueList> chat_questionQueues = std::make_shared<QueueList>();
  std::shared_ptr<QueueMap> pro_questionQueues = std::make_shared<QueueMap>();

  // Pairs of one page, loaded at once and fetched when scrolled to.
  static constexpr int kPagePairs = 20;

  // Copies the preference texts into the store on the first start (a text that cannot be
  // read copies nothing), then loads the newest page of each history. A store that did not
  // change since the last load (the start-up prepares the main chat before sign-in loads
  // again) leaves the lists and their pairs as they are.
  void LoadChat_ProData();
  void SaveChatData(const QuestionAppend::QuestionQueuePtr& questionQueue = nullptr);
  // Nothing when model is empty.
  void SaveProData(const std::string& model, const QuestionAppend::QuestionQueuePtr& questionQueue = nullptr);

  // The history of model, or a new empty list when model is empty or has none.
  QueueList GetProChatQuestion(const std::string& model) const;
  const QueueMap& GetProChatQuestion() const { return *pro_questionQueues; }
  const QueueList& GetChatQuestion() const { return *chat_questionQueues; }

  // Up to `count` stored pairs older than those the history of mode and model holds, put
  // in front of them; returns them, oldest first.
  QueueList LoadOlder(QuestionPostionEnum mode, const std::string& model, int count);
  // How many stored pairs are older than those the history holds.
  int StoredOlderCount(QuestionPostionEnum mode, const std::string& model);
  // The conversation of the main chat or of an expert in the store; 0 before its first question.
  int64_t ConversationOf(QuestionPostionEnum mode, const std::string& model) const;

  // The main chat shows another conversation: its pairs from the one holding message `at`
  // to the newest (0: the newest page), older ones as the user scrolls. Returns the index in
  // the history of the pair holding `at`, or -1.
  int OpenChat(int64_t conversation, int64_t at = 0);
  // The same for the chat of the expert of `model`.
  int OpenPro(const std::string& model, int64_t conversation, int64_t at = 0);
  // The main chat starts a new conversation, stored with its first question.
  void NewChat();
  // The expert of `model` starts a new conversation.
  void NewProChat(const std::string& model);

  // A creation result kept as a pair of a conversation of its template (a new one when
  // `conversation` is 0 or gone); returns the conversation.
  static int64_t SaveCreation(int64_t conversation, const std::string& templateId, const std::string& title,
                              const std::string& question, const std::string& answer);

  // The conversation store, with the old histories copied into it.
  static platform::ConversationStore& Store();

  // The stored forms: an array of {"question", "answer"} objects; an object of such arrays.
  static std::string WritePairs(const QueueList& list);
  static std::string WriteProPairs(const QueueMap& map);
  static bool ReadPairs(const std::string& text, QueueList* out);
  static bool ReadProPairs(const std::string& text, QueueMap* out);

 private:
  friend class ZarnGame::NormalSingleton<QuestionAllData>;
  QuestionAllData() = default;

  QueueList* HistoryOf(QuestionPostionEnum mode, const std::string& model);
  // Fills `history` in place from the stored conversation; the index of the pair holding `at`, or -1.
  static int Fill(QueueList& history, int64_t conversation, int64_t at);
  void StorePair(QuestionAppend::QuestionQueue& pair, const std::string& kind, const std::string& subject,
                 int64_t& conversation);

  int64_t m_chatConversation = 0;
  std::map<std::string, int64_t> m_proConversations;
  // What the last load read: the store's file and generation.
  std::optional<std::pair<std::string, uint64_t>> m_loaded;
};
