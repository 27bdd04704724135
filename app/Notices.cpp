/*
 * Turns each call into one bus event, falling back to a log line when Publish reports no listener.
 */
#include "app/Notices.h"

#include "support/Log.h"

namespace ZarnGame::Notices {

void LogUnheard(const std::string& what) { Log::W("{0}: nobody listens; not done", what); }

void ShowTip(const std::string& text, float seconds) {
  if (Message::MessageManager::Inst()->Publish(TipRequested{text, seconds})) return;
  // An unheard tip keeps its text and duration in the log, unlike LogUnheard's "not done" line.
  Log::I("tip ({0} s): {1}", seconds, text);
}

void ShowTipDebug(const std::string& text, float seconds) {
  if (Log::IsLog()) ShowTip(text, seconds);
}

void OpenPopUp(const nlohmann::json& popUpContent) {
  std::string title;
  if (popUpContent.is_object()) {
    auto it = popUpContent.find("title");
    // A non-string title would make get throw; it stays empty instead, and the event still goes
    // out.
    if (it != popUpContent.end() && it->is_string()) title = it->get<std::string>();
  }
  Announce(PopUpRequested{popUpContent}, "pop-up \"" + title + "\"");
}

void ShowView(const std::string& path, const std::any& data) {
  Announce(ViewRequested{path, data}, "view " + path);
}

}  // namespace ZarnGame::Notices
