// The configuration fetch and the version gate of the start-up.
#include "signin/LaunchStart.h"
#include "app/DataKeys.h"
#include "app/DataManager.h"
#include "app/GameInit.h"
#include "startup/GameInitFlow.h"
#include "app/Global.h"
#include "app/MessageManager.h"
#include "startup/LaunchGame.h"
#include "startup/LoadingView.h"
#include "net/HttpCallBackArgs.h"
#include "net/RequestWeb.h"
#include "net/UserData.h"
#include "platform/core/Awaitables.h"
#include "platform/core/Engine.h"
#include "popups/UpdateData.h"
#include "support/Log.h"
#include "support/PlatformPathUtil.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

using namespace ZarnGame;

platform::Task<> GameInitFlow::Init() {
  UIManager::Inst()->ShowView(UI::LoadingViewExtend::PATH);
  RequestWeb::RequestGameConfig(&GameInitFlow::InitGameConfig);
  co_await platform::WaitUntil([] { return GameInit::getGameConfigTrue; });
  // The screens that follow the loading view compile while it waits: the agreement and
  // the guide only when they will show.
  std::vector<std::string> next;
  if (DataManager::Inst()->GetIntValue(DataKeys::GETPriv, 2) == 2) next.push_back(UI::PrivacyAgreementViewExtend::PATH);
  if (DataManager::Inst()->GetIntValue(LaunchStart::kGuideOverKey, 0) == 0) next.push_back(UI::GuideViewExtend::PATH);
  next.push_back(UI::BaseViewExtend::PATH);
  next.push_back(UI::ChatAIMainViewExtend::PATH);
  platform::Spawn(UIManager::Inst()->PreloadViews(std::move(next)));
  co_await platform::WaitSeconds(0.7);
  LaunchGame::InitQDSDK();
}

void GameInitFlow::InitGameConfig(HttpCallBackArgs* args) {
  std::shared_ptr<GameConfigSheet> sheet = args ? args->Json2T<GameConfigSheet>() : nullptr;
  GlobalRecords::gameConfig = sheet ? *sheet : GameConfigSheet{};
  GameInit::apkPath = PlatformPathUtil::GetVersionPath("test", Global::version_Game);
  const GameConfigSheet& config = GlobalRecords::gameConfig;
  if (config.success != 1) {
    Message::MessageManager::Inst()->DispatchMsg(EventMsgID::UPDATE_LOADING_SCENE, {UI::LoadingConfig::loadingGetConfig});
    GameInit::getGameConfigTrue = true;
    LaunchGame::RunCatalogueLoader();
    return;
  }
  GameInit::callBack = &GameInitFlow::updateCallBack;
  Log::I("需要更新");
  VersionUpdateUtil::VersionViewPath = UI::VerUpdateViewExtend::PATH;
  UIManager::Inst()->ShowView(VersionUpdateUtil::VersionViewPath,
                              UpdateData{config.apk_url, config.msg, GameInit::callBack, GameInit::apkPath});
}

void GameInitFlow::updateCallBack() {
  // The update screen hands the package to the installer once it exists.
  Log::I("update package ready: " + GameInit::apkPath);
}
