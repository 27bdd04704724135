/*
 * Packs a notice into a message, dispatches it on the bus and uses the returned flag to decide
 * whether to log it instead. TipText and TipSeconds unpack the tip message at the receiving end.
 */
#include "app/Notices.h"

#include "support/Log.h"

namespace ZarnGame::Notices {

void ShowTip(const std::string& text, float seconds) {
  if (Message::MessageManager::Inst()->DispatchMsg(EventMsgID::EVENT_GAME_TIP, {text, seconds})) return;
  Log::I("tip ({0} s): {1}", seconds, text);
}

void ShowTipDebug(const std::string& text, float seconds) {
  if (Log::IsLog()) ShowTip(text, seconds);
}

bool Announce(EventMsgID id, const Message::MsgArgs& args, const std::string& what) {
  if (Message::MessageManager::Inst()->DispatchMsg(id, args)) return true;
  Log::W("{0}: nobody listens; not done", what);
  return false;
}

void OpenPopUp(const nlohmann::json& popUpContent) {
  std::string title;
  // The title serves the log line alone; a record without a text title is still sent whole.
  if (popUpContent.is_object()) {
    auto it = popUpContent.find("title");
    if (it != popUpContent.end() && it->is_string()) title = it->get<std::string>();
  }
  Announce(EventMsgID::OPEN_POP_UP, {popUpContent}, "pop-up \"" + title + "\"");
}

void ShowView(const std::string& path, const std::any& data) {
  Announce(EventMsgID::SHOW_VIEW, {path, data}, "view " + path);
}

std::string TipText(const Message::MsgArgs& args) {
  if (args.empty()) return {};
  if (auto* s = std::any_cast<std::string>(&args[0])) return *s;
  return {};
}

float TipSeconds(const Message::MsgArgs& args) {
  if (args.size() < 2) return 2.5f;
  // The pointer form of any_cast yields null for another type, so seconds sent as int or double
  // also give 2.5.
  if (auto* f = std::any_cast<float>(&args[1])) return *f;
  return 2.5f;
}

}  // namespace ZarnGame::Notices
