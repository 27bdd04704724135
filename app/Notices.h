#pragma once
// How the layers below the screens announce what the screens show or do: a tip, a server
// pop-up, the membership screen, a rewarded video, a new membership state. Each goes out on
// the message bus (app/MessageManager.h) under its EventMsgID; the layer that owns the work
// listens. A message nobody listens to is logged, so a run without the view system (tests
// of the lower layers, a headless tool) still shows what would have been on screen.
#include <any>
#include <nlohmann/json.hpp>
#include <string>

#include "app/MessageManager.h"

namespace ZarnGame::Notices {

// A short message at the bottom of the screen (EVENT_GAME_TIP: text, seconds).
void ShowTip(const std::string& text, float seconds);
// A tip for developers: shown only while logging is on.
void ShowTipDebug(const std::string& text, float seconds);
// Sends the message; when no one received it, logs `what` as not done.
bool Announce(EventMsgID id, const Message::MsgArgs& args, const std::string& what);
// The server pop-up record (the JSON of `popUpContent`), logged by its title when unheard.
void OpenPopUp(const nlohmann::json& popUpContent);

// Opens a view by its path ("UI/BASE_UI/BaseView") through the view system, with the
// view's data (SHOW_VIEW: path, data).
void ShowView(const std::string& path, const std::any& data = {});

// Readers of the tip message's arguments, for listeners.
std::string TipText(const Message::MsgArgs& args);
float TipSeconds(const Message::MsgArgs& args);

}  // namespace ZarnGame::Notices
