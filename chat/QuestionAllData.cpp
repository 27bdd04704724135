/*
 * Turns the main chat and expert histories into JSON text and back, and keeps that text in the
 * preferences through DataManager. A save writes the whole text of its kind, so one new expert
 * pair rewrites the lists of all experts. A load first compares the store's versions with those it
 * read last, and a save forgets them so that the next load reads again.
 */
#include "chat/QuestionAllData.h"

#include <nlohmann/json.hpp>

#include "app/DataManager.h"
#include "support/ExtendUtil.h"
#include "support/JsonText.h"
#include "support/Log.h"

using ZarnGame::DataManager;
using ZarnGame::JsonText;
using ZarnGame::Log;

namespace {

nlohmann::ordered_json PairsToJson(const QuestionAllData::QueueList& list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& pair : list) {
    // A null pair is dropped, so the stored array can be shorter than the list.
    if (!pair) continue;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["question"] = pair->question;
    object["answer"] = pair->answer;
    array.push_back(std::move(object));
  }
  return array;
}

bool PairsFromJson(const nlohmann::ordered_json& array, QuestionAllData::QueueList* out) {
  if (!array.is_array()) return false;
  // Filled apart from out, which stays untouched when the value is no array.
  QuestionAllData::QueueList list;
  for (const auto& entry : array) {
    // A damaged entry is skipped on its own; the pairs around it still load.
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

bool QuestionAllData::ReadProPairs(const std::string& text, QueueMap* out) {
  auto parsed = JsonText::Parse(text);
  if (!parsed || !parsed->is_object()) return false;
  QueueMap map;
  for (const auto& [model, array] : parsed->items()) {
    QueueList list;
    // An expert whose value is no array is left out, and the other experts are kept.
    if (PairsFromJson(array, &list)) map[model] = std::move(list);
  }
  *out = std::move(map);
  return true;
}

void QuestionAllData::LoadChat_ProData() {
  auto* data = DataManager::Inst();
  // Unchanged stored texts are not read again (a long history is megabytes).
  const Read read{data->StoredVersion(Chat_Data_KEY), data->StoredVersion(Pro_Data_KEY)};
  // Before the first load and after a save lastRead_ is empty, which equals no version, so the
  // texts are read.
  if (lastRead_ == read) return;
  // Noted before parsing, so an unreadable text is reported once and not again at each load while
  // its version stays the same.
  lastRead_ = read;
  const std::string chat = data->GetStringValue(Chat_Data_KEY, "");
  const std::string pro = data->GetStringValue(Pro_Data_KEY, "");
  // Refilled in place: the context keepers of open screens hold these very containers.
  chat_questionQueues->clear();
  pro_questionQueues->clear();
  // An empty text means that nothing is stored yet and is not reported as an error.
  if (!chat.empty() && !ReadPairs(chat, chat_questionQueues.get()))
    Log::E("QuestionAllData: the stored main chat history is unreadable; it starts empty");
  if (!pro.empty() && !ReadProPairs(pro, pro_questionQueues.get()))
    Log::E("QuestionAllData: the stored expert histories are unreadable; they start empty");
}

void QuestionAllData::SaveChatData(const QuestionAppend::QuestionQueuePtr&) {
  lastRead_.reset();  // the lists changed since the last load
  DataManager::Inst()->SaveStringValue(Chat_Data_KEY, WritePairs(*chat_questionQueues));
}

void QuestionAllData::SaveProData(const std::string& model, const QuestionAppend::QuestionQueuePtr&) {
  if (model.empty()) return;
  lastRead_.reset();
  DataManager::Inst()->SaveStringValue(Pro_Data_KEY, WriteProPairs(*pro_questionQueues));
}

// The returned list is a copy, but its pairs are shared: adding to it leaves the history alone,
// while editing a pair changes the history too.
QuestionAllData::QueueList QuestionAllData::GetProChatQuestion(const std::string& model) const {
  if (model.empty()) return {};
  auto it = pro_questionQueues->find(model);
  return it == pro_questionQueues->end() ? QueueList{} : it->second;
}
