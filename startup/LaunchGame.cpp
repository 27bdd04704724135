/*
 * Carries the start-up from the entry object to the hand-over to sign-in. CreateEntry builds the
 * object, whose Start spawns the game's start once; after the configuration fetch, InitQDSDK
 * passes the privacy gate and goes on to the native calls. Sign-in and the catalogue loader are
 * functions installed from outside, so they must be set before the step that runs them, or that
 * step only logs a warning. The rest fills in device values and reports and retries trouble with
 * the local stores. The progress flags are shared by the whole process, and Reset clears them.
 */
#include "startup/LaunchGame.h"

#include <array>
#include <memory>

#include "account/EquipmentParametersData.h"
#include "account/NativeBridge.h"
#include "app/DataKeys.h"
#include "app/DataManager.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "net/ChanelsData.h"
#include "net/ProjectID.h"
#include "net/ServerPara.h"
#include "platform/core/ConversationStore.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/SystemInfo.h"
#include "platform/net/HttpClient.h"
#include "platform/native/NativeClassNames.h"
#include "support/Log.h"
#include "support/PlatformPathUtil.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"
#include "support/Singletons.h"

using namespace ZarnGame;
using ZarnGame::Data::EquipmentParametersData;

namespace {
// A static inside a function is made on first use, so the slot is ready even if something reaches
// it during static initialisation.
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
  // Release forces the frame rate display off; other types leave it as it was set.
  if (type == DevelopType::Release) Global::ShowFPS = false;
  Global::DevolopType = static_cast<int>(type);
}

platform::GameObject* LaunchGame::CreateEntry(const GameConfig& config) {
  platform::GameObject* entry = platform::Engine::Inst().CreateGameObject(kObjectName);
  // The configuration component goes on before LaunchGame, so it is already there when LaunchGame
  // begins to run.
  entry->AddComponent<LaunchConfig>()->gameConfig = config;
  entry->AddComponent<LaunchGame>();
  return entry;
}

void LaunchGame::SetSignIn(std::function<void()> signIn) { SignIn() = std::move(signIn); }
void LaunchGame::SetCatalogueLoader(std::function<void()> loader) { CatalogueLoader() = std::move(loader); }

// GameInitFlow::InitGameConfig calls this when no update is due; on the update path the loader is
// not started.
void LaunchGame::RunCatalogueLoader() {
  if (CatalogueLoader())
    CatalogueLoader()();
  else
    Log::W("start-up: no catalogue loader installed; the loading bar waits for its 70");
}

// Clearing isInit lets the next entry object start again, and emptying the two slots drops
// whatever the installed functions captured.
void LaunchGame::Reset() {
  m_OutTime = 0;
  m_IsOutTime = false;
  isInit = false;
  SignIn() = nullptr;
  CatalogueLoader() = nullptr;
}

void LaunchGame::Awake() {
  // Registered in Awake, which comes before Start, so the listener is in place before the start-up
  // task is spawned.
  OnMessage("GetUMOaid", [this](const std::string& id) { GetUMOaid(id); });
}

void LaunchGame::Start() {
  // The flag belongs to the class, not the object, so a second entry object does not start the
  // game again.
  if (isInit) return;
  isInit = true;
  platform::Spawn(StartGame(SelfHandle<LaunchGame>()));
}

void LaunchGame::PreconnectServer(DevelopType type) {
  const ProjectID* id = ProjectIDUtil::GetProjectID();
  if (!id) return;
  // Any type other than Release picks the debug address.
  platform::net::Preconnect(type == DevelopType::Release ? id->ReleaseUri() : id->DebugUri());
}

// Installs functions rather than values, so the system information is read when a source is asked.
void LaunchGame::InstallDeviceSources() {
  auto& sources = ServerParaSources::Current();
  sources.op_ver = [] { return platform::System().operatingSystem; };
  sources.device = [] { return platform::System().deviceName; };
  sources.device_model = [] { return platform::System().deviceModel; };
}

void LaunchGame::TellIfStoreInMemory() {
  using Condition = platform::PrefsStore::Condition;
  const platform::PrefsStore& store = platform::PrefsStore::Default();
  // Added only to the conditions in which this run's changes are lost; the MovedAside message goes
  // without it.
  const std::string notKept = "，本次运行的设置和记录不会保存";
  switch (store.StoreCondition()) {
    case Condition::Fine: return;
    case Condition::MovedAside:
      // With 12 entries recovered the tip says that 12 were found again; with none it says the app
      // starts as for a new user.
      Notices::ShowTip("本地数据已损坏，已另存为 " + store.MovedAsidePath() +
                           (store.RecoveredCount() > 0
                                ? "，已找回其中 " + std::to_string(store.RecoveredCount()) + " 项可读的记录"
                                : "，应用以新用户启动"),
                       3.5f);
      return;
    case Condition::Folder: Notices::ShowTip("数据文件是一个文件夹：" + store.Path() + notKept, 3.5f); return;
    case Condition::ForeignDatabase:
      Notices::ShowTip("数据文件不是本应用的数据库：" + store.Path() + notKept, 3.5f);
      return;
    case Condition::ReadOnly:
    case Condition::Full:
      Notices::ShowTip(std::string(store.StoreCondition() == Condition::ReadOnly ? "数据目录只读：" : "数据目录已满：") +
                           platform::PersistentDataPath() + "，已读出原有的 " + std::to_string(store.RecoveredCount()) +
                           " 项记录" + notKept,
                       3.5f);
      return;
    case Condition::Unusable:
      Notices::ShowTip("无法写入数据目录 " + platform::PersistentDataPath() + notKept, 2.5f);
      return;
  }
}

void LaunchGame::InstallStoreRetry() {
  platform::PrefsStore* prefs = &platform::PrefsStore::Default();
  platform::ConversationStore* conversations = &platform::ConversationStore::Default();
  // One episode for both stores: told when the first one's writes start to wait, and that
  // they are stored once neither has any waiting.
  auto troubled = std::make_shared<std::array<bool, 2>>();
  // An empty cause means that store's trouble is over. If the settings store fails, then the
  // conversations, then the first recovers and then the second, only the first and last of these
  // four steps show a tip.
  auto listen = [troubled](size_t which) {
    return [troubled, which](const std::string& cause) {
      // Has to be read before the flag changes, as the tips depend on comparing the two states.
      const bool before = (*troubled)[0] || (*troubled)[1];
      (*troubled)[which] = !cause.empty();
      const bool now = (*troubled)[0] || (*troubled)[1];
      if (now && !before) Notices::ShowTip("历史记录无法保存：" + cause, 3.5f);
      if (!now && before) Notices::ShowTip("历史记录已恢复保存", 3.5f);
    };
  };
  prefs->SetWriteTroubleListener(listen(0));
  conversations->SetWriteTroubleListener(listen(1));
  platform::Engine::Inst().AddUpdateHook([prefs, conversations] {
    const double now = platform::Engine::Inst().UnscaledTime();
    // Checked on each update; the store gets the current time and decides itself whether a retry
    // is due.
    if (prefs->HasUnsavedWrites()) prefs->RetryWhenDue(now);
    if (conversations->HasUnsavedWrites()) conversations->RetryWhenDue(now);
  });
}

void LaunchGame::GetQD() {
  auto& layer = platform::NativeLayer::Inst();
  platform::NativeRef context = platform::AsRef(layer.Call(NativeBridge::ChannelActivity(), "getApplicationContext", {}));
  std::string channel = platform::AsText(layer.Call(context, "GetC", {}));
  // An empty answer leaves the channel that was set before.
  if (!channel.empty()) Data::ChanelsData::channel() = channel;
}

void LaunchGame::CallAndroidAPIGetMac() {
  EquipmentParametersData::SetMac(
      platform::AsText(platform::NativeLayer::Inst().CallStatic(platform::NativeClass::WXBridge, "getMacAddress", {})));
}

void LaunchGame::CallAndroidUmAPIGetOaid(const platform::NativeRef& activity) {
  // The result of the call is not used; an id is taken in through GetUMOaid.
  platform::NativeLayer::Inst().Call(NativeBridge::Application(), "GetOaid", {activity});
}

void LaunchGame::GetUMOaid(const std::string& id) {
  // An empty or one-character answer is ignored and the stored id stays.
  if (id.size() >= 2) EquipmentParametersData::SetOaid(id);
}

// The native calls are passed as the gate's action, so they do not run until the gate lets them.
void LaunchGame::InitQDSDK() { ShowPA_View(&LaunchGame::GetAndroidData); }

// The argument only names the caller in the warning.
void LaunchGame::RunSignIn(const char* what) {
  if (SignIn())
    SignIn()();
  else
    Log::W(std::string("start-up: no sign-in installed; the ") + what + " ends here");
}

void LaunchGame::StartAfresh() {
  ShowPA_View([] { RunSignIn("fresh start"); });
}

void LaunchGame::ShowPA_View(std::function<void()> action) {
  // 2 is also the default, so a device with no stored answer gets the agreement.
  // GameInitFlow::Init makes the same test to choose which views to preload; change both together.
  if (DataManager::Inst()->GetIntValue(DataKeys::GETPriv, 2) == 2) {
    // The action travels with the view and has not run when this returns, whereas without the view
    // it runs before the return. Callers must not count on either.
    UIManager::Inst()->ShowView(UI::PrivacyAgreementViewExtend::PATH, ApViewData{std::move(action)});
    return;
  }
  action();
}

void LaunchGame::GetAndroidData() { platform::Spawn(InitAsObjCall()); }

// Adds up frame times until three seconds have passed: at 0.016 s a frame, about 188 frames.
// Setting m_IsOutTime elsewhere ends the wait at the next frame's end. Both fields are shared, so
// only one such timer can run at a time.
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

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
// The variable exists only so that its initialiser registers the reset at program start.
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { LaunchGame::Reset(); });
}  // namespace
