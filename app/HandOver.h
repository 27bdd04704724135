#pragma once
// Seams to subsystems that are built on top of the app shell. Each does what the caller
// needs of it until the subsystem installs itself: the tip logs its text, the server call
// is logged as not sent. Tests install recorders.
#include <functional>
#include <string>

namespace ZarnGame::HandOver {

// A short message at the bottom of the screen (the view system shows it).
void ShowTip(const std::string& text, float seconds);
void SetTipPresenter(std::function<void(const std::string&, float)> presenter);

// The online-time refresh call of the server call catalogue.
void RequestRefreshTime();
void SetRefreshTimeCall(std::function<void()> call);

}  // namespace ZarnGame::HandOver
