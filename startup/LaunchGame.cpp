/*
 * Runs the start-up from the entry object to sign-in. Start spawns StartGame, which copies the
 * build configuration into Global, sets up UI and networking, and awaits GameInitFlow::Init. That
 * flow calls InitQDSDK, which passes the privacy gate and spawns InitAsObjCall for the native
 * services; sign-in follows once the device id is in or the time limit of CheckOutTime has passed.
 * Sign-in and the catalogue loader are hooks set from outside, and each must be installed before
 * the sequence reaches it, or only a warning is logged.
 */
#include "startup/LaunchGame.h"

#include "account/DeviceIDHelper.h"
#include "account/DeviceIDHelperObject.h"
#include "account/EquipmentParametersData.h"
#include "account/NativeBridge.h"
#include "ads/ADMgr.h"
#include "app/DataKeys.h"
#include "app/DataManager.h"
#include "app/GameInit.h"
#include "app/Global.h"
#include "app/LifeCycle.h"
#include "app/Notices.h"
#include "app/ObservableMgr.h"
#include "net/ChanelsData.h"
#include "net/CustomWebRequest.h"
#include "net/HttpManager.h"
#include "net/NetListeners.h"
#include "net/ProjectID.h"
#include "net/ServerPara.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/SystemInfo.h"
#include "platform/net/HttpClient.h"
#include "support/LoadManager.h"
#include "platform/native/NativeClassNames.h"
#include "platform/qt/AdPlayer.h"
#include "popups/PopUpWin.h"
#include "support/Log.h"
#include "support/PlatformPathUtil.h"
#include "ui/UIManager.h"
#include "startup/GameInitFlow.h"
#include "startup/ViewBindings.h"
#include "ui/ViewPaths.h"

using namespace ZarnGame;
using ZarnGame::Data::EquipmentParametersData;

#ifndef ZARN_VERSION
// Used only when the build does not define the version; StartGame copies it to
// Global::version_Game.
#define ZARN_VERSION "1.0.3"
#endif

namespace {
// The hook lives in a function-local static, made on first use, so it can be set from other static
// initialisers too. It is empty until SetSignIn and again after Reset.
std::function<void()>& SignIn() {
  static std::function<void()> f;
  return f;
}
std::function<void()>& CatalogueLoader() {
  static std::function<void()> f;
  return f;
}
}  // namespace

ZarnGame::Develop::Develop(DevelopType type) {
  // A release build never shows the frame rate, whatever the configuration says. This holds
  // because StartGame constructs Develop after copying config.ShowFPS; the other way round the
  // copy would win.
  if (type == DevelopType::Release) Global::ShowFPS = false;
  Global::DevolopType = static_cast<int>(type);
}

platform::GameObject* LaunchGame::CreateEntry(const GameConfig& config) {
  platform::GameObject* entry = platform::Engine::Inst().CreateGameObject(kObjectName);
  // The configuration is attached and filled before LaunchGame is added, because StartGame looks
  // it up on the same object and throws without it.
  entry->AddComponent<LaunchConfig>()->gameConfig = config;
  entry->AddComponent<LaunchGame>();
  return entry;
}

void LaunchGame::SetSignIn(std::function<void()> signIn) { SignIn() = std::move(signIn); }
void LaunchGame::SetCatalogueLoader(std::function<void()> loader) { CatalogueLoader() = std::move(loader); }

void LaunchGame::RunCatalogueLoader() {
  if (CatalogueLoader())
    CatalogueLoader()();
  else
    Log::W("start-up: no catalogue loader installed; the loading bar waits for its 70");
}

// Makes a new start possible: Start runs again once isInit is false. Both hooks are dropped as
// well and have to be installed anew.
void LaunchGame::Reset() {
  m_OutTime = 0;
  m_IsOutTime = false;
  isInit = false;
  SignIn() = nullptr;
  CatalogueLoader() = nullptr;
}

void LaunchGame::Awake() {
  OnMessage("GetUMOaid", [this](const std::string& id) { GetUMOaid(id); });
}

void LaunchGame::Start() {
  if (isInit) return;
  isInit = true;
  // The coroutine gets a handle, not this, so that it can tell when the entry object is gone.
  platform::Spawn(StartGame(SelfHandle<LaunchGame>()));
}

platform::Task<> LaunchGame::StartGame(platform::Handle<LaunchGame> self) {
  try {
    auto& engine = platform::Engine::Inst();
    // Init
    engine.SetRunInBackground(true);
    LaunchGame* launch = self.Get();
    if (!launch) co_return;
    launch->configComponent = launch->gameObject()->GetComponent<LaunchConfig>();
    if (!launch->configComponent) throw std::runtime_error("the entry object has no build configuration");
    // A copy, so the values no longer depend on the component once they are read.
    const GameConfig config = launch->configComponent->gameConfig;
    Log::IsActive(config.ShowLog, static_cast<int>(config.LogType));
    Global::musicOn = DataManager::Inst()->GetIntValue("musicOn", 1) == 1;
    Global::soundOn = DataManager::Inst()->GetIntValue("soundOn", 1) == 1;
    Global::local_gameConfig = config;

    // ObsoleteInitFun: the copies, in this order.
    Global::loadType = static_cast<int>(config.loadType);
    // Resources load the way the build configuration says, from the first load on.
    LoadManager::SetLoadTypeSource([] { return Global::loadType; });
    if (LoadManager::Exists()) Log::W("start-up: the resource loader was made before the load type was set");
    Global::readIDType = static_cast<int>(config.readIDType);
    Log::I("Init::: ReadIDType::: " + std::string(ReadIDTypeName(config.readIDType)));
    Global::ShowFPS = config.ShowFPS;
    Global::FreeLogin = config.FreeLogin;
    Global::IsAuditMode = config.IsAuditMode;
    Global::Retry = config.Retry;
    Global::RetryInterval = config.RetryInterval;
    // Set before the preconnect check below reads it; a NoNet build opens no connection.
    Global::RequestWeb = config.developType != DevelopType::NoNet;
    Global::LoadEncryptionData = config.LoadEncryptionData;

    // The connection to the app server opens while the UI is set up, ready for the
    // configuration request (the address the build's server environment selects).
    if (Global::RequestWeb) PreconnectServer(config.developType);

    // The pop-up path is set before GameInitFlow::Init, whose failed configuration fetch may need
    // the pop-up.
    PopUpWin::PopUpWinPath = UI::PopUpViewExtend::PATH;
    UI::InitUI();
    InstallDeviceSources();
    // The refresh hub of the parts that are not components (the failed-reward retry).
    ObservableMgr::Init(launch->gameObject());
    TellIfStoreInMemory();
    GetQD();
    Develop(config.developType).Init();
    // Must be set before GameInitFlow::Init: InitGameConfig builds the update package path from
    // it.
    Global::version_Game = ZARN_VERSION;
    InstallNetListeners();
    LifeCycleManager::Inst()->Start({LifeObject::Of(HttpManager::Inst())});
    // Installed before the configuration request goes out in the next statement.
    HttpManager::Inst()->SetWebRequestIntface(std::make_shared<CustomWebRequest>());
    co_await GameInitFlow::Init();
  } catch (const platform::TaskCancelled&) {
    // A cancellation is passed on to the task system; other standard exceptions are logged below
    // and end the sequence there.
    throw;
  } catch (const std::exception& e) {
    Log::E(std::string("start-up failed: ") + e.what());
  }
}

void LaunchGame::PreconnectServer(DevelopType type) {
  const ProjectID* id = ProjectIDUtil::GetProjectID();
  if (!id) return;
  // Only Release selects the release address; every other type that gets here uses the debug one.
  platform::net::Preconnect(type == DevelopType::Release ? id->ReleaseUri() : id->DebugUri());
}

void LaunchGame::InstallDeviceSources() {
  auto& sources = ServerParaSources::Current();
  sources.op_ver = [] { return platform::System().operatingSystem; };
  sources.device = [] { return platform::System().deviceName; };
  sources.device_model = [] { return platform::System().deviceModel; };
}

void LaunchGame::TellIfStoreInMemory() {
  // An empty reason means the store is not in memory, so there is nothing to tell.
  if (platform::PrefsStore::Default().InMemoryReason().empty()) return;
  Notices::ShowTip("无法写入数据目录 " + platform::PersistentDataPath() + "，本次运行的设置和记录不会保存", 2.5f);
}

void LaunchGame::GetQD() {
  auto& layer = platform::NativeLayer::Inst();
  platform::NativeRef context = platform::AsRef(layer.Call(NativeBridge::ChannelActivity(), "getApplicationContext", {}));
  std::string channel = platform::AsText(layer.Call(context, "GetC", {}));
  // An empty answer keeps the channel set earlier. InitAsObjCall later hands the value to the ad
  // SDK.
  if (!channel.empty()) Data::ChanelsData::channel() = channel;
}

void LaunchGame::CallAndroidAPIGetMac() {
  EquipmentParametersData::SetMac(
      platform::AsText(platform::NativeLayer::Inst().CallStatic(platform::NativeClass::WXBridge, "getMacAddress", {})));
}

void LaunchGame::CallAndroidUmAPIGetOaid(const platform::NativeRef& activity) {
  platform::NativeLayer::Inst().Call(NativeBridge::Application(), "GetOaid", {activity});
}

void LaunchGame::GetUMOaid(const std::string& id) {
  // Answers shorter than two characters, such as "" or "0", are ignored and leave the stored id
  // alone.
  if (id.size() >= 2) EquipmentParametersData::SetOaid(id);
}

void LaunchGame::InitQDSDK() { ShowPA_View(&LaunchGame::GetAndroidData); }

// Goes through the privacy gate again and then straight to sign-in, without repeating the native
// services. The hook is looked up when the action runs, not when it is handed over.
void LaunchGame::StartAfresh() {
  ShowPA_View([] {
    if (SignIn())
      SignIn()();
    else
      Log::W("start-up: no sign-in installed; the fresh start ends here");
  });
}

void LaunchGame::ShowPA_View(std::function<void()> action) {
  // An unset key reads as 2, the value that still calls for the agreement. The action then goes to
  // the agreement view and this returns at once; with another value the action runs before the
  // return.
  if (DataManager::Inst()->GetIntValue(DataKeys::GETPriv, 2) == 2) {
    UIManager::Inst()->ShowView(UI::PrivacyAgreementViewExtend::PATH, ApViewData{std::move(action)});
    return;
  }
  action();
}

void LaunchGame::GetAndroidData() { platform::Spawn(InitAsObjCall()); }

namespace {
// Each native service is optional for the run: one that fails is logged and the start-up
// goes on, so a missing piece of the native side never leaves the loading view up.
void NativeStep(const char* what, const std::function<void()>& step) {
  // The step runs synchronously. An exception ends only this step, so what comes after the
  // throwing call inside it is skipped while the later steps still run.
  try {
    step();
  } catch (const platform::TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    Log::E(std::string("native start-up failed: ") + e.what() + " (" + what + "); going on without it");
  }
}
}  // namespace

platform::Task<> LaunchGame::InitAsObjCall() {
  auto& engine = platform::Engine::Inst();
  NativeStep("ad SDK listeners", [] {
    ZarnGame::InstallAdListeners();
    ADMgr::RegisterSdkListeners();
  });
  NativeStep("analytics", [] {
    platform::NativeLayer::Inst().Call(NativeBridge::Application(), "UmengOpeninstallAliInit",
                                       {NativeBridge::CurrentActivity()});
  });
  NativeStep("MAC address", [] { CallAndroidAPIGetMac(); });
  // Looking before creating, here and for the component below, keeps a repeated pass from adding a
  // second receiver or helper. Both are in place before the OAID is asked for.
  platform::GameObject* receiver = engine.Find(kReceiverObject);
  if (!receiver) receiver = engine.CreateGameObject(kReceiverObject);
  engine.DontDestroyOnLoad(receiver);
  if (!receiver->GetComponent<DeviceIDHelperObject>()) receiver->AddComponent<DeviceIDHelperObject>();
  NativeStep("OAID", [] { DeviceIDHelper::inst()->ObtainOaid(); });
  NativeStep("analytics OAID", [] { CallAndroidUmAPIGetOaid(NativeBridge::CurrentActivity()); });
  NativeStep("WeChat", [] {
    platform::NativeLayer::Inst().CallStatic(platform::NativeClass::WXBridge, "WXInit",
                                             {NativeBridge::CurrentActivity()});
  });
  NativeStep("ad SDK", [] {
    platform::ui::AdPlayer::Install();
    ADMgr::InitGromore(Data::ChanelsData::channel());
  });
  platform::Spawn(CheckOutTime());
  // Whichever comes first ends the wait: the helper has its id, or CheckOutTime has raised
  // m_IsOutTime. Sign-in therefore goes ahead without an OAID when none arrives in time.
  co_await platform::WaitUntil([] { return DeviceIDHelper::inst()->isGetID || m_IsOutTime; });
  // When the id came first, this stops CheckOutTime, which sees the flag at its next frame and
  // ends.
  m_IsOutTime = true;
  Log::I("获取OAID:LaunchSDK: " + Log::MaskedId(EquipmentParametersData::Oaid()));
  if (SignIn())
    SignIn()();
  else
    Log::W("start-up: no sign-in installed; the sequence ends here");
}

// Adds up frame times until 3 seconds are reached: with frames of 0.02 s that takes about 150 of
// them. The flag is cleared at the start so that a timeout from an earlier pass does not count,
// and checked after each frame so that an id that arrived ends the count.
platform::Task<> LaunchGame::CheckOutTime() {
  m_OutTime = 0;
  m_IsOutTime = false;
  while (true) {
    co_await platform::EndOfFrame();
    if (m_IsOutTime) co_return;
    m_OutTime += static_cast<float>(platform::Engine::Inst().DeltaTime());
    if (m_OutTime >= 3.0f) {
      m_OutTime = 0;
      m_IsOutTime = true;
      co_return;
    }
  }
}
