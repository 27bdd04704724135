#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "account/DeviceIDHelper.h"
#include "account/EquipmentParametersData.h"
#include "account/NativeBridge.h"
#include "app/DataManager.h"
#include "app/GameInit.h"
#include "app/Events.h"
#include "app/MessageManager.h"
#include "app/Global.h"
#include "startup/GameInitFlow.h"
#include "startup/LaunchGame.h"
#include "startup/Managers.h"
#include "startup/AppRoot.h"
#include "account/ClientStoredServerData.h"
#include "app/ObservableMgr.h"
#include "net/SerParaAppend.h"
#include "platform/core/SystemInfo.h"
#include "startup/ViewBindings.h"
#include "net/ChanelsData.h"
#include "net/HttpCallBackArgs.h"
#include "net/HttpManager.h"
#include "net/ProjectID.h"
#include "net/SAccount.h"
#include "net/UserData.h"
#include "crypto/CryptoSettings.h"
#include "platform/core/Files.h"
#include "platform/native/DesktopNativeLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "popups/PopUpWin.h"
#include "net/DataBase.h"
#include "support/EFPS.h"
#include "support/Settings.h"
#include "tests/server/SandboxHarness.h"
#include "tests/ui/UiTest.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

using namespace ZarnGame;

namespace {

const char* kPlainView = R"(import QtQuick
Item { objectName: "View"; width: 1080; height: 2340 })";

class StartupTest : public uitest::UiTest {
 protected:
  // The start-up makes the managers itself, in its own order; the launch step that comes
  // before the entry object (the bus and the store) is the only one taken here, since
  // Launch() starts at the entry object.
  StartupTest() { makeManagers = false; }
  void SetUp() override {
    UiTest::SetUp();
    Managers::MakeApp();
    platform::SetPersistentDataPath(uitest::ResourceDir() + "/data-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(Settings::Load(std::string(ZARN_SOURCE_DIR) + "/resources/settings/defaults.json"));
    ASSERT_TRUE(Encryption::ApplyCryptoSettings(Settings::All()));
    // The sealed resources are made by the build, beside the program.
    for (const char* sealed : {"Data/ID/SettingIDCfg.txt", "Simulation_Pop.txt"}) {
      std::filesystem::path to = std::filesystem::path(uitest::ResourceDir()) / sealed;
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(std::filesystem::path(ZARN_RESOURCE_DIR) / sealed, to,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    uitest::WriteTemplate(UI::VerUpdateViewExtend::PATH, kPlainView);
    uitest::WriteTemplate(UI::PrivacyAgreementViewExtend::PATH, kPlainView);
    LaunchGame::SetSignIn([this] { signInAt = engine->Time(); });
    LaunchGame::SetCatalogueLoader([this] { ++catalogueLoads; });
  }
  void TearDown() override {
    platform::NativeLayer::Install(nullptr);
    UiTest::TearDown();
  }
  // The start-up as the program runs it, against `server`.
  void Launch(const std::string& server, GameConfig config = {}, nlohmann::json native = nlohmann::json::object()) {
    ProjectIDUtil::SetServerOverride(server);
    platform::NativeLayer::Install(std::make_unique<platform::DesktopNativeLayer>(nlohmann::json{{"native", native}}));
    config.ShowLog = true;  // so the log file tells what happened
    LaunchGame::CreateEntry(config);
  }
  bool Shows(const std::string& path) { return UIManager::Inst()->IsShow(path); }
  double LoadingFill() {
    auto view = UIManager::Inst()->GetViewInstance(UI::LoadingViewExtend::PATH);
    return platform::ui::ImageElement::Of(view.Find("bg/loadingBG/loading")).FillAmount();
  }
  bool Until(const std::function<bool()>& pred, double seconds = 10) { return engine->RunUntil(pred, seconds); }
  // Real I/O over loopback takes real time: frames without advancing the virtual clock
  // until it has arrived (at most 10 s).
  bool AwaitIo(const std::function<bool()>& pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred() && std::chrono::steady_clock::now() < until) {
      engine->RunFrames(1, 0.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }
  // Real I/O with the engine's waits between sends: virtual time moves in steps of 0.1 s
  // while the replies arrive (at most 15 s of real time).
  bool AwaitIoOverTime(const std::function<bool()>& pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!pred() && std::chrono::steady_clock::now() < until) {
      engine->RunFor(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }
  bool ConfigAccepted() {
    engine->RunFrames(1);  // the entry starts
    return AwaitIo([] { return GameInit::getGameConfigTrue; });
  }

  double signInAt = -1;
  int catalogueLoads = 0;
};

TEST_F(StartupTest, FirstStartFetchesTheConfigurationFillsThirtyAndWaitsForTheAgreement) {
  sandbox_test::Harness sandbox;
  Launch(sandbox.url());
  ASSERT_TRUE(ConfigAccepted());
  EXPECT_TRUE(Shows(UI::LoadingViewExtend::PATH));
  EXPECT_NEAR(LoadingFill(), 0.30, 1e-6);
  EXPECT_EQ(catalogueLoads, 1);
  EXPECT_EQ(HttpManager::Inst()->Retry, Global::Retry);  // the configuration call keeps its count to itself
  EXPECT_EQ(Global::version_Game, "1.0.3");
  EXPECT_EQ(GameInit::apkPath, platform::PersistentDataPath() + "/test1.0.3.apk");
  EXPECT_TRUE(engine->RunInBackground());
  // "GETPriv" absent: the agreement opens and the native start-up waits for it.
  ASSERT_TRUE(Until([&] { return Shows(UI::PrivacyAgreementViewExtend::PATH); }, 2));
  engine->RunFor(5);
  EXPECT_EQ(engine->Find(LaunchGame::kReceiverObject), nullptr);
  EXPECT_LT(signInAt, 0);
}

TEST_F(StartupTest, AgreedBeforeWithASilentOaidSignsInThreeSecondsAfterTheWatchBegan) {
  DataManager::Inst()->SaveIntValue("GETPriv", 1);
  sandbox_test::Harness sandbox;
  Launch(sandbox.url(), {}, {{"oaid", {{"reply", "silent"}}}});
  ASSERT_TRUE(ConfigAccepted());
  double watchBegan = -1;
  ASSERT_TRUE(Until([&] { return engine->Find(LaunchGame::kReceiverObject) != nullptr; }));
  watchBegan = engine->Time();
  EXPECT_FALSE(Shows(UI::PrivacyAgreementViewExtend::PATH));
  ASSERT_TRUE(Until([&] { return signInAt >= 0; }, 5));
  EXPECT_NEAR(signInAt - watchBegan, 3.0, 0.05);
  auto* layer = static_cast<platform::DesktopNativeLayer*>(&platform::NativeLayer::Inst());
  EXPECT_TRUE(layer->Called("UmengOpeninstallAliInit"));
  EXPECT_TRUE(layer->Called("WXInit"));
  EXPECT_TRUE(layer->Called("GetOaid"));
}

TEST_F(StartupTest, AnArrivingOaidSignsInAtOnce) {
  DataManager::Inst()->SaveIntValue("GETPriv", 1);
  sandbox_test::Harness sandbox;
  Launch(sandbox.url(), {}, {{"oaid", {{"delay_seconds", 0.2}}}});
  ASSERT_TRUE(ConfigAccepted());
  ASSERT_TRUE(Until([&] { return engine->Find(LaunchGame::kReceiverObject) != nullptr; }));
  double watchBegan = engine->Time();
  ASSERT_TRUE(Until([&] { return signInAt >= 0; }, 5));
  EXPECT_TRUE(DeviceIDHelper::Inst()->isGetID);
  EXPECT_LT(signInAt - watchBegan, 0.5);
}

// The loading view and the no-network cover stay while sign-in runs (a failed fetch or
// sign-in shows its pop-up over them) and are destroyed once the tab shell shows.
TEST_F(StartupTest, TheStartScreensGoOnceTheTabShellShows) {
  DataManager::Inst()->SaveIntValue("GETPriv", 1);
  uitest::WriteTemplate(UI::BaseViewExtend::PATH, kPlainView);
  sandbox_test::Harness sandbox;
  Launch(sandbox.url());
  ASSERT_TRUE(ConfigAccepted());
  Message::MessageManager::Inst()->Publish(LoadingProgressed{70.0f});
  EXPECT_FALSE(Shows(UI::LoadingViewExtend::PATH));
  ASSERT_TRUE(Until([&] { return signInAt >= 0; }, 5));
  engine->RunFor(1);
  EXPECT_TRUE(UIManager::Inst()->GetViewInstance(UI::LoadingViewExtend::PATH).Valid());
  EXPECT_TRUE(UIManager::Inst()->StartNoNetImg().Valid());

  UIManager::Inst()->ShowView(UI::BaseViewExtend::PATH);
  engine->RunFrames(2);
  EXPECT_FALSE(UIManager::Inst()->GetViewInstance(UI::LoadingViewExtend::PATH).Valid());
  EXPECT_FALSE(UIManager::Inst()->Canvas().Find("StartNoNetImg").Valid());
  EXPECT_FALSE(UIManager::Inst()->StartNoNetImg().Valid());
  // Later amounts find no view and change nothing.
  Message::MessageManager::Inst()->Publish(LoadingProgressed{30.0f});
  EXPECT_TRUE(GameInit::LoadingSuccess());
}

TEST_F(StartupTest, TheTabShellIsBuiltClosedDuringTheWaitAndSignInOnlyShowsIt) {
  DataManager::Inst()->SaveIntValue("GETPriv", 1);
  DataManager::Inst()->SaveIntValue("GUIDE_KEY_OVER", 1);
  uitest::WriteTemplate(UI::BaseViewExtend::PATH, kPlainView);
  sandbox_test::Harness sandbox;
  Launch(sandbox.url());
  ASSERT_TRUE(ConfigAccepted());
  UIManager* ui = UIManager::Inst();
  engine->RunFrames(2);
  // Not before the loading has filled: the preset cards are not all there yet.
  EXPECT_FALSE(ui->HasView(UI::BaseViewExtend::PATH));
  Message::MessageManager::Inst()->Publish(LoadingProgressed{70.0f});
  engine->RunFrames(2);
  ASSERT_LT(signInAt, 0);
  ASSERT_TRUE(ui->HasView(UI::BaseViewExtend::PATH));
  EXPECT_FALSE(Shows(UI::BaseViewExtend::PATH));
  EXPECT_EQ(ui->OpenPathOf(UI::UILayer::BASE_UI), "");
  platform::ui::Node shell = ui->GetViewInstance(UI::BaseViewExtend::PATH);
  EXPECT_FALSE(platform::ui::CanvasGroup::Of(shell).BlocksRaycasts());

  ASSERT_TRUE(Until([&] { return signInAt >= 0; }, 5));
  EXPECT_EQ(ui->ShowView(UI::BaseViewExtend::PATH), shell);
  EXPECT_TRUE(Shows(UI::BaseViewExtend::PATH));
}

TEST_F(StartupTest, ASecondEntryComponentDoesNothing) {
  sandbox_test::Harness sandbox;
  Launch(sandbox.url());
  ASSERT_TRUE(ConfigAccepted());
  platform::GameObject* second = engine->CreateGameObject("LaunchGame2");
  second->AddComponent<LaunchConfig>();
  second->AddComponent<LaunchGame>();
  engine->RunFor(1);
  EXPECT_EQ(catalogueLoads, 1);
}

TEST_F(StartupTest, ReleaseTurnsTheFrameRateDisplayOffAndNoNetSendsNothing) {
  struct Case {
    DevelopType type;
    bool fps;
    bool requestWeb;
  } cases[] = {{DevelopType::Debug, true, true}, {DevelopType::Release, false, true}, {DevelopType::NoNet, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    GameConfig config;
    config.developType = c.type;
    config.ShowFPS = true;
    // An address nobody listens on: NoNet must still reach the normal path at once.
    Launch("http://127.0.0.1:9/", config);
    engine->RunFrames(3);
    EXPECT_EQ(ZarnGame::EFPS::Exists(), c.fps);
    EXPECT_EQ(Global::RequestWeb, c.requestWeb);
    EXPECT_EQ(GameInit::getGameConfigTrue, !c.requestWeb);
    // NoNet's outcome comes inside the call, before the loading view is up: the bar still
    // gets its amount.
    if (!c.requestWeb) {
      EXPECT_NEAR(LoadingFill(), 0.30, 1e-6);
    }
    UiTest::TearDown();
    UiTest::SetUp();
    Managers::MakeApp();
  }
}

TEST_F(StartupTest, OnlySuccessOneIsTheVersionGate) {
  struct Case {
    const char* success;  // the member as the server sends it; nullptr: absent
    bool gate;
  } cases[] = {{nullptr, false}, {"\"\"", false}, {"\"0\"", false}, {"\"true\"", false}, {"\"1\"", true}, {"1", true}};
  Managers::MakeLoader();
  UI::InitUI();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.success ? c.success : "absent");
    GameInit::Reset();
    catalogueLoads = 0;
    nlohmann::json data = {{"apk_url", "http://x/app.apk"}, {"msg", "请更新"}};
    if (c.success) data["success"] = nlohmann::json::parse(c.success);
    HttpCallBackArgs args;
    args.dataBase = ReadRecord<GameConfigSheet>(data);
    GameInitFlow::InitGameConfig(&args);
    EXPECT_EQ(GameInit::getGameConfigTrue, !c.gate);
    EXPECT_EQ(catalogueLoads, c.gate ? 0 : 1);
    EXPECT_EQ(Shows(UI::VerUpdateViewExtend::PATH), c.gate);
    EXPECT_EQ(static_cast<bool>(GameInit::callBack), c.gate);
    if (c.gate) UIManager::Inst()->HideView(UI::VerUpdateViewExtend::PATH);
  }
}

// A configuration fetch that fails shows the network pop-up over the loading view; its
// retry fetches again, and a server that answers then lets the start-up go on. (The
// engine's own resends of one fetch are the same bytes, so the sandbox counts each fetch
// once: three dropped fetches are three pop-ups.)
TEST_F(StartupTest, AFailedConfigurationFetchShowsTheNetworkPopUpWhoseRetryGoesOn) {
  struct Case {
    const char* name;
    const char* fault;
    int popUps;
    bool staleIdentity = false;
  } cases[] = {{"dropped three times", "vxd*3=drop", 3},
               // The server was reached and refused: no network pop-up, the start-up goes on.
               {"an error code", "vxd*5=error:500:busy", 0},
               {"an identity the server no longer knows", nullptr, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> faults;
    if (c.fault) faults.push_back(c.fault);
    sandbox_test::Harness sandbox(nlohmann::json::object(), faults);
    catalogueLoads = 0;
    if (c.staleIdentity) {
      Data::ClientStoredServerData::SetUserID("gone-user-1");
      Data::ClientStoredServerData::SetTokenID("gone-token-12345");
    }
    Launch(sandbox.url());
    engine->RunFrames(1);
    int popUps = 0;
    while (popUps <= c.popUps) {
      ASSERT_TRUE(AwaitIoOverTime([] { return PopUpWin::IsShow || GameInit::getGameConfigTrue; }));
      if (GameInit::getGameConfigTrue) break;
      ++popUps;
      EXPECT_TRUE(Shows(UI::LoadingViewExtend::PATH));
      EXPECT_NEAR(LoadingFill(), 0.0, 1e-6);
      auto popUp = UIManager::Inst()->GetViewInstance(UI::PopUpViewExtend::PATH);
      EXPECT_EQ(platform::ui::TextElement::Of(popUp.Find("bg/Title/title")).Text(), "网络异常");
      // The first button (the share page) is off for this user; the second retries.
      auto retry = popUp.Find("bg/Btnparent/Btn1");
      ASSERT_TRUE(retry);
      EXPECT_EQ(platform::ui::TextElement::Of(retry.Find("BtnText")).Text(), "重试");
      platform::ui::Button::Of(retry).InvokeClick();
      engine->RunFrames(30);
      EXPECT_FALSE(PopUpWin::IsShow);
    }
    EXPECT_EQ(popUps, c.popUps);
    EXPECT_TRUE(GameInit::getGameConfigTrue);
    EXPECT_NEAR(LoadingFill(), 0.30, 1e-6);
    EXPECT_EQ(catalogueLoads, 1);
    TearDown();
    SetUp();
  }
}

TEST_F(StartupTest, AServerThatNeverAnswersShowsTheNetworkPopUpAndTheRetryAsksAgain) {
  Launch("http://127.0.0.1:9/");
  engine->RunFrames(1);
  ASSERT_TRUE(AwaitIoOverTime([] { return PopUpWin::IsShow; }));
  EXPECT_FALSE(GameInit::getGameConfigTrue);
  EXPECT_LT(signInAt, 0);
  auto popUp = UIManager::Inst()->GetViewInstance(UI::PopUpViewExtend::PATH);
  platform::ui::Button::Of(popUp.Find("bg/Btnparent/Btn1")).InvokeClick();
  engine->RunFrames(30);
  EXPECT_FALSE(PopUpWin::IsShow);
  // Still nobody there: the pop-up comes back, and the loading view waits behind it.
  ASSERT_TRUE(AwaitIoOverTime([] { return PopUpWin::IsShow; }));
  EXPECT_TRUE(Shows(UI::LoadingViewExtend::PATH));
  EXPECT_FALSE(GameInit::getGameConfigTrue);
}

// The native side lacks what the start-up calls: the failure is logged and the sequence
// goes on to sign-in without it.
class BrokenNativeLayer : public platform::DesktopNativeLayer {
 public:
  platform::NativeValue CallStatic(const std::string& cls, const std::string& method,
                                   const platform::NativeArgs& args) override {
    if (method == "getMacAddress") throw platform::NativeError("no native method getMacAddress");
    return DesktopNativeLayer::CallStatic(cls, method, args);
  }
};

TEST_F(StartupTest, AFailingNativeCallIsLoggedAndTheSequenceGoesOnToSignIn) {
  DataManager::Inst()->SaveIntValue("GETPriv", 1);
  sandbox_test::Harness sandbox;
  Launch(sandbox.url());
  platform::NativeLayer::Install(std::make_unique<BrokenNativeLayer>());
  NativeBridge::Reset();
  ASSERT_TRUE(ConfigAccepted());
  engine->RunFor(6);
  EXPECT_GE(signInAt, 0);
  EXPECT_EQ(uitest::LogCount("native start-up failed: no native method getMacAddress (MAC address); going on without it"), 1);
}

}  // namespace

namespace {

TEST_F(StartupTest, TheAnalyticsOaidIsTakenOnlyWhenItHasTwoCharactersOrMore) {
  Launch("http://127.0.0.1:9/");
  Data::EquipmentParametersData::SetOaid("stored-oaid");
  struct Case {
    const char* sent;
    const char* stored;
  } cases[] = {{"x", "stored-oaid"}, {"", "stored-oaid"}, {"um-oaid-1", "um-oaid-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    engine->SendMessage(LaunchGame::kObjectName, "GetUMOaid", c.sent);
    engine->RunFrames(1);
    EXPECT_EQ(Data::EquipmentParametersData::Oaid(), c.stored);
  }
}

}  // namespace

namespace {

// The program's own start-up wiring, not the fixture's: the device members of the sign-in
// body have their sources, the refresh hub exists, resources load as configured, and the
// real sign-in registers against the sandbox.
TEST_F(StartupTest, TheProgramsOwnWiringSignsInWithDeviceFieldsAndMakesTheRefreshHub) {
  DataManager::Inst()->SaveIntValue("GETPriv", 1);
  sandbox_test::Harness sandbox;
  AppOptions options;
  options.server = sandbox.url();
  LaunchGame::Reset();  // the fixture's sign-in and catalogue stand-ins go
  RunStartUp(options);
  ASSERT_TRUE(ConfigAccepted());
  EXPECT_NE(ObservableMgr::Inst(), nullptr);

  auto body = nlohmann::json::parse(SerParaAppend::GetVisitorLogin());
  EXPECT_EQ(body["op_ver"], platform::System().operatingSystem.substr(0, platform::System().operatingSystem.find('/')));
  EXPECT_EQ(body["device"], platform::System().deviceName);
  EXPECT_EQ(body["device_model"], platform::System().deviceModel);
  for (const char* member : {"op_ver", "device", "device_model"}) EXPECT_NE(body[member], "") << member;

  ASSERT_TRUE(AwaitIo([] { return GlobalRecords::userData.sUserData != nullptr; }) ||
              (engine->RunFor(4), AwaitIo([] { return GlobalRecords::userData.sUserData != nullptr; })));
  EXPECT_FALSE(Data::ClientStoredServerData::UserID().empty());
}

}  // namespace

namespace {

TEST(AppOptionsTest, ServerAddressesNeedAHostAndAUsablePort) {
  struct Case {
    const char* server;
    bool ok;
  } cases[] = {
      {"http://127.0.0.1:8080/", true},       {"https://example.com", true},
      {"http://[::1]:65535/v1/", true},        {"http://[::1]/", true},
      {"http://localhost:1", true},            {"http://127.0.0.1:99999/", false},
      {"http://127.0.0.1:0/", false},          {"http://127.0.0.1:/", false},
      {"http://127.0.0.1:80x/", false},        {"http://[::1", false},
      {"http://[::1]x/", false},               {"http://[]:80/", false},
      {"http://user@host/", false},            {"ftp://127.0.0.1/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    ZarnGame::AppOptions options;
    std::string error;
    EXPECT_EQ(ZarnGame::AppOptions::Parse({"--server", c.server}, options, &error), c.ok);
    EXPECT_EQ(error.empty(), c.ok) << error;
  }
}

TEST(AppOptionsTest, ACaFileNeedsAName) {
  ZarnGame::AppOptions options;
  std::string error;
  EXPECT_TRUE(ZarnGame::AppOptions::Parse({"--ca-file", "/etc/zarn/ca.pem"}, options, &error)) << error;
  EXPECT_EQ(options.caFile, "/etc/zarn/ca.pem");
  EXPECT_TRUE(ZarnGame::AppOptions::Parse({"--ca-file=ca.pem"}, options, &error)) << error;
  EXPECT_EQ(options.caFile, "ca.pem");
  EXPECT_FALSE(ZarnGame::AppOptions::Parse({"--ca-file"}, options, &error));
  EXPECT_EQ(error, "--ca-file needs a value");
  EXPECT_NE(ZarnGame::AppOptions::Usage().find("--ca-file FILE"), std::string::npos);
}

TEST(AppOptionsTest, UpstreamNeedsAnAddressAndAModel) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* error;
  } cases[] = {
      {{"--upstream", "https://api.example/v1", "--model", "m1"}, true, ""},
      {{"--upstream=http://127.0.0.1:9/v1", "--model=m1"}, true, ""},
      {{"--upstream", "https://api.example/v1"}, false, "--upstream needs --model NAME"},
      {{"--upstream", "api.example/v1", "--model", "m1"}, false,
       "--upstream needs an http or https address, not \"api.example/v1\""},
      {{"--model"}, false, "--model needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ZarnGame::AppOptions options;
    std::string error;
    EXPECT_EQ(ZarnGame::AppOptions::Parse(c.args, options, &error), c.ok);
    EXPECT_EQ(error, c.error);
    if (c.ok) EXPECT_EQ(options.model, "m1");
  }
}

}  // namespace
