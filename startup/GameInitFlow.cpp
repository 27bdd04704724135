// The configuration fetch and the version gate of the start-up.
#include <functional>
#include <memory>
#include <utility>

#include "signin/LaunchStart.h"
#include "app/DataKeys.h"
#include "app/DataManager.h"
#include "app/GameInit.h"
#include "startup/GameInitFlow.h"

#include "startup/AppRoot.h"
#include "startup/LocalServer.h"
#include "app/Global.h"
#include "app/Events.h"
#include "app/MessageManager.h"
#include "chat/QuestionAllData.h"
#include "startup/LaunchGame.h"
#include "startup/LoadingView.h"
#include "net/CustomWebRequest.h"
#include "net/HttpCallBackArgs.h"
#include "net/RequestWeb.h"
#include "net/UserData.h"
#include "platform/core/Awaitables.h"
#include "platform/core/Engine.h"
#include "platform/native/NativeClassNames.h"
#include "platform/native/NativeLayer.h"
#include "account/NativeBridge.h"
#include "popups/PopUpWin.h"
#include "popups/RetryView.h"
#include "popups/UpdateData.h"
#include "support/Log.h"
#include "support/PlatformPathUtil.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

using namespace ZarnGame;

namespace {
// The configuration request goes out before the loading view is built. An outcome that
// comes back before the view is built (inside the call, or within kQuickAnswer) waits here
// until the view listens for its amount.
constexpr double kQuickAnswer = 0.03;
struct HeldOutcome {
  bool holding = false;
  std::function<void()> outcome;
};
HeldOutcome& Held() {
  static HeldOutcome held;
  return held;
}

void Deliver(HttpCallBackArgs* args, void (*handle)(HttpCallBackArgs*)) {
  if (!Held().holding) {
    handle(args);
    return;
  }
  auto copy = args ? std::make_shared<HttpCallBackArgs>(*args) : nullptr;
  Held().outcome = [copy, handle] { handle(copy.get()); };
}
}  // namespace

platform::Task<> GameInitFlow::Init() {
  Held() = {.holding = true, .outcome = nullptr};
  try {
    RequestGameConfig();
    // A quick answer (the app's own server answers in a few milliseconds) is let in before
    // the loading view is built and taken in the same frame: the fixed wait then starts
    // from the frame it came in, and the view builds and draws inside that wait instead of
    // before it. A slower one does not keep the window empty: after kQuickAnswer the view
    // is built and the answer is taken when it comes.
    const double until = platform::Engine::Inst().UnscaledTime() + kQuickAnswer;
    co_await platform::WaitUntil(
        [until] { return Held().outcome || platform::Engine::Inst().UnscaledTime() >= until; });
    UIManager::Inst()->ShowView(UI::LoadingViewExtend::PATH);
  } catch (...) {
    Held() = {};
    throw;
  }
  if (auto outcome = std::exchange(Held(), {}).outcome) outcome();
  co_await platform::WaitUntil([] { return GameInit::getGameConfigTrue; });
  // The screens that follow the loading view compile while it waits: the agreement and
  // the guide only when they will show.
  std::vector<std::string> next;
  if (DataManager::Inst()->GetIntValue(DataKeys::GETPriv, 2) == 2) next.push_back(UI::PrivacyAgreementViewExtend::PATH);
  if (DataManager::Inst()->GetIntValue(LaunchStart::kGuideOverKey, 0) == 0) next.push_back(UI::GuideViewExtend::PATH);
  next.push_back(UI::BaseViewExtend::PATH);
  next.push_back(UI::ChatAIMainViewExtend::PATH);
  platform::Spawn(UIManager::Inst()->PreloadViews(std::move(next)));
  platform::Spawn(PrepareTabShell());
  co_await platform::WaitSeconds(0.7);
  LaunchGame::InitQDSDK();
  platform::Spawn(ReleaseStartScreens());
}

platform::Task<> GameInitFlow::PrepareTabShell() {
  // The preset cards are complete once the loading has filled (their icon downloads are
  // its last 70); sign-in may open the shell first, and then there is nothing to do.
  co_await platform::WaitUntil(
      [] { return GameInit::LoadingSuccess() || UIManager::Inst()->HasView(UI::BaseViewExtend::PATH); });
  UIManager* ui = UIManager::Inst();
  if (ui->HasView(UI::BaseViewExtend::PATH)) co_return;
  // The saved history is stored on the device, whoever signs in; sign-in reads it again
  // from the same store before the shell opens.
  QuestionAllData::Inst()->LoadChat_ProData();
  ui->PrepareView(UI::BaseViewExtend::PATH);
}

platform::Task<> GameInitFlow::ReleaseStartScreens() {
  co_await platform::WaitUntil([] {
    UIManager* ui = UIManager::Inst();
    return ui->IsShow(UI::BaseViewExtend::PATH) && !ui->IsShow(UI::LoadingViewExtend::PATH);
  });
  UIManager* ui = UIManager::Inst();
  if (platform::ui::Node loading = ui->GetViewInstance(UI::LoadingViewExtend::PATH)) loading.Destroy();
  if (platform::ui::Node cover = ui->StartNoNetImg()) cover.Destroy();
}

void GameInitFlow::RequestGameConfig() {
  if (!LocalServer::Trouble().empty()) {
    // The app's own server is not there: nothing else is asked in its stead.
    HttpCallBackArgs none;
    none.HasError = true;
    none.Failure = HttpFailureType::Transport;
    GameConfigFailed(&none);
    return;
  }
  RequestWeb::RequestGameConfig([](HttpCallBackArgs* args) { Deliver(args, &GameInitFlow::InitGameConfig); },
                                [](HttpCallBackArgs* args) { Deliver(args, &GameInitFlow::GameConfigFailed); });
}

void GameInitFlow::GameConfigFailed(HttpCallBackArgs* args) {
  if (args && args->Failure == HttpFailureType::ServerError) {
    // The server was reached and refused (a stored identity it no longer knows, say): the
    // network is not at fault and asking again would get the same answer. The start-up
    // goes on without the server's configuration; sign-in then sorts out the identity.
    Log::W("start-up: the server refused the configuration ({0} {1}); going on without it", args->dataCode,
           args->DataMsg);
    HttpCallBackArgs none;
    InitGameConfig(&none);
    return;
  }
  Log::W("start-up: the configuration fetch failed ({0}); the network pop-up offers a retry",
         args ? static_cast<int>(args->Failure) : -1);
  if (const std::string trouble = LocalServer::Trouble(); !trouble.empty()) {
    // The app's own server is not there: asking again starts it again. The settings file
    // or --server can name another server instead.
    UIManager::Inst()->ShowView(UI::RetryViewExtend::PATH,
                                RetryViewData{"本机服务器未能启动", trouble + "。可以重试，或用 --server 指定服务器地址启动应用",
                                              [] {
                                                std::string why;
                                                const std::string url = LocalServer::Restart(&why);
                                                if (!url.empty()) UseServer(url);
                                                RequestGameConfig();
                                              }});
    return;
  }
  // A request that gave up after its sends has shown the network pop-up already; a server
  // error or an unusable answer has not.
  if (!PopUpWin::IsShow) CustomWebRequest::ShowNetworkPopUp();
  if (!PopUpWin::IsShow) {
    // No pop-up could show (its table is unreadable): the plain failure dialog asks instead.
    UIManager::Inst()->ShowView(UI::RetryViewExtend::PATH,
                                RetryViewData{"网络异常", "无法连接到网络或服务器，请检查网络连接后重试", [] { RequestGameConfig(); }});
    return;
  }
  // Closing the pop-up on screen fetches again; the loading view waits meanwhile.
  PopUpWin::AddGoOnCustomListener([] { RequestGameConfig(); });
}

void GameInitFlow::InitGameConfig(HttpCallBackArgs* args) {
  std::shared_ptr<GameConfigSheet> sheet = args ? args->Json2T<GameConfigSheet>() : nullptr;
  GlobalRecords::gameConfig = sheet ? *sheet : GameConfigSheet{};
  GameInit::apkPath = PlatformPathUtil::GetVersionPath("test", Global::version_Game);
  const GameConfigSheet& config = GlobalRecords::gameConfig;
  if (config.success != 1) {
    Message::MessageManager::Inst()->Publish(LoadingProgressed{UI::LoadingConfig::loadingGetConfig});
    GameInit::getGameConfigTrue = true;
    LaunchGame::RunCatalogueLoader();
    return;
  }
  GameInit::callBack = &GameInitFlow::updateCallBack;
  Log::I("需要更新");
  VersionUpdateUtil::VersionViewPath = UI::VerUpdateViewExtend::PATH;
  UpdateData update;
  update.url = config.apk_url;
  update.msg = config.msg;
  update.DownSuccessCallBack = GameInit::callBack;
  update.apkPath = GameInit::apkPath;
  update.apkSha256 = config.apk_sha256;
  UIManager::Inst()->ShowView(VersionUpdateUtil::VersionViewPath, update);
}

bool GameInitFlow::updateCallBack() {
  // The update screen calls this only for a whole, checked package.
  auto& layer = platform::NativeLayer::Inst();
  platform::NativeRef installer = layer.New(platform::NativeClass::Installer, {});
  const platform::NativeValue installing =
      layer.Call(installer, "InstallApk", {NativeBridge::CurrentActivity(), GameInit::apkPath});
  // An installer that cannot install says false; the phone's starts the system installation.
  const bool* answer = std::get_if<bool>(&installing);
  return !answer || *answer;
}
