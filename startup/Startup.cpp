#include "startup/Startup.h"

#include "app/GameConfig.h"
#include "app/Global.h"
#include "app/LifeCycle.h"
#include "app/Events.h"
#include "app/MessageManager.h"
#include "signin/LaunchStart.h"
#include "startup/LaunchGame.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/CheckChatMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "platform/core/Engine.h"
#include "startup/ViewBindings.h"
#include "net/ProjectID.h"
#include "net/crypto/CryptoSettings.h"
#include "membership/MembershipListeners.h"
#include "platform/native/DesktopNativeLayer.h"
#include "platform/qt/WeChatSheets.h"
#include "support/Log.h"
#include "support/Settings.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame {

void ApplyBuildSettings(const AppOptions& options) {
  const nlohmann::json& all = Settings::All();
  if (all.is_object() && all.contains("game_config")) Global::local_gameConfig = GameConfig::FromJson(all["game_config"]);
  if (options.log) Global::local_gameConfig.ShowLog = true;
  const GameConfig& c = Global::local_gameConfig;
  Log::IsActive(c.ShowLog, static_cast<int>(c.LogType));
  Global::ShowFPS = c.ShowFPS && c.developType != DevelopType::Release;
}

void RunStartUp(const AppOptions& options) {
  std::string error;
  if (!Encryption::ApplyCryptoSettings(Settings::All(), &error)) Log::E("settings: " + error);
  Global::KEY = Settings::Text("/local_des_key", Global::KEY);
  if (!options.server.empty()) {
    ProjectIDUtil::SetServerOverride(options.server);
    // The outside services live on the same host unless the settings file names others.
    std::string base = options.server.back() == '/' ? options.server : options.server + "/";
    if (!Settings::OverrideNames("/moderation/url"))
      Settings::Merge({{"moderation", {{"url", base + "audit/v2/syncText?"}}}});
    if (!Settings::OverrideNames("/wechat/api_host")) Settings::Merge({{"wechat", {{"api_host", base}}}});
  }
  platform::NativeLayer::Install(std::make_unique<platform::DesktopNativeLayer>(Settings::All()));
  InstallChatListeners();
  InstallMembershipListeners();
  InstallNativeMessageReceiver();
  platform::ui::WeChatSheets::Install();
  LaunchGame::SetCatalogueLoader([] { platform::Spawn(ChatMsgDataMgr::InitConfig()); });
  LaunchGame::SetSignIn([] {
    platform::GameObject* entry = platform::Engine::Inst().Find(LaunchGame::kObjectName);
    if (!entry) entry = platform::Engine::Inst().CreateGameObject("LaunchStart");
    LaunchStart* start = entry->GetComponent<LaunchStart>();
    if (!start) start = entry->AddComponent<LaunchStart>();
    start->Init();
  });
  // A deleted account: the device starts afresh as a new user.
  static Message::Subscription accountDeleted;
  Message::MessageManager::Inst()->Resubscribe<AccountDeleted>(accountDeleted, [](const AccountDeleted&) {
    // The screens that hold the deleted user's conversations are built anew when the
    // fresh start shows the tab shell again: nothing of the old chats stays on screen.
    for (const std::string* path :
         {&UI::BaseViewExtend::PATH, &UI::ChatAIMainViewExtend::PATH, &UI::ChatAIMainMidViewExtend::PATH,
          &UI::ChatAISecondViewExtend::PATH, &UI::ChatAIMainRightViewExtend::PATH, &UI::ChatAIThirdViewExtend::PATH})
      UIManager::Inst()->DestroyView(*path);
    ChatServerMsgMgr::m_chat_chatID.clear();
    LaunchStart::ResetStart();
    LaunchGame::StartAfresh();
  });
  // The entry object starts the sequence on the first frame.
  LaunchGame::CreateEntry(Global::local_gameConfig);
}

}  // namespace ZarnGame
