/*
 * Keeps two records for a chat: a short context of role and text entries that is written out as
 * JSON, and the list of question and answer pairs. The mode given at construction selects the
 * containers, and in a mode other than main or expert chat nothing is added to either. The pair
 * lists are the ones the shared history object holds, so a pair added here appears there at once
 * and is saved through it. The context is not saved with them.
 */
#include "chat/QuestionAppend.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "chat/QuestionAllData.h"
#include "support/JsonText.h"

// Both pointers start with new empty containers, and the one for the mode is then replaced by the
// shared history. The other keeps its empty container, so neither is null in any mode.
QuestionAppend::QuestionAppend(QuestionPostionEnum questionPostionEnum)
    : chatCurrentContent(std::make_shared<QueueList>()),
      proCurrentContent(std::make_shared<QueueMap>()),
      mQuestionPostionEnum(questionPostionEnum) {
  if (mQuestionPostionEnum == QuestionPostionEnum::pro)
    proCurrentContent = QuestionAllData::Inst()->pro_questionQueues;
  else if (mQuestionPostionEnum == QuestionPostionEnum::chat)
    chatCurrentContent = QuestionAllData::Inst()->chat_questionQueues;
}

// The first argument serves as the role and the second as its text: GetCurrentContnet writes them
// as key and value.
void QuestionAppend::AddQuestion(const std::string& questionUser, const std::string& answer,
                                 const std::string& model) {
  EntryList* list = nullptr;
  if (mQuestionPostionEnum == QuestionPostionEnum::chat)
    list = &chatAllQuestion;
  else if (mQuestionPostionEnum == QuestionPostionEnum::pro)
    list = &proAllQuestion[model];
  else
    return;
  while (list->size() > MaxContextEntries - 1) list->erase(list->begin());
  // The oldest entries were dropped first to make room, so the list ends with at most
  // MaxContextEntries: if the limit were 10, a full list would be cut to 9 before this.
  list->push_back({questionUser, answer});
}

// Clears the context only; the history pairs stay. In an expert chat this drops the context of
// every model, not just one.
void QuestionAppend::ClearAllQuestion() {
  if (mQuestionPostionEnum == QuestionPostionEnum::chat)
    chatAllQuestion.clear();
  else if (mQuestionPostionEnum == QuestionPostionEnum::pro)
    proAllQuestion.clear();
}

const QuestionAppend::EntryList* QuestionAppend::ContextOf(const std::string& proModel) const {
  if (mQuestionPostionEnum == QuestionPostionEnum::chat) return &chatAllQuestion;
  if (mQuestionPostionEnum == QuestionPostionEnum::pro) {
    auto it = proAllQuestion.find(proModel);
    return it == proAllQuestion.end() ? nullptr : &it->second;
  }
  return nullptr;
}

// Gives an empty string for a mode without context, but an empty JSON array when the mode has one
// with no entries yet. Otherwise each entry becomes an object with a single key, its role, oldest
// first.
std::string QuestionAppend::GetCurrentContnet(const std::string& proModel) const {
  if (mQuestionPostionEnum != QuestionPostionEnum::chat && mQuestionPostionEnum != QuestionPostionEnum::pro)
    return {};
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  if (const EntryList* list = ContextOf(proModel)) {
    for (const auto& entry : *list) {
      nlohmann::ordered_json object = nlohmann::ordered_json::object();
      object[entry.role] = entry.text;
      array.push_back(std::move(object));
    }
  }
  return ZarnGame::JsonText::Write(array);
}

void QuestionAppend::AddContent(const QuestionQueuePtr& questionQueue, const std::string& proModel) {
  if (mQuestionPostionEnum == QuestionPostionEnum::chat)
    AddChatContent(questionQueue);
  else if (mQuestionPostionEnum == QuestionPostionEnum::pro)
    AddProContent(questionQueue, proModel);
}

// Pairs are compared by pointer, so a completed pair must be passed as the same object; a copy
// with equal texts would be added as a second pair.
void QuestionAppend::AddChatContent(const QuestionQueuePtr& questionQueue) {
  if (!questionQueue) return;
  QueueList& list = *chatCurrentContent;
  // A pair already in the list (completed since it was added) is only saved again.
  if (std::find(list.begin(), list.end(), questionQueue) == list.end()) list.push_back(questionQueue);
  // Comes after the list is updated, because SaveChatData builds the preference copy from that
  // same list.
  QuestionAllData::Inst()->SaveChatData(questionQueue);
}

void QuestionAppend::AddProContent(const QuestionQueuePtr& questionQueue, const std::string& proModel) {
  if (!questionQueue) return;
  // Adds an empty list for a model met for the first time. Under an empty model the pair stays in
  // memory only, since SaveProData ignores it.
  QueueList& list = (*proCurrentContent)[proModel];
  if (std::find(list.begin(), list.end(), questionQueue) == list.end()) list.push_back(questionQueue);
  QuestionAllData::Inst()->SaveProData(proModel, questionQueue);
}

const QuestionAppend::QueueList* QuestionAppend::HistoryOf(const std::string& model) const {
  if (mQuestionPostionEnum == QuestionPostionEnum::chat) return chatCurrentContent.get();
  if (mQuestionPostionEnum == QuestionPostionEnum::pro) {
    auto it = proCurrentContent->find(model);
    return it == proCurrentContent->end() ? nullptr : &it->second;
  }
  return nullptr;
}

// The pair returned is the one in the history, so completing it changes the history as well.
QuestionAppend::QuestionQueuePtr QuestionAppend::GetLastQuestion(const std::string& model) const {
  const QueueList* list = HistoryOf(model);
  if (!list || list->empty()) return nullptr;
  return list->back();
}

QuestionAppend::QueueList QuestionAppend::GetLastQuestionNum(int num, const std::string& model) {
  questionQueue.clear();
  const QueueList* list = HistoryOf(model);
  // Checked before the cast below, where a negative number would turn into a huge size and select
  // the whole list.
  if (!list || num <= 0) return questionQueue;
  const size_t take = std::min(list->size(), static_cast<size_t>(num));
  // Asking for 5 pairs of a list of 3 gives all 3, oldest first.
  questionQueue.assign(list->end() - static_cast<std::ptrdiff_t>(take), list->end());
  return questionQueue;
}

// Counts the pairs held in memory; older ones still in the store are counted by
// QuestionAllData::StoredOlderCount.
int QuestionAppend::GetQuestionTotalCount(const std::string& model) const {
  const QueueList* list = HistoryOf(model);
  return list ? static_cast<int>(list->size()) : 0;
}
