#pragma once
// How the layers below the screens announce what the screens show or do: a tip, a server
// pop-up, the membership screen, a rewarded video, a new membership state. Each goes out on
// the message bus (app/MessageManager.h) as its event (app/Events.h); the layer that owns
// the work listens. An event nobody listens to is logged, so a run without the view system
// (tests of the lower layers, a headless tool) still shows what would have been on screen.
#include <any>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Events.h"
#include "app/MessageManager.h"

namespace ZarnGame::Notices {

// Logs `what` as not done because nobody heard it.
void LogUnheard(const std::string& what);

// A short message at the bottom of the screen (TipRequested).
void ShowTip(const std::string& text, float seconds);
// A tip for developers: shown only while logging is on.
void ShowTipDebug(const std::string& text, float seconds);

// Publishes the event; when no one heard it, logs `what` as not done.
template <class Event>
bool Announce(const Event& event, const std::string& what) {
  if (Message::MessageManager::Inst()->Publish(event)) return true;
  LogUnheard(what);
  return false;
}

// The server pop-up record (the JSON of `popUpContent`), logged by its title when unheard.
void OpenPopUp(const nlohmann::json& popUpContent);

// Opens a view by its path ("UI/BASE_UI/BaseView") through the view system, with the
// view's data (ViewRequested).
void ShowView(const std::string& path, const std::any& data = {});

}  // namespace ZarnGame::Notices
