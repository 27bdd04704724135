#pragma once
// The saved histories of the main chat and of every expert chat, and their storage in
// the preferences. Loaded once after sign-in, before any chat screen exists; written
// after every appended pair. Each history holds at most the last 10 pairs. A pair with an
// empty answer is a question that was sent but got none (a failure, or the app ended
// while it was awaited).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/Singletons.h"
#include "chat/QuestionAppend.h"

class QuestionAllData : public ZarnGame::NormalSingleton<QuestionAllData> {
 public:
  using QueueList = QuestionAppend::QueueList;
  using QueueMap = QuestionAppend::QueueMap;

  static inline const std::string Chat_Data_KEY = "CHAT_DATA_KEY";
  static inline const std::string Pro_Data_KEY = "PRO_DATA_KEY";

  // Shared with the context keepers, which append to them; loading refills them in place.
  std::shared_ptr<QueueList> chat_questionQueues = std::make_shared<QueueList>();
  std::shared_ptr<QueueMap> pro_questionQueues = std::make_shared<QueueMap>();

  // A stored text that cannot be read leaves that history empty; the next save replaces it.
  // Stored texts the last load read already (the start-up prepares the main chat before
  // sign-in loads again) leave the lists and their pairs as they are.
  void LoadChat_ProData();
  void SaveChatData(const QuestionAppend::QuestionQueuePtr& questionQueue = nullptr);
  // Nothing when model is empty.
  void SaveProData(const std::string& model, const QuestionAppend::QuestionQueuePtr& questionQueue = nullptr);

  // The history of model, or a new empty list when model is empty or has none.
  QueueList GetProChatQuestion(const std::string& model) const;
  const QueueMap& GetProChatQuestion() const { return *pro_questionQueues; }
  const QueueList& GetChatQuestion() const { return *chat_questionQueues; }

  // The stored forms: an array of {"question", "answer"} objects; an object of such arrays.
  static std::string WritePairs(const QueueList& list);
  static std::string WriteProPairs(const QueueMap& map);
  static bool ReadPairs(const std::string& text, QueueList* out);
  static bool ReadProPairs(const std::string& text, QueueMap* out);

 private:
  friend class ZarnGame::NormalSingleton<QuestionAllData>;
  QuestionAllData() = default;

  // What the last load read: the store's versions of the two stored texts.
  struct Read {
    uint64_t chat = 0, pro = 0;
    bool operator==(const Read&) const = default;
  };
  std::optional<Read> lastRead_;
};
