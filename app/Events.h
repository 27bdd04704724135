#pragma once
// The events of the message bus (app/MessageManager.h), one struct each: what the layers
// below announce and the layer that owns the work acts on. Most are sent through
// app/Notices.h, which logs one that nobody hears.
#include <any>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

class RewardVideoCheckBack;  // the server's reward record (net/ServerSheets.h)

namespace ZarnGame {

// A short message at the bottom of the screen. Notices::ShowTip -> ui.
struct TipRequested {
  std::string text;
  float seconds = 0;
};

// Opens a view by its path ("UI/BASE_UI/BaseView") with the data that view reads (each
// view its own kind, hence open-ended). Notices::ShowView (chat engine, sign-in,
// membership, ads) -> ui.
struct ViewRequested {
  std::string path;
  std::any data;
};

// A server pop-up record (the JSON of `popUpContent`). Notices::OpenPopUp (net) -> popups.
struct PopUpRequested {
  nlohmann::json record;
};

// The back key found nothing of its own to close: the desktop asks before it quits (the
// quit dialog), where nobody hears this the key is pressed twice instead. app -> popups.
struct QuitConfirmRequested {};

// An exit pop-up switches every view off (the app only shows that pop-up until it quits).
// net -> ui.
struct ViewsSwitched {
  bool on = true;
};

// A loading amount out of 100. The config fetch and the catalogue loader -> the loading view.
struct LoadingProgressed {
  float amount = 0;
};

// Time to refresh the online time with the server. The app manager's loop -> net.
struct OnlineTimeRefreshDue {};

// Asks the registered user-data refresh callbacks to run. Only tests send it -> the app manager.
struct UserDataRefreshRequested {};

// The membership state: questions left today (-1: unlimited), the user type (0: none) and
// the membership's end day. net -> chat (the question allowance).
struct MembershipChanged {
  int questionsLeft = 0;
  int userType = 0;
  std::string endDay;
};

// A button asks for the membership screen: the plans are fetched, then PlansArrived.
// Settings, the pop-up buttons -> membership.
struct MembershipScreenRequested {
  // The back key's action once the membership screen closes (none: the app's own back).
  std::function<void()> back;
};

// The plan list arrived: the membership screen opens. net -> membership.
struct PlansArrived {};

// A screen asks to bind WeChat (the sign-in sheet). Settings -> membership.
struct WeChatBindRequested {};

// An agreement page to show in the app; once it closes, the back key runs backAction (none
// clears it). The WeChat sign-in -> popups.
struct AgreementPageRequested {
  enum class Page { PrivacyPolicy, UserAgreement };
  Page page = Page::PrivacyPolicy;
  std::function<void()> backAction;
};

// A share button: the text to share to a WeChat chat. The chat screens -> membership.
struct ShareRequested {
  std::string text;
};

// A button asks for a rewarded play, claimed under the event name (an sEventType's name);
// the button's own callback, if any, receives the server's reward record.
// The tab shell, the pop-up buttons -> ads.
struct RewardPlayRequested {
  std::string eventName;
  std::function<void(const RewardVideoCheckBack*)> onReward;
};

// The server registered a rewarded play: show the loaded video. net -> ads.
struct RewardVideoRegistered {};

// Load a rewarded video (after a silent re-login). net -> ads.
struct RewardVideoLoadRequested {};

// The server deleted the account and the device forgot it: start afresh as a new user.
// Settings -> startup.
struct AccountDeleted {};

}  // namespace ZarnGame
