/*
 * Keeps the chat histories in memory in step with the conversation store and with a shorter copy
 * in the preferences. Loading turns stored rows into shared pairs, whose row ids tell later saves
 * whether to append or to update. The conversation ids held here decide where a save goes, and an
 * id of 0 makes the next saved pair create a conversation. Access to the store goes through one
 * accessor, which first sees to the copying of the old histories.
 */
#include "chat/QuestionAllData.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/DataManager.h"
#include "platform/core/ConversationStore.h"
#include "platform/core/PrefsStore.h"
#include "support/ExtendUtil.h"
#include "support/JsonText.h"
#include "support/Log.h"

using ZarnGame::DataManager;
using ZarnGame::JsonText;
using ZarnGame::Log;

namespace {

// Null entries are left out, so the array can be shorter than the list. Only the two texts are
// written; the row ids and the reason an answer ended are not part of this form.
nlohmann::ordered_json PairsToJson(const QuestionAllData::QueueList& list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& pair : list) {
    if (!pair) continue;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["question"] = pair->question;
    object["answer"] = pair->answer;
    array.push_back(std::move(object));
  }
  return array;
}

// Builds a local list and moves it out at the end, so *out is untouched when the value is not an
// array. Entries that are not objects are skipped, and no row ids are set on the pairs.
bool PairsFromJson(const nlohmann::ordered_json& array, QuestionAllData::QueueList* out) {
  if (!array.is_array()) return false;
  QuestionAllData::QueueList list;
  for (const auto& entry : array) {
    if (!entry.is_object()) continue;
    auto pair = std::make_shared<QuestionAppend::QuestionQueue>();
    pair->question = ExtendUtil::ToSelfString(entry, "question");
    pair->answer = ExtendUtil::ToSelfString(entry, "answer");
    list.push_back(std::move(pair));
  }
  *out = std::move(list);
  return true;
}

}  // namespace

std::string QuestionAllData::WritePairs(const QueueList& list) { return JsonText::Write(PairsToJson(list)); }

std::string QuestionAllData::WriteProPairs(const QueueMap& map) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [model, list] : map) object[model] = PairsToJson(list);
  return JsonText::Write(object);
}

bool QuestionAllData::ReadPairs(const std::string& text, QueueList* out) {
  auto parsed = JsonText::Parse(text);
  return parsed && PairsFromJson(*parsed, out);
}

// A model whose value is not an array is left out while the others are still read. Only a text
// that cannot be parsed or is not an object fails as a whole.
bool QuestionAllData::ReadProPairs(const std::string& text, QueueMap* out) {
  auto parsed = JsonText::Parse(text);
  if (!parsed || !parsed->is_object()) return false;
  QueueMap map;
  for (const auto& [model, array] : parsed->items()) {
    QueueList list;
    if (PairsFromJson(array, &list)) map[model] = std::move(list);
  }
  *out = std::move(map);
  return true;
}

platform::ConversationStore& QuestionAllData::Store() {
  auto& store = platform::ConversationStore::Default();
  // Before anything is written there: the copy reads texts this app may write after.
  if (!store.Migrated() && !store.MigrateOnce(platform::PrefsStore::Default()))
    Log::E("QuestionAllData: the old histories could not be copied into the conversation store; next start again");
  // Returned even when the copy failed; the failure is only logged.
  return store;
}

namespace {

// Carries the row ids into the pairs, which lets StorePair update these rows later instead of
// appending them again.
QuestionAllData::QueueList PairsOf(const std::vector<platform::ConversationStore::Pair>& stored) {
  QuestionAllData::QueueList list;
  for (const auto& p : stored) {
    auto pair = std::make_shared<QuestionAppend::QuestionQueue>();
    pair->question = p.question.text;
    pair->questionId = p.question.id;
    if (p.answer) {
      pair->answer = p.answer->text;
      pair->reason = p.answer->reason;
      pair->answerId = p.answer->id;
    }
    list.push_back(std::move(pair));
  }
  return list;
}

// The last pairs of a history, as the preference copy holds them.
QuestionAllData::QueueList Newest(const QuestionAllData::QueueList& list) {
  // The min keeps the start from falling before the beginning of a short list: with a limit of 10,
  // a list of 14 gives its last 10 and a list of 4 gives all 4. The pairs are shared with the
  // history, not copied.
  const size_t keep = std::min(list.size(), static_cast<size_t>(QuestionAppend::Chat_MaxQuestion));
  return {list.end() - static_cast<std::ptrdiff_t>(keep), list.end()};
}

}  // namespace

void QuestionAllData::LoadChat_ProData() {
  auto& store = Store();
  // The path is compared along with the generation, so a different store file that happens to be
  // at the same generation is still loaded.
  const auto read = std::make_pair(store.Path(), store.Generation());
  // Leaving early also keeps the pair objects themselves, which matters because QuestionAppend
  // recognises a known pair by its pointer.
  if (m_loaded == read) return;
  m_loaded = read;
  // Refilled in place: the context keepers of open screens hold these very containers.
  chat_questionQueues->clear();
  pro_questionQueues->clear();
  m_proConversations.clear();
  m_chatConversation = store.Latest("chat", "");
  if (m_chatConversation != 0) *chat_questionQueues = PairsOf(store.Pairs(m_chatConversation, kPagePairs));
  // Each expert's newest conversation is the one its chat shows.
  for (const auto& c : store.List("pro")) {
    // The first conversation met for an expert wins, so this relies on the store listing the
    // newest first.
    if (m_proConversations.count(c.subject)) continue;
    m_proConversations[c.subject] = c.id;
    (*pro_questionQueues)[c.subject] = PairsOf(store.Pairs(c.id, kPagePairs));
  }
}

// Writes one pair and records the new row ids in it, so saving the pair again does not append it
// twice while its conversation exists. A pair saved first with its question and later with its
// answer ends as one question row and one answer row. The conversation parameter refers to the
// caller's own id, which is replaced when a conversation is created.
void QuestionAllData::StorePair(QuestionAppend::QuestionQueue& pair, const std::string& kind,
                                const std::string& subject, int64_t& conversation) {
  auto& store = Store();
  if (conversation == 0 || !store.Find(conversation)) {
    // A new conversation (or one deleted meanwhile): the pair's rows go with it.
    conversation = store.Create(kind, subject);
    // With the old ids left in place, the question would never be appended to the new conversation
    // and the answer would go to Update for a row of the old one.
    pair.questionId = pair.answerId = 0;
  }
  if (pair.questionId == 0) pair.questionId = store.Append(conversation, "user", pair.question);
  // An empty answer that has a reason is still stored, for example one that was stopped before any
  // text came.
  if (pair.answer.empty() && pair.reason.empty()) return;  // no answer yet
  if (pair.answerId == 0)
    pair.answerId = store.Append(conversation, "assistant", pair.answer, pair.reason);
  else
    store.Update(pair.answerId, pair.answer, pair.reason);
}

void QuestionAllData::SaveChatData(const QuestionAppend::QuestionQueuePtr& questionQueue) {
  if (questionQueue) StorePair(*questionQueue, "chat", "", m_chatConversation);
  // The preference copy is rewritten even when no pair is given.
  DataManager::Inst()->SaveStringValue(Chat_Data_KEY, WritePairs(Newest(*chat_questionQueues)));
}

void QuestionAllData::SaveProData(const std::string& model, const QuestionAppend::QuestionQueuePtr& questionQueue) {
  if (model.empty()) return;
  // For a model without a conversation the lookup adds an id of 0, which StorePair then replaces
  // through the reference.
  if (questionQueue) StorePair(*questionQueue, "pro", model, m_proConversations[model]);
  QueueMap newest;
  // One text holds all the experts together, so saving for one model writes the newest pairs of
  // every model.
  for (const auto& [key, list] : *pro_questionQueues) newest[key] = Newest(list);
  DataManager::Inst()->SaveStringValue(Pro_Data_KEY, WriteProPairs(newest));
}

// The pointer leads into the live container, so changes through it reach the context keepers. An
// expert without a list gives null, and no entry is added for it.
QuestionAllData::QueueList* QuestionAllData::HistoryOf(QuestionPostionEnum mode, const std::string& model) {
  if (mode == QuestionPostionEnum::chat) return chat_questionQueues.get();
  if (mode == QuestionPostionEnum::pro && !model.empty()) {
    auto it = pro_questionQueues->find(model);
    return it == pro_questionQueues->end() ? nullptr : &it->second;
  }
  return nullptr;
}

int64_t QuestionAllData::ConversationOf(QuestionPostionEnum mode, const std::string& model) const {
  if (mode == QuestionPostionEnum::chat) return m_chatConversation;
  if (mode != QuestionPostionEnum::pro) return 0;
  auto it = m_proConversations.find(model);
  return it == m_proConversations.end() ? 0 : it->second;
}

// The question id of the first pair held marks where the older ones end, so each call moves
// further back from there. Putting the result in front keeps the history oldest first, and the
// returned list shares its pairs with the history.
QuestionAllData::QueueList QuestionAllData::LoadOlder(QuestionPostionEnum mode, const std::string& model, int count) {
  QueueList* list = HistoryOf(mode, model);
  const int64_t conversation = ConversationOf(mode, model);
  // Pairs not stored yet have nothing stored before them.
  if (!list || list->empty() || conversation == 0 || list->front()->questionId == 0) return {};
  QueueList older = PairsOf(Store().Pairs(conversation, count, list->front()->questionId));
  list->insert(list->begin(), older.begin(), older.end());
  return older;
}

int QuestionAllData::Fill(QueueList& history, int64_t conversation, int64_t at) {
  auto& store = Store();
  history = PairsOf(at == 0 ? store.Pairs(conversation, kPagePairs) : store.PairsFrom(conversation, at));
  for (size_t i = 0; i < history.size(); ++i) {
    const auto& pair = history[i];
    // Either half of a pair may be the message sought, so the id of an answer leads to the pair of
    // its question.
    if (pair->questionId == at || pair->answerId == at) return static_cast<int>(i);
  }
  return -1;
}

int QuestionAllData::OpenChat(int64_t conversation, int64_t at) {
  // Returns before any change, so the chat shown so far stays. A -1 from Fill is different: by
  // then the conversation has been switched, but no pair holds the message.
  if (!Store().Find(conversation)) return -1;
  m_chatConversation = conversation;
  // In place: the main chat's context keeper holds this very list.
  return Fill(*chat_questionQueues, conversation, at);
}

int QuestionAllData::OpenPro(const std::string& model, int64_t conversation, int64_t at) {
  if (model.empty() || !Store().Find(conversation)) return -1;
  m_proConversations[model] = conversation;
  // In place: the expert chat's context keeper holds this very map.
  return Fill((*pro_questionQueues)[model], conversation, at);
}

// Appends two rows at every call and has no update path as StorePair has, so saving the same
// result twice gives two pairs. Passing the returned id back in keeps later results in one
// conversation.
int64_t QuestionAllData::SaveCreation(int64_t conversation, const std::string& templateId, const std::string& title,
                                      const std::string& question, const std::string& answer) {
  auto& store = Store();
  if (conversation == 0 || !store.Find(conversation)) conversation = store.Create("content", templateId, title + "：" + question);
  store.Append(conversation, "user", question);
  store.Append(conversation, "assistant", answer, "stop");
  return conversation;
}

void QuestionAllData::NewChat() {
  // Nothing is written or deleted here: the previous conversation stays in the store, and
  // StorePair creates the new one.
  m_chatConversation = 0;
  chat_questionQueues->clear();
}

void QuestionAllData::NewProChat(const std::string& model) {
  if (model.empty()) return;
  // ConversationOf gives 0 for this entry just as for a missing one.
  m_proConversations[model] = 0;
  (*pro_questionQueues)[model].clear();
}

int QuestionAllData::StoredOlderCount(QuestionPostionEnum mode, const std::string& model) {
  QueueList* list = HistoryOf(mode, model);
  const int64_t conversation = ConversationOf(mode, model);
  // The same conditions as in LoadOlder: without a stored pair at the front there is no point to
  // count back from.
  if (!list || list->empty() || conversation == 0 || list->front()->questionId == 0) return 0;
  return Store().PairsBefore(conversation, list->front()->questionId);
}

// The returned list is a copy, but its pairs are shared: adding to it leaves the history alone,
// while editing a pair changes the history too.
QuestionAllData::QueueList QuestionAllData::GetProChatQuestion(const std::string& model) const {
  if (model.empty()) return {};
  auto it = pro_questionQueues->find(model);
  return it == pro_questionQueues->end() ? QueueList{} : it->second;
}
