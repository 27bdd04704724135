#pragma once
// Sign-in with the app server at every start: a device without stored ids registers with
// its device identifiers, one with stored ids signs in again with them. The answer
// becomes the app's user record; then the saved chat histories are loaded and, once the
// loading view has filled, the first screens open (the first-run guide above the tab
// shell on first start, else the tab shell alone). Made by the start-up sequence once
// the device identifiers are in.
#include <memory>

#include "net/HttpCallBackArgs.h"
#include "net/ServerSheets.h"
#include "platform/core/GameObject.h"
#include "platform/core/Task.h"

class LaunchStart : public platform::Component {
 public:
  static constexpr const char* kGuideViewPath = "UI/TOP_UI/GuideView";
  static constexpr const char* kBaseViewPath = "UI/BASE_UI/BaseView";
  static constexpr const char* kGuideOverKey = "GUIDE_KEY_OVER";

  // Sends the registration or the sign-in.
  void Init();
  // Success callback of both calls: a usable answer finishes the sign-in.
  void Regiter_LoginCallBack(ZarnGame::HttpCallBackArgs* args);
  // Takes over a sign-in answer: the user record, the stored ids, the WeChat profile and
  // the allowance state. An answer without both ids stores none.
  static void SetLoginORegisterData(std::shared_ptr<UserInfoSheet> userInfoSheet);
  // Finishes the sign-in and opens the first screens when the loading view is done.
  platform::Task<> LoginSuccess(std::shared_ptr<UserInfoSheet> userInfoSheet);
};
