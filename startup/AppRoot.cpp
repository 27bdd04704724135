// The composition root: every long-lived manager of the app is made here and every listener
// installed here, in this order, which is the start-up order.
//
// At launch (RunStartUp; main has loaded the settings and made the window and the engine):
//   1. settings      the cipher settings, the local store key, the server address (and with
//                    it the moderation and WeChat API hosts unless the settings name others)
//   2. native layer  the desktop stand-in for the Android native layer
//   3. managers      MessageManager (the bus), DataManager (the stored values)
//   4. bus listeners chat, membership, native message receiver, WeChat sheets
//   5. hooks         the catalogue loader and the sign-in the sequence runs later
//   6. listener      a deleted account starts afresh
//   7. entry object  LaunchGame with its LaunchConfig; the engine starts it on the first frame
// On the entry's first frame (LaunchGame::StartGame):
//   8. build configuration into the shared state, the stored music and sound switches
//   9. managers      LoadManager, once the load type is set
//  10. preconnect    the app server's connection opens (when the build asks the network)
//  11. views         UILayerMgr, UIManager; the UI layers and view system, PopUpWin::Listen,
//                    WebViewHost::Listen, QuitView::Listen (the desktop's quit dialog),
//                    the view bindings
//  12. sources       the device members of the sign-in body
//  13. components    ObservableMgr on the entry object; the stored-in-memory tip; the channel;
//                    the developer type; the version
//  14. bus listeners the net listeners
//  15. lifecycle     LifeCycleManager and HttpManager (engine components) made, the registry
//                    started with HttpManager; HttpManager's web request interface
//  16. managers      QuestionAllData, GridDataSourceMgr, ChatMainRightViewMgr; PayManager,
//                    WXLogin; WebViewHost
//  17. sequence      GameInitFlow: the loading view, the configuration fetch and version
//                    gate, the privacy gate
// After the privacy gate (LaunchGame::InitAsObjCall), each native service optional:
//  18. ad SDK listeners, analytics, MAC address
//  19. receiver      the native message receiver object with DeviceIDHelperObject; then the
//                    manager DeviceIDHelper
//  20. OAID, analytics OAID, WeChat, ad SDK (AdPlayer), the identifier watch (at most 3 s)
//  21. sign-in
// The other always-there engine components (PoolManager, GameManager, AudioManager, EFPS,
// XunFei) stay made on their first Inst(): the engine updates and tears down objects in the
// order they were made, so making them here would change that order; the speech engine is
// loaded only when the app first reads aloud. The scene places ObservableMgr,
// DeviceIDHelperObject and GuideController.
#include "startup/AppRoot.h"

#include "account/DeviceIDHelper.h"
#include "account/DeviceIDHelperObject.h"
#include "account/EquipmentParametersData.h"
#include "account/NativeBridge.h"
#include "ads/ADMgr.h"
#include "app/DataManager.h"
#include "app/GameConfig.h"
#include "app/Global.h"
#include "app/Events.h"
#include "app/LifeCycle.h"
#include "app/MessageManager.h"
#include "app/ObservableMgr.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/CheckChatMgr.h"
#include "membership/MembershipListeners.h"
#include "net/ChanelsData.h"
#include "net/CustomWebRequest.h"
#include "net/HttpManager.h"
#include "net/NetListeners.h"
#include "net/ProjectID.h"
#include "crypto/CryptoSettings.h"
#include "platform/core/Engine.h"
#include "platform/native/DesktopNativeLayer.h"
#include "platform/native/NativeClassNames.h"
#include "platform/qt/AdPlayer.h"
#include "platform/qt/WeChatSheets.h"
#include "popups/DisplaySettings.h"
#include "popups/PopUpWin.h"
#include "popups/WebViewHost.h"
#include "popups/QuitView.h"
#include "signin/LaunchStart.h"
#include "startup/GameInitFlow.h"
#include "startup/LaunchGame.h"
#include "startup/Managers.h"
#include "startup/ViewBindings.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "support/Settings.h"
#include "ui/TemplateComponents.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

#ifndef ZARN_VERSION
#define ZARN_VERSION "1.0.3"
#endif

namespace ZarnGame {

void ApplyBuildSettings(const AppOptions& options) {
  const nlohmann::json& all = Settings::All();
  if (all.is_object() && all.contains("game_config")) Global::local_gameConfig = GameConfig::FromJson(all["game_config"]);
  if (options.log) Global::local_gameConfig.ShowLog = true;
  const GameConfig& c = Global::local_gameConfig;
  Log::IsActive(c.ShowLog, static_cast<int>(c.LogType));
  Global::ShowFPS = c.ShowFPS && c.developType != DevelopType::Release;
}

void UseServer(const std::string& url) {
  ProjectIDUtil::SetServerOverride(url);
  // The outside services live on the same host unless the settings file names others.
  std::string base = url.back() == '/' ? url : url + "/";
  if (!Settings::OverrideNames("/moderation/url"))
    Settings::Merge({{"moderation", {{"url", base + "audit/v2/syncText?"}}}});
  if (!Settings::OverrideNames("/wechat/api_host")) Settings::Merge({{"wechat", {{"api_host", base}}}});
}

void RunStartUp(const AppOptions& options) {
  // 1. settings
  std::string error;
  if (!Encryption::ApplyCryptoSettings(Settings::All(), &error)) Log::E("settings: " + error);
  Global::KEY = Settings::Text("/local_des_key", Global::KEY);
  if (!options.server.empty()) UseServer(options.server);
  // 2. native layer
  platform::NativeLayer::Install(std::make_unique<platform::DesktopNativeLayer>(Settings::All()));
  // 3. managers
  Managers::MakeApp();
  // 4. bus listeners
  InstallChatListeners();
  InstallMembershipListeners();
  InstallNativeMessageReceiver();
  platform::ui::WeChatSheets::Install();
  // 5. hooks
  LaunchGame::SetCatalogueLoader([] { platform::Spawn(ChatMsgDataMgr::InitConfig()); });
  LaunchGame::SetSignIn([] {
    platform::GameObject* entry = platform::Engine::Inst().Find(LaunchGame::kObjectName);
    if (!entry) entry = platform::Engine::Inst().CreateGameObject("LaunchStart");
    LaunchStart* start = entry->GetComponent<LaunchStart>();
    if (!start) start = entry->AddComponent<LaunchStart>();
    start->Init();
  });
  // 6. listener: a deleted account, the device starts afresh as a new user.
  static Message::Subscription accountDeleted;
  Message::MessageManager::Inst()->Resubscribe<AccountDeleted>(accountDeleted, [](const AccountDeleted&) {
    // The screens that hold the deleted user's conversations (and their ids) are built
    // anew when the fresh start shows the tab shell again: nothing of the old chats stays.
    for (const std::string* path :
         {&UI::BaseViewExtend::PATH, &UI::ChatAIMainViewExtend::PATH, &UI::ChatAIMainMidViewExtend::PATH,
          &UI::ChatAISecondViewExtend::PATH, &UI::ChatAIMainRightViewExtend::PATH, &UI::ChatAIThirdViewExtend::PATH})
      UIManager::Inst()->DestroyView(*path);
    LaunchStart::ResetStart();
    LaunchGame::StartAfresh();
  });
  // 7. entry object: it starts the sequence on the first frame.
  LaunchGame::CreateEntry(Global::local_gameConfig);
}

}  // namespace ZarnGame

using namespace ZarnGame;
using ZarnGame::Data::EquipmentParametersData;

// 11. views
void ZarnGame::UI::InitUI() {
  Managers::MakeViews();
  SetUpViewSystem();
  PopUpWin::Listen();
  WebViewHost::Listen();
  QuitView::Listen();
  RegisterViewBindings();
  InstallShortcuts();
}

platform::Task<> LaunchGame::StartGame(platform::Handle<LaunchGame> self) {
  try {
    auto& engine = platform::Engine::Inst();
    // 8. build configuration
    engine.SetRunInBackground(true);
    LaunchGame* launch = self.Get();
    if (!launch) co_return;
    launch->configComponent = launch->gameObject()->GetComponent<LaunchConfig>();
    if (!launch->configComponent) throw std::runtime_error("the entry object has no build configuration");
    const GameConfig config = launch->configComponent->gameConfig;
    Log::IsActive(config.ShowLog, static_cast<int>(config.LogType));
    Global::musicOn = DataManager::Inst()->GetIntValue("musicOn", 1) == 1;
    Global::soundOn = DataManager::Inst()->GetIntValue("soundOn", 1) == 1;
    DisplaySettings::ApplyStored();
    Global::local_gameConfig = config;

    // ObsoleteInitFun: the copies, in this order.
    Global::loadType = static_cast<int>(config.loadType);
    // 9. managers: resources load the way the build configuration says, from the first load on.
    LoadManager::SetLoadTypeSource([] { return Global::loadType; });
    if (LoadManager::Exists()) Log::W("start-up: the resource loader was made before the load type was set");
    Managers::MakeLoader();
    Global::readIDType = static_cast<int>(config.readIDType);
    Log::I("Init::: ReadIDType::: " + std::string(ReadIDTypeName(config.readIDType)));
    Global::ShowFPS = config.ShowFPS;
    Global::FreeLogin = config.FreeLogin;
    Global::IsAuditMode = config.IsAuditMode;
    Global::Retry = config.Retry;
    Global::RetryInterval = config.RetryInterval;
    Global::RequestWeb = config.developType != DevelopType::NoNet;
    Global::LoadEncryptionData = config.LoadEncryptionData;

    // 10. preconnect: the connection to the app server opens while the UI is set up, ready
    // for the configuration request (the address the build's server environment selects).
    if (Global::RequestWeb) PreconnectServer(config.developType);

    // 11. views
    PopUpWin::PopUpWinPath = UI::PopUpViewExtend::PATH;
    UI::InitUI();
    // 12. sources
    InstallDeviceSources();
    // 13. components: the refresh hub of the parts that are not components (the failed-reward retry).
    ObservableMgr::Init(launch->gameObject());
    TellIfStoreInMemory();
    InstallStoreRetry();
    GetQD();
    Develop(config.developType).Init();
    Global::version_Game = ZARN_VERSION;
    // 14. bus listeners
    InstallNetListeners();
    // 15. lifecycle: the registry's object, then the request engine's, then the start.
    LifeCycleManager* lifeCycle = LifeCycleManager::Create();
    HttpManager* http = HttpManager::Create();
    lifeCycle->Start({LifeObject::Of(http)});
    http->SetWebRequestIntface(std::make_shared<CustomWebRequest>());
    Managers::MakeNet();
    // 16. managers
    Managers::MakeChat();
    Managers::MakeMembership();
    Managers::MakePages();
    // 17. sequence
    co_await GameInitFlow::Init();
  } catch (const platform::TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    Log::E(std::string("start-up failed: ") + e.what());
  }
}

namespace {
// Each native service is optional for the run: one that fails is logged and the start-up
// goes on, so a missing piece of the native side never leaves the loading view up.
void NativeStep(const char* what, const std::function<void()>& step) {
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
  // 18. ad SDK listeners, analytics, MAC address
  NativeStep("ad SDK listeners", [] {
    ZarnGame::InstallAdListeners();
    ADMgr::RegisterSdkListeners();
  });
  NativeStep("analytics", [] {
    platform::NativeLayer::Inst().Call(NativeBridge::Application(), "UmengOpeninstallAliInit",
                                       {NativeBridge::CurrentActivity()});
  });
  NativeStep("MAC address", [] { CallAndroidAPIGetMac(); });
  // 19. receiver, then the identifier query that answers through it
  platform::GameObject* receiver = engine.Find(kReceiverObject);
  if (!receiver) receiver = engine.CreateGameObject(kReceiverObject);
  engine.DontDestroyOnLoad(receiver);
  if (!receiver->GetComponent<DeviceIDHelperObject>()) receiver->AddComponent<DeviceIDHelperObject>();
  Managers::MakeDeviceId();
  // 20. OAID, analytics OAID, WeChat, ad SDK, the identifier watch
  NativeStep("OAID", [] { DeviceIDHelper::Inst()->ObtainOaid(); });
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
  co_await platform::WaitUntil([] { return DeviceIDHelper::Inst()->isGetID || m_IsOutTime; });
  m_IsOutTime = true;
  // 21. sign-in
  Log::I("获取OAID:LaunchSDK: " + Log::MaskedId(EquipmentParametersData::Oaid()));
  RunSignIn("sequence");
}
