#pragma once
// Seams to subsystems that are built on top of the app shell. Each does what the caller
// needs of it until the subsystem installs itself: the tip logs its text, the server call
// is logged as not sent. Tests install recorders.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/LifeCycle.h"

namespace ZarnGame::HandOver {

// A short message at the bottom of the screen (the view system shows it).
void ShowTip(const std::string& text, float seconds);
void SetTipPresenter(std::function<void(const std::string&, float)> presenter);
// A tip for developers: shown only while logging is on.
void ShowTipDebug(const std::string& text, float seconds);

// The online-time refresh call of the server call catalogue.
void RequestRefreshTime();
void SetRefreshTimeCall(std::function<void()> call);

// Opens the server pop-up window for a pop-up record (the JSON of `popUpContent`).
// Until the pop-up view exists the record is only logged by its title.
void OpenPopUp(const nlohmann::json& popUpContent);
void SetPopUpOpener(std::function<void(const nlohmann::json&)> opener);

// The view manager's master switch: once off, no view opens or closes any more. Kept
// here until the view manager installs its own switch.
bool ViewManagerOn();
void SetViewManagerOn(bool on);
void SetViewManagerSwitch(std::function<bool()> get, std::function<void(bool)> set);

// Opens the membership plans view for the plan list just received.
void OpenPlansView();
void SetPlansViewOpener(std::function<void()> opener);

// Opens a view by its path ("UI/BASE_UI/BaseView"), for callers below the view manager.
// Until the view manager installs itself the path is only logged.
void ShowView(const std::string& path);
void SetViewShower(std::function<void(const std::string&)> shower);

// The rewarded video: show the loaded one (after the server registered the play), and
// start a load (after a silent re-login).
void ShowRewardVideo();
void SetRewardVideoShower(std::function<void()> shower);
void LoadRewardVideo();
void SetRewardVideoLoader(std::function<void()> loader);

// The chat allowance state after a membership answer: questions left today (-1 =
// unlimited), the user type and the membership end day.
void ApplyMembership(int subscribeDailyNum, int userType, const std::string& subscribeEndDay);
void SetMembershipApplier(std::function<void(int, int, const std::string&)> applier);

// The HTTP manager lives in a layer above the app shell; that layer installs how the
// lifecycle registry makes it. Nothing while none is installed.
std::optional<LifeObject> MakeHttpManager();
void SetHttpManagerMaker(std::function<LifeObject()> maker);

}  // namespace ZarnGame::HandOver
