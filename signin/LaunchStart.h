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
  static constexpr const char* kRetryViewPath = "UI/TIP_UI_UP/RetryView";
  static constexpr const char* kNetworkFailTitle = "网络异常";
  static constexpr const char* kNetworkFailText = "无法连接到服务器，请检查网络后重试。";
  static constexpr const char* kServerFailTitle = "登录失败";
  static constexpr const char* kServerFailText = "服务器暂时无法完成登录，请稍后重试。";

  enum class SignInFailure { Network, Server };

  // Sends the registration or the sign-in.
  void Init();
  // Success callback of both calls: a usable answer finishes the sign-in; an answer without
  // a usable identity is a failed sign-in.
  void Regiter_LoginCallBack(ZarnGame::HttpCallBackArgs* args);
  // Error path: a refused sign-in forgets the stored identity and registers anew (once a
  // start); any other failure asks the user to retry or quit.
  void OnSignInError(ZarnGame::HttpCallBackArgs* args, bool registering);
  void Fail(SignInFailure why);
  // Non-empty ids of plain text: anything else is not stored as the identity.
  static bool IsValidIdentity(const UserInfoSheet& sheet);
  // A new start: tests, and the fresh start after the account was deleted.
  static void ResetStart() { s_registeredAfterRefusal = false; }
  // Takes over a sign-in answer: the user record, the stored ids, the WeChat profile and
  // the allowance state. An answer without both ids stores none.
  static void SetLoginORegisterData(std::shared_ptr<UserInfoSheet> userInfoSheet);
  // Finishes the sign-in and opens the first screens when the loading view is done.
  platform::Task<> LoginSuccess(std::shared_ptr<UserInfoSheet> userInfoSheet);

 private:
  bool _finished = false;  // this attempt ended (success or failure shown)
  static inline bool s_registeredAfterRefusal = false;
};
