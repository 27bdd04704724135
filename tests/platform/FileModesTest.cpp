// What the app writes holds its sign-in and its logs: the files it creates are its
// owner's only, in folders that are its owner's only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/Diagnostics.h"
#include "platform/core/Files.h"
#include "platform/core/PrefsStore.h"

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kFile = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kFolder = fs::perms::owner_all;

fs::perms ModeOf(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

class FileModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("file-modes-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    platform::SetLogSink([](platform::LogLevel, std::string_view) {});
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    fs::remove_all(root);
  }
  fs::path root;
};

TEST_F(FileModesTest, TheDataFolderAndTheFoldersOnTheWayToItAreTheOwnersOnly) {
  const fs::path data = root / "share" / "zarn-assistant";
  platform::SetPersistentDataPath(data.string());
  EXPECT_EQ(ModeOf(data), kFolder);
  EXPECT_EQ(ModeOf(root / "share"), kFolder);
  // One that was there already (a folder named with --data-dir) is made the owner's only.
  platform::SetPersistentDataPath(root.string());
  EXPECT_EQ(ModeOf(root), kFolder);
  // A regular file in the folder's place is not ours to change.
  const fs::path file = root / "a-file";
  ASSERT_TRUE(platform::Files::WriteText(file.string(), "x"));
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  platform::SetPersistentDataPath(file.string());
  EXPECT_EQ(ModeOf(file), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(platform::Files::ReadText(file.string()).value_or(""), "x");
}

TEST_F(FileModesTest, WrittenAndAppendedFilesAreTheOwnersOnly) {
  using namespace platform::Files;
  ASSERT_TRUE(WriteText((root / "saved.json").string(), "{\"token\":\"t\"}"));
  ASSERT_TRUE(WriteBytes((root / "new" / "folder" / "saved.bin").string(), {1, 2, 3}));
  ASSERT_TRUE(AppendText((root / "appended.txt").string(), "a"));
  ASSERT_TRUE(AppendText((root / "appended.txt").string(), "b"));
  ASSERT_TRUE(CreateDirectories((root / "made" / "deep").string()));
  ASSERT_TRUE(CreatePrivateFile((root / "empty").string()));
  for (const char* file : {"saved.json", "new/folder/saved.bin", "appended.txt", "empty"})
    EXPECT_EQ(ModeOf(root / file), kFile) << file;
  for (const char* folder : {"new", "new/folder", "made", "made/deep"}) EXPECT_EQ(ModeOf(root / folder), kFolder) << folder;
  EXPECT_EQ(ReadText((root / "appended.txt").string()).value_or(""), "ab");
  // A rewrite keeps the mode (the temporary file it goes through is the owner's only).
  ASSERT_TRUE(WriteText((root / "saved.json").string(), "{}"));
  EXPECT_EQ(ModeOf(root / "saved.json"), kFile);
}

TEST_F(FileModesTest, ThePreferencesDatabaseAndItsJournalAreTheOwnersOnly) {
  const fs::path path = root / platform::PrefsStore::kFileName;
  {
    platform::PrefsStore store;
    ASSERT_TRUE(store.Open(path.string()));
    ASSERT_TRUE(store.InMemoryReason().empty());
    store.SetString("tokenID", "secret");
    EXPECT_EQ(ModeOf(path), kFile);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
      if (fs::exists(path.string() + suffix)) EXPECT_EQ(ModeOf(path.string() + suffix), kFile) << suffix;
  }
  EXPECT_EQ(ModeOf(path), kFile);
}

}  // namespace
