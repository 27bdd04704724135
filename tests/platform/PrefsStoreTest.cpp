#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Diagnostics.h"
#include "platform/core/Files.h"
#include "platform/core/PrefsStore.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("prefs-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / PrefsStore::kFileName).string();
    SetLogSink([](LogLevel, std::string_view) {});
  }
  void TearDown() override {
    SetLogSink(nullptr);
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string path;
};

TEST_F(PrefsStoreTest, TypedValuesSurviveReopening) {
  {
    PrefsStore s;
    ASSERT_TRUE(s.Open(path));
    s.SetInt("GETPriv", 1);
    s.SetFloat("VolumeSound_KEY", 0.25f);
    s.SetString("userID", "用户-42");
    s.SetString("userID", "u-43");  // overwrites
  }
  PrefsStore s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(s.GetInt("GETPriv"), 1);
  EXPECT_EQ(s.GetFloat("VolumeSound_KEY"), 0.25f);
  EXPECT_EQ(s.GetString("userID"), "u-43");
  EXPECT_EQ(s.GetInt("userID"), std::nullopt);  // another type reads as absent
  EXPECT_EQ(s.GetString("missing"), std::nullopt);
}

TEST_F(PrefsStoreTest, KeysAreDataNotSql) {
  PrefsStore s;
  ASSERT_TRUE(s.Open(path));
  const std::string key = "x'); DROP TABLE prefs; --";
  s.SetString(key, "v");
  EXPECT_EQ(s.GetString(key), "v");
  s.SetInt("other", 3);
  EXPECT_EQ(s.GetInt("other"), 3);
}

TEST_F(PrefsStoreTest, DeleteAllEmptiesTheStore) {
  PrefsStore s;
  ASSERT_TRUE(s.Open(path));
  s.SetInt("a", 1);
  s.SetString("b", "2");
  EXPECT_TRUE(s.DeleteAll());
  EXPECT_FALSE(s.HasKey("a"));
  EXPECT_FALSE(s.HasKey("b"));
}

TEST_F(PrefsStoreTest, ACorruptDatabaseIsMovedAsideAndAFreshOneMade) {
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"not a database", std::string(8192, 'x')},
      {"a damaged header", std::string("SQLite format 3") + '\0' + std::string(4000, '\x7f')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << c.content;
    PrefsStore s;
    ASSERT_TRUE(s.Open(path));
    EXPECT_FALSE(s.MovedAsidePath().empty());
    EXPECT_TRUE(Files::Exists(s.MovedAsidePath()));
    EXPECT_TRUE(s.SetInt("k", 7));
    EXPECT_EQ(s.GetInt("k"), 7);
  }
}

TEST_F(PrefsStoreTest, AnUnopenableStoreFailsWritesWithoutCrashing) {
  PrefsStore s;
  fs::create_directories(dir / "blocked");
  fs::permissions(dir / "blocked", fs::perms::owner_read | fs::perms::owner_exec);
  // As root permissions do not stop us; a path under a regular file always fails.
  std::ofstream(dir / "file") << "x";
  EXPECT_FALSE(s.Open((dir / "file" / "prefs.sqlite3").string()));
  EXPECT_FALSE(s.SetInt("k", 1));
  EXPECT_EQ(s.GetInt("k"), std::nullopt);
}

}  // namespace
