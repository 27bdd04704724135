#pragma once
// The conversation context of one message store (the short role-tagged list sent with a
// question) and the appends to the saved history of its mode. In the main chat and the
// expert chats the history lists are the ones QuestionAllData keeps and stores, shared,
// not copied. The creation mode keeps neither.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chat/ChatEnums.h"

class QuestionAppend {
 public:
  // One saved question/answer pair. Lists hold pairs by pointer: a pair is appended once
  // even when the same pair is offered again (then it is only saved again: a question
  // saved when sent gets its answer later).
  struct QuestionQueue {
    std::string question;
    std::string answer;
    std::string reason;  // why the answer ended, as the server or the user said ("stop", "length", "stopped")
    // Its messages in the conversation store; 0 until stored.
    int64_t questionId = 0;
    int64_t answerId = 0;
  };
  using QuestionQueuePtr = std::shared_ptr<QuestionQueue>;
  using QueueList = std::vector<QuestionQueuePtr>;
  using QueueMap = std::map<std::string, QueueList>;

  // One context entry: the role ("user" or "assistant") and its text.
  struct QuestionEntry {
    std::string role;
    std::string text;
    friend bool operator==(const QuestionEntry&, const QuestionEntry&) = default;
  };
  using EntryList = std::vector<QuestionEntry>;

  // Pairs of the copy kept in the preferences for an older build of the app; the
  // conversation store keeps every pair.
  static constexpr int Chat_MaxQuestion = 10;
  static constexpr int MaxSendQuestion = 1;    // saved pairs sent as context
  static constexpr size_t MaxContextEntries = 3;

  explicit QuestionAppend(QuestionPostionEnum questionPostionEnum);

  std::shared_ptr<QueueList> chatCurrentContent;  // main chat: QuestionAllData's own list
  EntryList chatAllQuestion;
  std::map<std::string, EntryList> proAllQuestion;
  std::shared_ptr<QueueMap> proCurrentContent;  // experts: QuestionAllData's own map
  QueueList questionQueue;                      // scratch list of GetLastQuestionNum
  QuestionPostionEnum mQuestionPostionEnum;

  // Appends a context entry; the context keeps its newest 3 entries.
  void AddQuestion(const std::string& questionUser, const std::string& answer, const std::string& model);
  void ClearAllQuestion();
  // The context as a JSON array of one-member objects, role to text.
  std::string GetCurrentContnet(const std::string& proModel) const;
  const EntryList* ContextOf(const std::string& proModel) const;

  // Appends a finished pair to the mode's saved history and stores it.
  void AddContent(const QuestionQueuePtr& questionQueue, const std::string& proModel);
  void AddChatContent(const QuestionQueuePtr& questionQueue);
  void AddProContent(const QuestionQueuePtr& questionQueue, const std::string& proModel);

  QuestionQueuePtr GetLastQuestion(const std::string& model) const;
  // The newest num pairs, oldest of them first.
  QueueList GetLastQuestionNum(int num, const std::string& model);
  int GetQuestionTotalCount(const std::string& model) const;

 private:
  const QueueList* HistoryOf(const std::string& model) const;
};
