/*
 * Drives DesktopNativeLayer through calls that name classes and methods by string, and checks both
 * the values they return at once and the messages that reach a named game object later. A test
 * builds a layer, puts an Inbox on an object with the name the layer sends to, makes the call,
 * runs the engine forward and then reads what the Inbox collected. The engine runs on a
 * VirtualClock, so a test waits by RunFrames or RunFor and not by sleeping. Layers built within
 * one test share its data directory and so count as the same install.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/native/DesktopNativeLayer.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Keeps the messages as (method name, argument) pairs in order of arrival, so a test can check the
// count, the name and the text. A message under a name not registered in Awake is not recorded.
struct Inbox : Component {
  std::vector<std::pair<std::string, std::string>> got;
  void Awake() override {
    // The handler captures the pointer m by value; it points at a string literal, so it stays
    // valid after the loop has ended.
    for (const char* m : {"onOAIDRecv", "GetUMOaid"})
      OnMessage(m, [this, m](const std::string& arg) { got.emplace_back(m, arg); });
  }
};

class NativeLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs going on at the same time out of each other's identity
    // files.
    dir = fs::temp_directory_path() / ("native-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    SetPersistentDataPath(dir.string());
    SetLogSink([](LogLevel, std::string_view) {});
  }
  void TearDown() override {
    // The engine goes first, while the data directory and the silent log sink are still in place.
    engine.reset();
    SetLogSink(nullptr);
    fs::remove_all(dir);
  }
  // The component belongs to its game object: the pointer is good until that object is destroyed
  // or the engine is reset, and the caller must not delete it.
  Inbox* MakeReceiver(const std::string& name) { return engine->CreateGameObject(name)->AddComponent<Inbox>(); }
  // Fetches the helper object from the static "inst", then passes it the receiving object's name
  // and method. The number returned is just the start code; the identifier itself comes later as a
  // message.
  int64_t StartOaid(DesktopNativeLayer& layer) {
    NativeRef helper = AsRef(layer.CallStatic(DesktopNativeLayer::kOaidClass, "inst", {}));
    return AsInt(layer.Call(helper, "GetDeviceID",
                            {layer.CurrentActivity(), std::string("ReceivingAndroidMessagesObj"), std::string("onOAIDRecv")}));
  }
  fs::path dir;
  // Must stay declared before engine, whose initialiser takes it: members are initialised in order
  // of declaration.
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(clock);
};

TEST_F(NativeLayerTest, OaidComesAsAMessageAfterTheCallAndStablePerInstall) {
  DesktopNativeLayer layer;
  Inbox* inbox = MakeReceiver("ReceivingAndroidMessagesObj");
  EXPECT_EQ(StartOaid(layer), 1008614);
  EXPECT_TRUE(inbox->got.empty()) << "never inside the call";
  engine->RunFrames(2);
  ASSERT_EQ(inbox->got.size(), 1u);
  std::string first = inbox->got[0].second;
  EXPECT_GE(first.size(), 2u);
  DesktopNativeLayer again;  // a restart of the same install
  // The second layer reads the same data directory, so a newly made identifier here would mean
  // that the first was not stored.
  EXPECT_EQ(again.InstallOaid(), first);
  EXPECT_EQ(again.AndroidId().size(), 16u);
}

TEST_F(NativeLayerTest, AConfiguredDelayHoldsTheOaidBack) {
  DesktopNativeLayer layer(nlohmann::json{{"native", {{"oaid", {{"delay_seconds", 0.3}}}}}});
  Inbox* inbox = MakeReceiver("ReceivingAndroidMessagesObj");
  EXPECT_EQ(StartOaid(layer), 1008614);
  // 0.2 s is short of the configured 0.3 s; the second run brings the total to 0.4 s, past it.
  engine->RunFor(0.2);
  EXPECT_TRUE(inbox->got.empty());
  engine->RunFor(0.2);
  EXPECT_EQ(inbox->got.size(), 1u);
}

// The silent case returns the same code as the one that answers, so the code alone does not tell a
// caller that a message will come.
TEST_F(NativeLayerTest, SettingsChooseTheOaidOutcome) {
  struct Case {
    const char* what;
    nlohmann::json oaid;
    int64_t code;
    size_t messages;
    bool emptyText;
  } cases[] = {
      {"silent after the delay code", {{"reply", "silent"}}, 1008614, 0, false},
      {"empty text", {{"reply", "empty"}}, 1008614, 1, true},
      {"device not supported", {{"start_code", 1008612}}, 1008612, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DesktopNativeLayer layer(nlohmann::json{{"native", {{"oaid", c.oaid}}}});
    Inbox* inbox = MakeReceiver("ReceivingAndroidMessagesObj");
    EXPECT_EQ(StartOaid(layer), c.code);
    engine->RunFor(2);
    EXPECT_EQ(inbox->got.size(), c.messages);
    // EXPECT_EQ does not stop the test, so the size is checked again before the first element is
    // read.
    if (c.emptyText && !inbox->got.empty()) EXPECT_EQ(inbox->got[0].second, "");
    // Removes this round's receiver, so that the next round's is the only object of that name.
    engine->Destroy(inbox->gameObject());
  }
}

TEST_F(NativeLayerTest, ChannelTelephonyAndDeviceQueries) {
  DesktopNativeLayer layer(nlohmann::json{{"native", {{"channel", "huawei"}}}});
  NativeRef context = AsRef(layer.Call(layer.CurrentActivity(), "getApplicationContext", {}));
  EXPECT_EQ(AsText(layer.Call(context, "GetC", {})), "huawei");
  EXPECT_EQ(AsInt(layer.GetStatic(DesktopNativeLayer::kBuildVersionClass, "SDK_INT")), 29);
  NativeRef phone = AsRef(layer.Call(layer.CurrentActivity(), "getSystemService", {std::string("phone")}));
  EXPECT_TRUE(IsNull(layer.Call(phone, "getImei", {int64_t{0}})));
  NativeRef resolver = AsRef(layer.Call(layer.CurrentActivity(), "getContentResolver", {}));
  EXPECT_EQ(AsText(layer.CallStatic(DesktopNativeLayer::kSecureSettingsClass, "getString",
                                    {resolver, std::string("android_id")})),
            layer.AndroidId());
  std::string mac = AsText(layer.CallStatic(DesktopNativeLayer::kWXBridgeClass, "getMacAddress", {}));
  // A MAC address as text is six pairs of hex digits and five separators, 12 + 5 = 17; a machine
  // may also have none to give.
  EXPECT_TRUE(mac.empty() || mac.size() == 17u) << mac;
}

// Unlike GetDeviceID, GetOaid is given no receiver: the answer goes to the object named
// kEntryObject, under the method name GetUMOaid.
TEST_F(NativeLayerTest, AnalyticsOaidAnswersTheEntryObject) {
  DesktopNativeLayer layer;
  Inbox* entry = MakeReceiver(DesktopNativeLayer::kEntryObject);
  layer.Call(layer.Application(), "UmengOpeninstallAliInit", {layer.CurrentActivity()});
  layer.Call(layer.Application(), "GetOaid", {layer.CurrentActivity()});
  engine->RunFor(0.5);
  ASSERT_EQ(entry->got.size(), 1u);
  EXPECT_EQ(entry->got[0], (std::pair<std::string, std::string>{"GetUMOaid", layer.InstallOaid()}));
  EXPECT_TRUE(layer.Called("UmengOpeninstallAliInit"));
}

TEST_F(NativeLayerTest, CopyWithoutClipboardFailsInstallerAndWeChatInitAreHandedOverNotRun) {
  DesktopNativeLayer layer;
  // No application object here, so no desktop clipboard: the copy fails rather than
  // passing for done (the copy itself is checked where there is a window).
  EXPECT_THROW(layer.CallStatic(DesktopNativeLayer::kClipboardClass, "copyTextToClipboard",
                                {layer.CurrentActivity(), std::string("答案")}),
               NativeError);
  layer.CallStatic(DesktopNativeLayer::kInstallerClass, "InstallApk", {layer.CurrentActivity(), std::string("/tmp/x.apk")});
  // The package path is only noted in a list, so the file need not exist.
  EXPECT_EQ(layer.InstalledPackages(), std::vector<std::string>{"/tmp/x.apk"});
  layer.CallStatic(DesktopNativeLayer::kWXBridgeClass, "WXInit", {layer.CurrentActivity()});
  EXPECT_TRUE(layer.Called("WXInit"));
}

TEST_F(NativeLayerTest, UnknownClassesMethodsAndBadArgumentsFailAsNativeErrors) {
  DesktopNativeLayer layer;
  EXPECT_THROW(layer.CallStatic("com.nowhere.Nothing", "x", {}), NativeError);
  EXPECT_THROW(layer.CallStatic(DesktopNativeLayer::kWXBridgeClass, "NoSuchMethod", {}), NativeError);
  EXPECT_THROW(layer.CallStatic(DesktopNativeLayer::kClipboardClass, "copyTextToClipboard", {}), NativeError);
  EXPECT_THROW(layer.Call(NativeRef{}, "GetC", {}), NativeError);
  // Text is not converted to a number, even when it holds digits.
  EXPECT_THROW(AsInt(NativeValue{std::string("7")}), NativeError);
  // A corrupt identity file, or one whose members are of other types, is replaced, not fatal.
  fs::create_directories(dir);
  // One text that does not parse, then a number and an array where a string belongs, each beside a
  // well-formed member.
  for (const char* text : {"{not json", R"({"oaid":5,"android_id":"0123456789abcdef"})",
                           R"({"oaid":"ab","android_id":["0123456789abcdef"]})"}) {
    SCOPED_TRACE(text);
    Files::WriteText((dir / DesktopNativeLayer::kIdentityFile).string(), text);
    DesktopNativeLayer fresh;
    EXPECT_GE(fresh.InstallOaid().size(), 2u);
    EXPECT_EQ(fresh.AndroidId().size(), 16u);
  }
}

}  // namespace
