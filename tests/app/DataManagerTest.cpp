/*
 * Exercises the stored values, the encrypted save files and the full wipe of the data folder, all
 * through the one data manager and against real files in the fixture's folder. Single values go
 * through the preferences store, which a test closes to force a reopening; whole objects go
 * through the encrypted files. The wipe has to spare the running app's lock and a broken store
 * that was moved aside.
 */
#include <fstream>

#include "AppFixture.h"
#include "app/DataManager.h"
#include "platform/core/InstanceLock.h"
#include "platform/core/ConversationStore.h"
#include "platform/core/PrefsStore.h"

using namespace ZarnGame;
namespace fs = std::filesystem;

namespace {

using DataManagerTest = AppFixture;

TEST_F(DataManagerTest, AFreshInstallReadsTheDefaultsOfTheKeyTable) {
  auto* dm = DataManager::Inst();
  EXPECT_EQ(dm->GetIntValue("GETPriv"), 2);
  EXPECT_EQ(dm->GetIntValue("GUIDE_KEY_OVER"), 0);
  EXPECT_EQ(dm->GetIntValue("musicOn"), 1);
  EXPECT_EQ(dm->GetIntValue("soundOn"), 1);
  // Walks the table, so a text key added later is checked too; shareUrl is left out because its
  // default comes from the settings.
  for (const auto& key : DataManager::KeyTable()) {
    if (!std::holds_alternative<std::string>(key.fallback) || key.name == "shareUrl") continue;
    SCOPED_TRACE(key.name);
    EXPECT_EQ(dm->GetStringValue(key.name), "");
  }
  EXPECT_EQ(dm->GetStringValue("shareUrl"), Settings::Text("/share_url"));
  EXPECT_EQ(dm->GetFloatValue("VolumeSound_KEY", 0.7f), 0.7f);
}

TEST_F(DataManagerTest, ValuesPersistAcrossARestartOfTheStore) {
  auto* dm = DataManager::Inst();
  dm->SaveIntValue("GETPriv", 1);
  dm->SaveStringValue("userID", "10086");
  dm->SaveFloatValue("VolumeMusic_KEY", 0.5f);
  platform::PrefsStore::Default().Close();  // as after a restart
  // The fallbacks differ from the saved values (2 against 1, 1 against 0.5), so a value lost on
  // closing would show.
  EXPECT_EQ(dm->GetIntValue("GETPriv", 2), 1);
  EXPECT_EQ(dm->GetStringValue("userID", ""), "10086");
  EXPECT_EQ(dm->GetFloatValue("VolumeMusic_KEY", 1), 0.5f);
}

TEST_F(DataManagerTest, DeleteGameDataEmptiesTheDirectoryAndEveryKey) {
  auto* dm = DataManager::Inst();
  dm->SaveIntValue("GUIDE_KEY_OVER", 1);
  dm->SaveStringValue("tokenID", "abcdefgh");
  // A folder within a folder: the wipe has to go down more than one level.
  fs::create_directories(dataDir / "Log" / "old");
  std::ofstream(dataDir / "Log" / "old" / "x.txt") << "x";
  std::ofstream(dataDir / "WxHeadImg.png") << "png";
  std::ofstream(dataDir / "test1.0.3.apk") << "apk";
  auto& conversations = platform::ConversationStore::Default();
  conversations.Append(conversations.Create("chat", ""), "user", "一个问题");
  platform::InstanceLock running;
  // Taken before the wipe, as in a running app, so the wipe meets a lock file in use.
  ASSERT_EQ(running.Acquire(dataDir.string()), platform::InstanceLock::Result::Taken);
  dm->DeleteGameData();
  EXPECT_TRUE(conversations.List().empty()) << "the conversations go with the rest";
  EXPECT_TRUE(fs::is_directory(dataDir));
  for (const auto& entry : fs::directory_iterator(dataDir)) {
    // Only the two stores themselves (emptied) and the running app's lock remain.
    const std::string name = entry.path().filename().string();
    if (name == platform::InstanceLock::kFileName) continue;
    // A prefix match, so files that extend a store's name pass as well.
    EXPECT_TRUE(name.rfind(platform::PrefsStore::kFileName, 0) == 0 ||
                name.rfind(platform::ConversationStore::kFileName, 0) == 0)
        << entry.path();
  }
  platform::InstanceLock second;
  EXPECT_EQ(second.Acquire(dataDir.string()), platform::InstanceLock::Result::HeldByOther)
      << "the folder is still the running app's";
  EXPECT_EQ(dm->GetIntValue("GUIDE_KEY_OVER"), 0);
  EXPECT_EQ(dm->GetStringValue("tokenID"), "");
  dm->SaveIntValue("GETPriv", 1);  // the store still works afterwards
  EXPECT_EQ(dm->GetIntValue("GETPriv"), 1);
}

TEST_F(DataManagerTest, DeleteGameDataKeepsTheBrokenStoreThisRunMovedAside) {
  platform::PrefsStore::Default().Close();
  // The store is closed first, then its file is replaced by 4096 bytes that are no store; the next
  // use has to move it aside.
  std::ofstream(dataDir / platform::PrefsStore::kFileName, std::ios::trunc) << std::string(4096, 'x');
  const std::string aside = platform::PrefsStore::Default().MovedAsidePath();
  ASSERT_FALSE(aside.empty());
  DataManager::Inst()->DeleteGameData();
  EXPECT_TRUE(fs::exists(aside)) << "the user was told it is kept there";
}

// The macro supplies the JSON conversions that saving and reading the object need.
struct Profile {
  std::string name;
  int level = 0;
  NLOHMANN_DEFINE_TYPE_INTRUSIVE(Profile, name, level)
};

TEST_F(DataManagerTest, SaveFilesReadBackUnderTheSameKeysOnly) {
  IData& data = DataManager::Inst()->Data();
  std::string path = (dataDir / "profile.txt").string();
  data.SaveData(path, Profile{"小明 \"Ming\"", 7});
  std::string text = *platform::Files::ReadText(path);
  // The whole object takes one line, ended by the only line break, although the name holds quotes
  // and non-ASCII text.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_EQ(text.find("Ming"), std::string::npos);  // not in the clear
  auto back = data.ReadData<Profile>(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "小明 \"Ming\"");
  EXPECT_EQ(back->level, 7);

  // The file is unchanged; only the key differs, and the read must give nothing instead of a
  // garbled profile.
  DataManager::Inst()->SetEncryptKey("qwertyui");
  EXPECT_FALSE(data.ReadData<Profile>(path));
}

TEST_F(DataManagerTest, BrokenSaveFilesReadAsNothing) {
  IData& data = DataManager::Inst()->Data();
  // "ABC" is three digits, so half a byte is left over; the truncated case is 18 digits, nine
  // whole bytes; the huge one is 4,194,304 characters.
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"not hex", "zzzz\n"},
      {"odd hex", "ABC\n"},
      {"truncated cipher", "0123456789ABCDEF01\n"},
      {"huge", std::string(4 << 20, 'A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = (dataDir / "broken.txt").string();
    // Each case overwrites the same file, and the temporary stream closes it before the read.
    std::ofstream(path, std::ios::binary) << c.content;
    EXPECT_FALSE(data.ReadData<Profile>(path));
  }
  EXPECT_FALSE(data.ReadData<Profile>((dataDir / "missing.txt").string()));
}

}  // namespace

