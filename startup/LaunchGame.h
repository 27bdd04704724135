#pragma once
// The entry of the app: the entry object carries the build configuration (LaunchConfig)
// and the entry component (LaunchGame), which walks the start-up once per process. The
// order of its steps (the first frame's, and the native start-up's after the privacy gate)
// is listed and defined in AppRoot.cpp.
#include <functional>
#include <string>

#include "app/GameConfig.h"
#include "popups/PrivacyAgreementView.h"
#include "platform/core/GameObject.h"
#include "platform/core/Task.h"
#include "platform/native/NativeLayer.h"

namespace ZarnGame {

class LaunchConfig : public platform::Component {
 public:
  GameConfig gameConfig;
  bool showLog = false, showDefaultDefine = false, showInternalDefaultDefine = false, releaseDefaultDefine = false;
};

// Applies the developer type: a release build shows no frame-rate display.
class Develop {
 public:
  explicit Develop(DevelopType type);
  void Init() {}
};

}  // namespace ZarnGame

class LaunchGame : public platform::Component {
 public:
  static constexpr const char* kObjectName = "LaunchGame";
  static constexpr const char* kReceiverObject = "ReceivingAndroidMessagesObj";

  ZarnGame::LaunchConfig* configComponent = nullptr;
  static inline float m_OutTime = 0;
  static inline bool m_IsOutTime = false;
  static inline bool isInit = false;

  // Makes the entry object with its two components; the engine starts it on the next frame.
  static platform::GameObject* CreateEntry(const ZarnGame::GameConfig& config);

  static void InitQDSDK();
  // After the account was deleted (the data folder is empty now, the settings closed): the
  // start-up goes on from its privacy gate as on a first start: the agreement, a new
  // registration, the guide over the tab shell. The configuration, the loading, the
  // native services and the screens made in this run stand.
  static void StartAfresh();
  static void ShowPA_View(std::function<void()> action);
  static void GetAndroidData();
  static void GetQD();
  // Opens the connection to the app server of the given environment ahead of its first request.
  static void PreconnectServer(ZarnGame::DevelopType type);
  // The device members of the sign-in body, from what the machine says about itself.
  static void InstallDeviceSources();
  // A store that could not be used as it was: the user is told once what was found (a
  // broken file moved aside, a folder or another database in its place, a folder that
  // cannot be written).
  static void TellIfStoreInMemory();
  // Writes the store could not make are tried again on the engine clock (with the store's
  // back-off) and the user is told once that the history cannot be saved, and why.
  static void InstallStoreRetry();
  static void CallAndroidAPIGetMac();
  static void CallAndroidUmAPIGetOaid(const platform::NativeRef& activity);
  void GetUMOaid(const std::string& id);

  // Sign-in runs here once the identifier arrived or the watch ran out; installed by the
  // account layer (until then the sequence ends at this point, logged).
  static void SetSignIn(std::function<void()> signIn);
  // The mode catalogue loader started when the configuration is accepted.
  static void SetCatalogueLoader(std::function<void()> loader);
  static void RunCatalogueLoader();
  // The installed sign-in; without one the run logs that `what` ends here.
  static void RunSignIn(const char* what);
  // Tests: the process-wide state back to the start.
  static void Reset();

 protected:
  void Awake() override;
  void Start() override;

 private:
  static platform::Task<> StartGame(platform::Handle<LaunchGame> self);
  static platform::Task<> InitAsObjCall();
  static platform::Task<> CheckOutTime();
};
