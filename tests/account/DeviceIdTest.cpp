#include <gtest/gtest.h>

#include <filesystem>

#include "account/DeviceIDHelper.h"
#include "account/DeviceIDHelperObject.h"
#include "account/EquipmentParametersData.h"
#include "account/NativeBridge.h"
#include "app/Global.h"
#include "startup/Managers.h"
#include "support/Singletons.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/native/DesktopNativeLayer.h"
#include "support/Log.h"

using ZarnGame::Data::EquipmentParametersData;
namespace fs = std::filesystem;

namespace {

class DeviceIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("device-id-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    platform::SetPersistentDataPath(dir.string());
    ZarnGame::Log::SetConsole(false);
    ZarnGame::Log::IsActive(false);
    ZarnGame::Managers::MakeApp();
  }
  void TearDown() override {
    engine.reset();
    platform::NativeLayer::Install(nullptr);
    ZarnGame::ResetProcessState();
    fs::remove_all(dir);
  }
  platform::DesktopNativeLayer* Install(nlohmann::json oaid) {
    auto layer = std::make_unique<platform::DesktopNativeLayer>(nlohmann::json{{"native", {{"oaid", oaid}}}});
    auto* raw = layer.get();
    platform::NativeLayer::Install(std::move(layer));
    engine->CreateGameObject("ReceivingAndroidMessagesObj")->AddComponent<DeviceIDHelperObject>();
    ZarnGame::Managers::MakeDeviceId();  // as the start-up does, once the receiver exists
    return raw;
  }
  fs::path dir;
  std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
  std::unique_ptr<platform::Engine> engine = std::make_unique<platform::Engine>(clock);
};

TEST_F(DeviceIdTest, ADelayedOaidArrivesStoredAndEndsTheWait) {
  auto* layer = Install({{"delay_seconds", 0.5}});
  DeviceIDHelper::Inst()->ObtainOaid();
  EXPECT_EQ(DeviceIDHelper::Inst()->helperName, "ReceivingAndroidMessagesObj");
  EXPECT_FALSE(DeviceIDHelper::Inst()->isGetID);
  engine->RunFor(1);
  EXPECT_TRUE(DeviceIDHelper::Inst()->isGetID);
  EXPECT_EQ(EquipmentParametersData::Oaid(), layer->InstallOaid());
  EXPECT_EQ(EquipmentParametersData::Android_ID(), layer->AndroidId());
  EXPECT_EQ(layer->Permissions(), std::vector<std::string>{"android.permission.READ_PHONE_STATE"});
}

TEST_F(DeviceIdTest, DeviceNotSupportedEndsTheWaitAtOnceAndKeepsTheStoredOaid) {
  Install({{"start_code", 1008612}});
  EquipmentParametersData::SetOaid("stored-oaid");
  DeviceIDHelper::Inst()->ObtainOaid();
  EXPECT_TRUE(DeviceIDHelper::Inst()->isGetID);
  engine->RunFor(6);  // the receiver's 5-second time-out passes without effect
  EXPECT_EQ(EquipmentParametersData::Oaid(), "stored-oaid");
  EXPECT_FALSE(DeviceIDHelperObject::Inst()->waiting);
}

TEST_F(DeviceIdTest, AnEmptyAnswerIsAnErrorAndStoresNothing) {
  Install({{"reply", "empty"}});
  EquipmentParametersData::SetOaid("stored-oaid");
  std::optional<std::string> error;
  DeviceIDHelper::Inst()->getDeviceID(
      [&](const std::optional<std::string>& e, const std::vector<std::string>&) { error = e.value_or("none"); });
  engine->RunFor(1);
  EXPECT_EQ(error, "unknow error.");
  EXPECT_EQ(EquipmentParametersData::Oaid(), "stored-oaid");
}

TEST_F(DeviceIdTest, ASilentOaidClassTimesOutAfterFiveSeconds) {
  Install({{"reply", "silent"}});
  DeviceIDHelper::Inst()->ObtainOaid();
  engine->RunFor(4.9);
  EXPECT_FALSE(DeviceIDHelper::Inst()->isGetID);
  engine->RunFor(0.2);
  EXPECT_TRUE(DeviceIDHelper::Inst()->isGetID);
}

TEST_F(DeviceIdTest, StoredImeisBecomeEmptyFromSdkLevel29) {
  Install({});
  EquipmentParametersData::SetImei1("860000000000001");
  EquipmentParametersData::SetImei2("860000000000002");
  EquipmentParametersData::SetMeid("A0000000000001");
  DeviceIDHelper::Inst()->ObtainOaid();
  EXPECT_EQ(DeviceIDHelper::Inst()->GetSdkLevel(), 29);
  EXPECT_EQ(EquipmentParametersData::Imei1(), "");
  EXPECT_EQ(EquipmentParametersData::Imei2(), "");
  EXPECT_EQ(EquipmentParametersData::Meid(), "");
}

TEST_F(DeviceIdTest, TheConditionWaitRunsOnceEitherWay) {
  Install({});
  auto* receiver = DeviceIDHelperObject::Inst();
  bool flag = false;
  std::vector<bool> results;
  // This condition turns true after 0.5 of its 1 second and must report true; the second one never
  // holds and must report false.
  receiver->waitFor([&] { return flag; }, [&](bool ok) { results.push_back(ok); }, 1.0f);
  engine->RunFor(0.5);
  flag = true;
  engine->RunFor(0.1);
  receiver->waitFor([] { return false; }, [&](bool ok) { results.push_back(ok); }, 1.0f);
  // Runs past both limits, so a late second callback from either wait would add an entry and fail
  // the comparison.
  engine->RunFor(2);
  EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

}  // namespace
