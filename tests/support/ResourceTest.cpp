/*
 * Builds a small resource tree in a temporary folder and checks how paths without an extension
 * become file contents or full file paths. The requests go to a ResourceLoader directly, then
 * through LoadManager, which passes them on to the loader it holds. A miss gives an empty result
 * and a log message, which the tests read from a log capture. The resource root is set for the
 * whole process, so the fixture points it at its own tree before each test. The last test covers
 * versioned file paths and needs no resource tree.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "TestDirs.h"
#include "platform/core/Files.h"
#include "startup/Managers.h"
#include "support/LoadManager.h"
#include "support/Paths.h"
#include "support/PlatformPathUtil.h"
#include "support/ResourceLoader.h"

using ::testing::ElementsAre;
using ZarnGame::LoadManager;
using ZarnGame::ResourceEntry;
using ZarnGame::ResourceKind;
using ZarnGame::ResourceLoader;

namespace {

// A resource root of its own, with a file beside it that no resource path may reach.
class ResourceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base_.Write("outside.txt", "secret");
    root_ = base_ / "res";
    Put("Data/ID/SettingIDCfg.json", R"({"id":1})");
    Put("Data/Both.txt", "txt wins");
    Put("Data/Both.json", "json loses");
    Put("Data/Plain", "no extension");
    Put("UI/BASE_UI/LoadingView.qml", "Item {}");
    // Shares its name with the .qml file, so a template lookup has to choose by extension.
    Put("UI/BASE_UI/LoadingView.png", "not a template");
    Put("Sprites/icon.jpg", "jpg");
    Put("Audio/UI_BtnClick.wav", "RIFF");
    Put("Audio/Sub/BGM.wav", "RIFF");
    Put("Audio/readme.txt", "not a clip");
    // Writing this file creates the folder, which then exists but has no audio in it.
    Put("Empty/.gitkeep", "");
    platform::SetResourceRoot(root_);
  }
  // Files land under res, so rel reads like a resource path plus its extension.
  void Put(const std::string& rel, const std::string& text) { base_.Write("res/" + rel, text); }

  zarn_test::TempDir base_;
  std::string root_;
  zarn_test::LogCapture log_;
  ResourceLoader loader_;
};

}  // namespace

TEST_F(ResourceFixture, TextResourcesTakeTheFirstExtension) {
  // LoadText returns the contents of the file, while the template, sprite and audio calls below
  // return its full path with the extension found.
  EXPECT_EQ(loader_.LoadText("Data/ID/SettingIDCfg"), R"({"id":1})");
  EXPECT_EQ(loader_.LoadText("Data/Both"), "txt wins");
  EXPECT_EQ(loader_.LoadText("Data/Plain"), "no extension");
  EXPECT_EQ(loader_.LoadTemplate("UI/BASE_UI/LoadingView"), root_ + "/UI/BASE_UI/LoadingView.qml");
  EXPECT_EQ(loader_.ResolveSprite("Sprites/icon"), root_ + "/Sprites/icon.jpg");
  EXPECT_EQ(loader_.ResolveAudio("Audio/UI_BtnClick"), root_ + "/Audio/UI_BtnClick.wav");
  // A folder is no text resource.
  EXPECT_EQ(loader_.LoadText("Audio"), std::nullopt);
}

TEST_F(ResourceFixture, MissingResourcesLogTheirPath) {
  EXPECT_EQ(loader_.LoadText("Data/Nope"), std::nullopt);
  EXPECT_EQ(loader_.ResolveTemplate("Sprites/icon"), std::nullopt);  // a sprite is no template
  EXPECT_TRUE(log_.Contains("未找到对应路径：Data/Nope")) << log_.Text();
  EXPECT_TRUE(log_.Contains("未找到对应路径：Sprites/icon")) << log_.Text();
}

TEST_F(ResourceFixture, PathsCannotLeaveTheRoot) {
  // Several of these would reach the real outside.txt if they were followed: Data/../../outside
  // goes from res/Data up to res, up to the base folder, and there names outside.txt. An empty
  // result therefore means a refusal and not just a missing file.
  const std::string escapes[] = {"../outside", "Data/../../outside", "/" + base_.path() + "/outside", "..", "",
                                 "Data\\..\\..\\outside"};
  for (const auto& path : escapes) {
    SCOPED_TRACE(path);
    EXPECT_EQ(loader_.LoadText(path), std::nullopt);
    EXPECT_TRUE(log_.Contains("未找到对应路径：" + path));
  }
  EXPECT_TRUE(loader_.LoadAll("..", ResourceKind::Text).empty());
  EXPECT_TRUE(log_.Contains("当前路径下未找到对应资源，路径：.."));
  EXPECT_TRUE(ResourceLoader::IsSafePath("Data/./ID/SettingIDCfg"));
  // The name merely begins with two dots. Only a path part that is exactly .. climbs a level.
  EXPECT_TRUE(ResourceLoader::IsSafePath("Data/..x"));
}

TEST_F(ResourceFixture, LoadConfigCallsBackBeforeReturning) {
  std::string text;
  loader_.LoadConfig("Data/ID/SettingIDCfg", [&](const std::string& t) { text = t; });
  // Checked without any waiting, so the callback must have run inside LoadConfig.
  EXPECT_EQ(text, R"({"id":1})");

  bool called = false;
  loader_.LoadConfig("Data/Nope", [&](const std::string&) { called = true; });
  // On a miss the callback is not run with an empty text; the caller learns of it from the log
  // alone.
  EXPECT_FALSE(called);
  EXPECT_TRUE(log_.Contains("未找到对应路径：Data/Nope"));
}

TEST_F(ResourceFixture, LoadAllListsAFolderOfOneKind) {
  // The search goes into subfolders and leaves out readme.txt. Each entry holds the bare name, the
  // path from the root without extension, as ResolveAudio takes it, and the full file path.
  // ElementsAre also fixes the order, with BGM first.
  EXPECT_THAT(loader_.LoadAll(ZarnGame::Paths::AUDIO_FOLDER, ResourceKind::Audio),
              ElementsAre(ResourceEntry{"BGM", "Audio/Sub/BGM", root_ + "/Audio/Sub/BGM.wav"},
                          ResourceEntry{"UI_BtnClick", "Audio/UI_BtnClick", root_ + "/Audio/UI_BtnClick.wav"}));
}

TEST_F(ResourceFixture, LoadAllOfAnEmptyOrMissingFolderLogsAndYieldsNothing) {
  // Three ways to find nothing: a folder without audio, a folder that does not exist, and a path
  // that names files instead of a folder.
  const char* folders[] = {"Empty", "NoSuchFolder", "Data/Both"};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(loader_.LoadAll(folder, ResourceKind::Audio).empty());
    EXPECT_TRUE(log_.Contains(std::string("当前路径下未找到对应资源，路径：") + folder)) << log_.Text();
  }
}

TEST_F(ResourceFixture, LoadManagerForwardsToTheBuiltInLoader) {
  ZarnGame::Managers::MakeLoader();
  LoadManager* manager = LoadManager::Inst();
  // Stops the test here if there is no loader, since the calls below depend on it.
  ASSERT_NE(manager->Loader(), nullptr);
  EXPECT_EQ(manager->LoadText("Data/Both"), "txt wins");
  EXPECT_EQ(manager->ResolveTemplate("UI/BASE_UI/LoadingView"), root_ + "/UI/BASE_UI/LoadingView.qml");
  EXPECT_EQ(manager->LoadAll("Audio", ResourceKind::Audio).size(), 2u);
  std::string text;
  manager->LoadConfig("Data/Plain", [&](const std::string& t) { text = t; });
  EXPECT_EQ(text, "no extension");
  manager->ResGC();
}

TEST_F(ResourceFixture, OtherLoadTypesHaveNoLoader) {
  // The source is in place only while the manager is constructed, so the load type has to be read
  // there and not at the first request. A local manager leaves the shared one alone.
  LoadManager::SetLoadTypeSource([] { return 1; });
  LoadManager manager;
  LoadManager::SetLoadTypeSource(nullptr);
  EXPECT_EQ(manager.Loader(), nullptr);
  // Without a loader a request gives an empty result even though the file exists, and LoadConfig
  // does not call back.
  EXPECT_EQ(manager.LoadText("Data/Both"), std::nullopt);
  bool called = false;
  manager.LoadConfig("Data/Both", [&](const std::string&) { called = true; });
  EXPECT_FALSE(called);
}

TEST(PathsTest, VersionPathJoinsNameAndVersion) {
  zarn_test::TempDir data;
  zarn_test::LogCapture log;
  platform::SetPersistentDataPath(data.path());
  // The source supplies the version when the caller passes none: test, 1.0.3 and .apk are joined
  // into test1.0.3.apk.
  ZarnGame::PlatformPathUtil::SetVersionSource([] { return std::string("1.0.3"); });
  EXPECT_EQ(ZarnGame::PlatformPathUtil::GetVersionPath("test"), data.path() + "/test1.0.3.apk");
  // Cleared before the next call, which passes its own version and so must not need a source.
  ZarnGame::PlatformPathUtil::SetVersionSource(nullptr);
  EXPECT_EQ(ZarnGame::PlatformPathUtil::GetVersionPath("app", "2.0"), data.path() + "/app2.0.apk");
  EXPECT_EQ(ZarnGame::PlatformPathUtil::GetPlatformPath(), data.path());
  EXPECT_TRUE(log.Contains("路径  " + data.path() + "/test1.0.3.apk")) << log.Text();
}
