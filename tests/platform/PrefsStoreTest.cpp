/*
 * Checks that a key-value store kept in SQLite returns what it was given, and that it reports what
 * went wrong when its file or disk is unusable. Each test opens PrefsStore on a path in its own
 * temporary directory, then reads back through the same store, through a reopened one, or past the
 * store with OnDisk. Trouble is staged by files put in place before Open, by a FullDisk that
 * refuses writes while its flag is set, or by a small mounted tmpfs. Open succeeds even when the
 * store has to run in memory, so the tests tell the outcomes apart by StoreCondition,
 * InMemoryReason and MovedAsidePath.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include <sqlite3.h>

#include "platform/core/Diagnostics.h"
#include "platform/core/Files.h"
#include "platform/core/PrefsStore.h"
#include "tests/platform/FullDisk.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Prepares an empty directory and the path of the store in it, but opens no store, so a test can
// first put something else at that path.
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
    // The inner block destroys this store before the next one opens the file, so the values below
    // come from disk and not from memory.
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
  // 0.25 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(s.GetFloat("VolumeSound_KEY"), 0.25f);
  EXPECT_EQ(s.GetString("userID"), "u-43");
  EXPECT_EQ(s.GetInt("userID"), std::nullopt);  // another type reads as absent
  EXPECT_EQ(s.GetString("missing"), std::nullopt);
}

TEST_F(PrefsStoreTest, KeysAreDataNotSql) {
  PrefsStore s;
  ASSERT_TRUE(s.Open(path));
  // Pasted into a statement, this key would close the string and drop the table. The second key
  // written and read below shows that the table is still there.
  const std::string key = "x'); DROP TABLE prefs; --";
  s.SetString(key, "v");
  EXPECT_EQ(s.GetString(key), "v");
  s.SetInt("other", 3);
  EXPECT_EQ(s.GetInt("other"), 3);
}

TEST_F(PrefsStoreTest, AKeysVersionMovesWithEveryChangeThatCanTouchItAndOnlyThen) {
  platform::PrefsStore s;
  ASSERT_TRUE(s.Open(path));
  ASSERT_TRUE(s.SetString("history", "[]"));
  uint64_t seen = s.Version("history");
  // Compares with the version last seen and then remembers the new one, so each call answers only
  // for what happened since the call before it.
  auto moved = [&] {
    const uint64_t now = s.Version("history");
    const bool changed = now != seen;
    seen = now;
    return changed;
  };
  ASSERT_TRUE(s.GetString("history"));
  ASSERT_TRUE(s.SetString("userID", "1"));
  // Deleting a key that is not there succeeds and leaves the versions of other keys alone.
  ASSERT_TRUE(s.DeleteKey("token"));
  EXPECT_FALSE(moved()) << "reads and other keys leave it";
  ASSERT_TRUE(s.SetString("history", "[]"));
  EXPECT_TRUE(moved()) << "written, even with the same text";
  ASSERT_TRUE(s.DeleteKey("history"));
  EXPECT_TRUE(moved()) << "deleted";
  ASSERT_TRUE(s.DeleteAll());
  EXPECT_TRUE(moved()) << "the store emptied";
  // Opening again may bring other contents under the same keys, so a value cached by version has
  // to be read again.
  ASSERT_TRUE(s.Open(path));
  EXPECT_TRUE(moved()) << "the store opened again";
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
    // The first content has no SQLite header at all. The second starts with the real 16-byte
    // signature, 15 characters and a NUL, and is broken only after it, so a check of the signature
    // alone would let it pass.
    std::string content;
  } cases[] = {
      {"not a database", std::string(8192, 'x')},
      {"a damaged header", std::string("SQLite format 3") + '\0' + std::string(4000, '\x7f')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // Open looks at it.
    std::ofstream(path, std::ios::binary) << c.content;
    PrefsStore s;
    ASSERT_TRUE(s.Open(path));
    EXPECT_FALSE(s.MovedAsidePath().empty());
    EXPECT_TRUE(Files::Exists(s.MovedAsidePath()));
    EXPECT_TRUE(s.SetInt("k", 7));
    EXPECT_EQ(s.GetInt("k"), 7);
  }
}

TEST_F(PrefsStoreTest, AnUnusableFolderKeepsItsFilesAndTheRunGoesOnInMemory) {
  // As root permissions do not stop us; a path under a regular file, or a folder where
  // the file should be, always fails, and neither is a broken database.
  std::ofstream(dir / "file") << "x";
  // Makes a folder with the very name the store's file should have.
  fs::create_directories(dir / "folder" / PrefsStore::kFileName);
  const std::string cases[] = {(dir / "file" / PrefsStore::kFileName).string(),
                               (dir / "folder" / PrefsStore::kFileName).string()};
  for (const auto& where : cases) {
    SCOPED_TRACE(where);
    PrefsStore s;
    ASSERT_TRUE(s.Open(where));
    EXPECT_FALSE(s.InMemoryReason().empty());
    EXPECT_TRUE(s.MovedAsidePath().empty()) << "nothing is moved aside for a folder that cannot be written";
    EXPECT_TRUE(s.SetInt("k", 1));
    EXPECT_EQ(s.GetInt("k"), 1);
  }
  EXPECT_TRUE(fs::is_regular_file(dir / "file"));
  EXPECT_TRUE(fs::is_directory(dir / "folder" / PrefsStore::kFileName));
  size_t entries = 0;
  // Adds 1 for each entry of dir whose name contains ".corrupt-", the mark of a file moved aside,
  // and 0 for the others.
  for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename().string().find(".corrupt-") ==
                                                                       std::string::npos ? 0 : 1;
  EXPECT_EQ(entries, 0u);
}

// Runs SQL on a database of another program's making.
void MakeDatabase(const std::string& where, const char* sql) {
  sqlite3* db = nullptr;
  // A failed ASSERT returns from the function it stands in, so this helper must return void; the
  // calling test goes on.
  ASSERT_EQ(sqlite3_open(where.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Reads the whole file unchanged; a file that cannot be found gives an empty string.
std::string Bytes(const std::string& where) {
  std::ifstream in(where, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(PrefsStoreTest, WhatStandsInTheStoresPlaceIsNamedAndLeftAsItWas) {
  using C = PrefsStore::Condition;
  struct Case {
    const char* what;
    // Puts the case's content at path, in a directory that the loop has just emptied.
    std::function<void()> make;
    C expected;
  } cases[] = {
      {"nothing", [] {}, C::Fine},
      {"our store", [&] { PrefsStore s; s.Open(path); s.SetInt("k", 1); }, C::Fine},
      {"an empty database", [&] { MakeDatabase(path, "PRAGMA user_version = 0; VACUUM"); }, C::Fine},
      {"a folder", [&] { fs::create_directories(path); std::ofstream(path + "/inside") << "mine"; }, C::Folder},
      {"another program's database",
       [&] { MakeDatabase(path, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x')"); },
       C::ForeignDatabase},
      {"a table of our name with other columns",
       [&] { MakeDatabase(path, "CREATE TABLE prefs (name TEXT, data BLOB); INSERT INTO prefs VALUES ('a', 'b')"); },
       C::ForeignDatabase},
      {"not a database", [&] { std::ofstream(path, std::ios::binary) << std::string(8192, 'x'); }, C::MovedAside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make();
    const bool wasFile = fs::is_regular_file(path);
    // Taken before Open, as the measure of whether the store changed a file that is not its own.
    const std::string before = wasFile ? Bytes(path) : "";
    PrefsStore s;
    ASSERT_TRUE(s.Open(path));
    EXPECT_EQ(s.StoreCondition(), c.expected);
    // A fine store and one made fresh after moving a broken file aside are both real files. A
    // folder or a foreign database in the way leaves the store in memory, with a reason.
    EXPECT_EQ(s.InMemoryReason().empty(), c.expected == C::Fine || c.expected == C::MovedAside);
    EXPECT_TRUE(s.SetInt("k", 2));
    EXPECT_EQ(s.GetInt("k"), 2);
    // Closed before the bytes are compared, so that a write made on closing would show as well.
    s.Close();
    if (c.expected == C::Folder) {
      EXPECT_EQ(Bytes(path + "/inside"), "mine");
    } else if (c.expected == C::ForeignDatabase) {
      EXPECT_EQ(Bytes(path), before) << "nothing of the other database is changed";
    } else if (c.expected == C::MovedAside) {
      EXPECT_EQ(Bytes(s.MovedAsidePath()), before) << "the broken file is kept as it was";
    }
    if (c.expected != C::MovedAside) EXPECT_TRUE(s.MovedAsidePath().empty());
  }
  // Stands apart from the table because its path differs: the parent of the store's file is itself
  // a regular file, so no file can be made there.
  PrefsStore underAFile;
  std::ofstream(dir / "file") << "x";
  ASSERT_TRUE(underAFile.Open((dir / "file" / PrefsStore::kFileName).string()));
  EXPECT_EQ(underAFile.StoreCondition(), C::Unusable);
}

TEST_F(PrefsStoreTest, ATruncatedStoreIsMovedAsideAndWhatCanBeReadIsKept) {
  constexpr int kKeys = 400;
  // Each value carries its index and over 300 bytes, so 400 of them make more than 120,000 bytes,
  // well above the 64 KiB required below. The index also shows up a value recovered under the
  // wrong key.
  auto valueOf = [](int i) { return "记录 " + std::to_string(i) + " " + std::string(300, 'v'); };
  {
    PrefsStore s;
    ASSERT_TRUE(s.Open(path));
    s.SetString("userID", "u-7");
    s.SetInt("GUIDE_KEY_OVER", 1);
    for (int i = 0; i < kKeys; ++i) s.SetString("h" + std::to_string(i), valueOf(i));
  }
  const auto full = fs::file_size(path);
  ASSERT_GT(full, 64u * 1024);
  // Cuts the file in the middle, so that some rows survive and others are lost.
  fs::resize_file(path, full / 2);
  const std::string before = Bytes(path);

  PrefsStore s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(s.StoreCondition(), PrefsStore::Condition::MovedAside);
  EXPECT_TRUE(s.InMemoryReason().empty());
  EXPECT_EQ(Bytes(s.MovedAsidePath()), before) << "the moved-aside file is kept untouched";
  EXPECT_EQ(s.GetString("userID"), "u-7") << "the first rows lie in the part that is left";
  EXPECT_EQ(s.GetInt("GUIDE_KEY_OVER"), 1);
  int found = 0;
  for (int i = 0; i < kKeys; ++i) {
    auto v = s.GetString("h" + std::to_string(i));
    if (!v) continue;
    ++found;
    // A key may be missing after the cut, but one that is there must have its whole value.
    EXPECT_EQ(*v, valueOf(i));
  }
  EXPECT_GT(found, 0);
  EXPECT_LT(found, kKeys) << "half the file is gone";
  // The 2 are userID and GUIDE_KEY_OVER, which the loop does not count: with 150 of the numbered
  // keys found, the count must be 152.
  EXPECT_EQ(s.RecoveredCount(), found + 2);
  // The fresh store is a real file: the recovered values outlive the run.
  s.Close();
  PrefsStore again;
  ASSERT_TRUE(again.Open(path));
  EXPECT_EQ(again.StoreCondition(), PrefsStore::Condition::Fine);
  EXPECT_EQ(again.GetString("userID"), "u-7");
}

// What the file holds, read past the store (and past the failing VFS).
std::map<std::string, std::string> OnDisk(const std::string& path) {
  std::map<std::string, std::string> rows;
  sqlite3* db = nullptr;
  // Naming the "unix" VFS goes round whichever one is the default, so a simulated full disk does
  // not affect this read.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, "unix");
  sqlite3_stmt* q = nullptr;
  // The cast makes every value text, so the integer 3 is compared as "3".
  sqlite3_prepare_v2(db, "SELECT key, CAST(value AS TEXT) FROM prefs", -1, &q, nullptr);
  while (sqlite3_step(q) == SQLITE_ROW)
    rows[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))] = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
  sqlite3_finalize(q);
  // The extra row makes a comparison with the expected rows fail when the database is damaged,
  // even if its rows could still be read.
  if (!FullDisk::Whole(db)) rows["<damaged>"] = "";
  sqlite3_close(db);
  return rows;
}

TEST_F(PrefsStoreTest, WritesTheFullDiskRefusesWaitInMemoryAndAreStoredWhenSpaceReturns) {
  // Declared before the store and therefore destroyed after it, so the store's closing still runs
  // under it.
  FullDisk disk;
  PrefsStore s;
  ASSERT_TRUE(s.Open(path));
  s.SetString("CHAT_DATA_KEY", "[old pairs]");
  s.SetString("userID", "u-7");
  std::vector<std::string> told;
  s.SetWriteTroubleListener([&](const std::string& cause) { told.push_back(cause); });

  FullDisk::full = true;
  // False means not yet on disk, not lost: the value is held in memory and the reads below return
  // it.
  EXPECT_FALSE(s.SetString("CHAT_DATA_KEY", "[old pairs][new pair]"));
  EXPECT_FALSE(s.SetInt("count", 3));
  // A refused deletion waits as well: the key is gone for this run while its row is still on disk.
  EXPECT_FALSE(s.DeleteKey("userID"));
  EXPECT_EQ(told, std::vector<std::string>{"磁盘空间不足"}) << "told once, with the cause";
  EXPECT_EQ(s.GetString("CHAT_DATA_KEY"), "[old pairs][new pair]") << "the run reads what it wrote";
  EXPECT_EQ(s.GetInt("count"), 3);
  EXPECT_FALSE(s.HasKey("userID"));
  EXPECT_TRUE(s.HasUnsavedWrites());
  const std::map<std::string, std::string> stored{{"CHAT_DATA_KEY", "[old pairs]"}, {"userID", "u-7"}};
  EXPECT_EQ(OnDisk(path), stored) << "what was stored stays whole";

  // Tried again on the clock: after 1 s, then 2, 4, 8 ... (at most 60) while the disk is full.
  EXPECT_EQ(FullDisk::RefusedTries(s, 40), (std::vector<double>{1, 3, 7, 15, 31}));
  // The five refused retries belong to the same episode, so the listener hears nothing new.
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(OnDisk(path), stored);

  FullDisk::full = false;
  // The waits double, so the tries came at 1, 3, 7, 15 and 31 s, and the next wait is 32 s: 31 +
  // 32 = 63. At 62 nothing is tried, although there is space again.
  EXPECT_FALSE(s.RetryWhenDue(62)) << "not due before the back-off has passed";
  EXPECT_TRUE(s.RetryWhenDue(63));
  EXPECT_FALSE(s.HasUnsavedWrites());
  EXPECT_TRUE(s.WriteTrouble().empty());
  // All three waiting changes have arrived: the longer text, the new count and the deletion of
  // userID.
  EXPECT_EQ(OnDisk(path), (std::map<std::string, std::string>{{"CHAT_DATA_KEY", "[old pairs][new pair]"}, {"count", "3"}}));
  EXPECT_EQ(told, (std::vector<std::string>{"磁盘空间不足", ""})) << "and told that it is stored again";

  // A later episode is told again.
  FullDisk::full = true;
  EXPECT_FALSE(s.SetInt("count", 4));
  // The cause, the empty text that ended the first episode, and the cause once more.
  EXPECT_EQ(told.size(), 3u);
}

TEST_F(PrefsStoreTest, TheNextWriteAfterSpaceReturnsStoresWhatWaited) {
  FullDisk disk;
  {
    PrefsStore s;
    ASSERT_TRUE(s.Open(path));
    s.SetString("a", "1");
    s.SetString("b", "2");
    FullDisk::full = true;
    // The emptying waits like any other write, so the run sees an empty store while the disk keeps
    // both rows.
    EXPECT_FALSE(s.DeleteAll());
    EXPECT_FALSE(s.SetString("c", "3"));
    EXPECT_FALSE(s.GetString("a").has_value()) << "emptied for this run";
    EXPECT_EQ(OnDisk(path), (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    FullDisk::full = false;
    // One successful write carries the waiting ones with it, and order matters: the emptying has
    // to come before c and d, or it would take them too.
    EXPECT_TRUE(s.SetString("d", "4"));
    EXPECT_FALSE(s.HasUnsavedWrites());
    FullDisk::full = true;
    EXPECT_FALSE(s.SetString("e", "5"));
    // Space must be back before the block ends, because e is stored only when the store is
    // destroyed.
    FullDisk::full = false;
  }  // closing stores what still waits
  EXPECT_EQ(OnDisk(path), (std::map<std::string, std::string>{{"c", "3"}, {"d", "4"}, {"e", "5"}}));
}

// A real small disk (tmpfs; needs the right to mount, else skipped): the system's own ENOSPC.
class SmallDisk {
 public:
  // Mounting takes root. When the command fails m_mounted stays false, and the test is expected to
  // ask Mounted() and skip.
  explicit SmallDisk(const fs::path& dir, const char* options) : m_dir(dir) {
    fs::create_directories(dir);
    m_mounted = std::system(("mount -t tmpfs -o " + std::string(options) + " tmpfs '" + dir.string() +
                             "' 2>/dev/null").c_str()) == 0;
  }
  // Runs at the end of the test body, before TearDown removes the directory. Stores and streams on
  // the disk must be closed by then, since a busy mount cannot be unmounted; declaring them after
  // the SmallDisk sees to that.
  ~SmallDisk() {
    if (m_mounted) (void)std::system(("umount '" + m_dir.string() + "'").c_str());
  }
  bool Mounted() const { return m_mounted; }
  // Switches between "rw" and "ro" while keeping the contents; false if the system refuses.
  bool Remount(const char* options) {
    return std::system(("mount -o remount," + std::string(options) + " '" + m_dir.string() + "'").c_str()) == 0;
  }

 private:
  fs::path m_dir;
  bool m_mounted = false;
};

TEST_F(PrefsStoreTest, ADiskThatFillsUpKeepsTheWritesUntilThereIsSpace) {
  SmallDisk disk(dir / "disk", "size=2m");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string small = (dir / "disk" / PrefsStore::kFileName).string();
  PrefsStore s;
  ASSERT_TRUE(s.Open(small));
  s.SetString("CHAT_DATA_KEY", "[old pairs]");
  {
    std::ofstream filler(dir / "disk" / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    // Flushing after each block brings the failure out at once instead of leaving it in the
    // stream's buffer. The enclosing block then closes the file, which matters because a removed
    // file that is still open would go on holding its space.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  // 64 KiB more than before, so the value needs new pages and cannot fit into room the database
  // already has.
  const std::string pairs = "[old pairs]" + std::string(64 * 1024, 'n');
  EXPECT_FALSE(s.SetString("CHAT_DATA_KEY", pairs));
  EXPECT_EQ(s.WriteTrouble(), "磁盘空间不足");
  EXPECT_EQ(s.GetString("CHAT_DATA_KEY"), pairs);
  fs::remove(dir / "disk" / "filler");
  // Tries at once, without waiting for the back-off.
  EXPECT_TRUE(s.RetryNow());
  s.Close();
  EXPECT_EQ(OnDisk(small), (std::map<std::string, std::string>{{"CHAT_DATA_KEY", pairs}}));
}

TEST_F(PrefsStoreTest, AReadOnlyFolderStillShowsWhatItHolds) {
  SmallDisk disk(dir / "disk", "size=4m");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string stored = (dir / "disk" / PrefsStore::kFileName).string();
  // Closed as the app closes it, and left with its write-ahead log as a killed app leaves it.
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "closed");
    // The first round leaves the disk read-only, so it must be writable again before the old files
    // can go.
    ASSERT_TRUE(disk.Remount("rw"));
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(stored + suffix);
    sqlite3* writer = nullptr;
    {
      PrefsStore s;
      ASSERT_TRUE(s.Open(stored));
      s.SetString("CHAT_DATA_KEY", "[old pairs]");
      s.SetString("userID", "u-7");
      if (killed) {
        // A second connection that keeps the log from being merged when the store closes.
        sqlite3_open_v2(stored.c_str(), &writer, SQLITE_OPEN_READWRITE, "unix");
        // The SELECT inside an open transaction holds a read lock on the log. The store is then
        // not the last connection when it closes, and so it leaves the log file behind.
        sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; BEGIN; SELECT * FROM prefs;", nullptr, nullptr, nullptr);
      }
    }
    if (writer) {
      // What the log holds must be read; copy the three files away as a kill leaves them.
      for (const char* suffix : {"", "-wal", "-shm"})
        fs::copy_file(stored + suffix, dir / (std::string("copy") + suffix), fs::copy_options::overwrite_existing);
      // Closing this last connection merges the log and deletes it, which is why the copies were
      // taken first and are put back afterwards.
      sqlite3_close(writer);
      for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(stored + suffix);
        fs::copy_file(dir / (std::string("copy") + suffix), stored + suffix);
      }
      // Without the log this round would merely repeat the "closed" one.
      ASSERT_TRUE(fs::exists(stored + "-wal"));
    }
    // The system refuses a read-only remount while a file there is open for writing, so the store
    // and the second connection must both be closed by now.
    ASSERT_TRUE(disk.Remount("ro"));
    const std::string before = Bytes(stored);
    PrefsStore s;
    ASSERT_TRUE(s.Open(stored));
    EXPECT_EQ(s.StoreCondition(), PrefsStore::Condition::ReadOnly);
    EXPECT_FALSE(s.InMemoryReason().empty());
    EXPECT_EQ(s.GetString("CHAT_DATA_KEY"), "[old pairs]");
    EXPECT_EQ(s.GetString("userID"), "u-7");
    // Both rows were read into memory, in the second round with the help of the log.
    EXPECT_EQ(s.RecoveredCount(), 2);
    EXPECT_TRUE(s.SetString("CHAT_DATA_KEY", "[old pairs][new]")) << "the run goes on in memory";
    EXPECT_EQ(s.GetString("CHAT_DATA_KEY"), "[old pairs][new]");
    s.Close();
    // The new text was accepted for the run but must not have reached the file.
    EXPECT_EQ(Bytes(stored), before);
  }
}

// The counterpart of the failure tests: an ordinary path gives neither a reason for running in
// memory nor a file moved aside.
TEST_F(PrefsStoreTest, AGoodStoreIsNotInMemory) {
  PrefsStore s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_TRUE(s.InMemoryReason().empty());
  EXPECT_TRUE(s.MovedAsidePath().empty());
}

}  // namespace
