#pragma once
// Stored preferences: a persistent key-value store of integers, floats and texts in one
// SQLite table. Each write is its own committed transaction (WAL journal), so a crash
// never loses an acknowledged value. A file that SQLite reports as not a database or as
// corrupt is moved aside (logged, kept, never deleted), a fresh one is made and the rows
// that can still be read from the old one are copied into it. Any other failure to open
// (a folder in the file's place, another program's database, permissions, a read-only
// disk, I/O errors) leaves the file alone: the run keeps its values in memory and
// StoreCondition() and InMemoryReason() say why; what of the file can still be read (a
// read-only or full data folder) is read into that memory. A write that fails later (a
// disk that filled, an I/O error) is kept in memory, read back from there, and written
// again by the next write and by RetryWhenDue with back-off; SQLite's transactions leave
// what is already stored whole. Never a crash.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/WriteRetry.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class PrefsStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite3";

  // What the last Open found, for telling the user.
  enum class Condition {
    Fine,
    MovedAside,       // broken: moved aside to MovedAsidePath(), a fresh store in its place
    Folder,           // a folder where the file should be; in memory
    ForeignDatabase,  // a sound SQLite database without our table; in memory
    ReadOnly,         // the file or its folder cannot be written; its values read, in memory
    Full,             // no space left to open it for writing; its values read, in memory
    Unusable,         // cannot be opened or written for another reason; in memory
  };

  PrefsStore() = default;
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // The store of the persistent data directory (reopened when that directory changes).
  static PrefsStore& Default();

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }
  // Set when the last Open found a broken database and moved it aside.
  const std::string& MovedAsidePath() const { return movedAside_; }
  // Set when the file could not be used and this run's values live in memory only.
  const std::string& InMemoryReason() const { return inMemoryReason_; }
  Condition StoreCondition() const { return m_condition; }
  // How many stored values were copied from the moved-aside file, or read from a file that
  // cannot be written (ReadOnly, Full).
  int RecoveredCount() const { return m_recovered; }

  // Writes that failed and wait in memory for the disk (also read back from there).
  bool HasUnsavedWrites() const { return !m_pending.empty() || m_pendingDeleteAll; }
  // Why the last write failed, for the user: "磁盘空间不足", "数据目录只读", ...; empty
  // while everything is stored.
  const std::string& WriteTrouble() const { return m_retry.Trouble(); }
  // Called once when writes start failing (with WriteTrouble()), and with an empty cause
  // once what waited has been stored; then a new failure is told again.
  void SetWriteTroubleListener(std::function<void(const std::string& cause)> listener) {
    m_retry.SetListener(std::move(listener));
  }
  // Writes the unsaved values again when the back-off since the last try (1 s doubling to
  // 60 s) has passed at `now` (seconds on any steady clock). True when nothing waits.
  bool RetryWhenDue(double now);
  // Writes the unsaved values again now. True when nothing waits any more.
  bool RetryNow();

  // A value of another type than asked for reads as absent.
  std::optional<int> GetInt(const std::string& key);
  std::optional<float> GetFloat(const std::string& key);
  std::optional<std::string> GetString(const std::string& key);
  bool HasKey(const std::string& key);

  bool SetInt(const std::string& key, int value);
  bool SetFloat(const std::string& key, float value);
  bool SetString(const std::string& key, const std::string& value);
  bool DeleteKey(const std::string& key);
  bool DeleteAll();

  // Changes whenever `key` may have been written or deleted through this store (the store
  // reopened or emptied included), so a reader that saw a version knows whether the value
  // is still the one it read without reading it again. The store's file is this app's own.
  uint64_t Version(const std::string& key) const;

 private:
  enum class Type { Int = 1, Float = 2, String = 3 };
  enum class Failure { Other, Corrupt, Foreign };
  bool OpenOnce(const std::string& path, std::string* problem, Failure* failure);
  bool HoldsForeignTables(std::string* problem, Failure* failure);
  void MoveAside(const std::string& path);
  int CopyReadableRows(const std::string& from);
  struct Unsaved {
    Type type = Type::Int;
    bool erased = false;
    double number = 0;
    std::string text;
  };
  bool Put(const std::string& key, Type type, const void* value);
  bool Write(const std::string& key, const Unsaved& value);
  void KeepUnsaved(const std::string& key, Unsaved value, int rc);
  bool Flush();
  const Unsaved* FindUnsaved(const std::string& key) const;
  sqlite3_stmt* Lookup(const std::string& key, Type type);
  int ReadRowsOf(const std::string& path);
  Condition WhyNotWritable(const std::string& path, int rc) const;

  void Changed(const std::string& key) { versions_[key] = ++changes_; }
  void ChangedAll() {
    versions_.clear();
    allChanged_ = ++changes_;
  }

  uint64_t changes_ = 0, allChanged_ = 0;
  std::unordered_map<std::string, uint64_t> versions_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::string path_;
  std::string movedAside_;
  std::string inMemoryReason_;
  Condition m_condition = Condition::Fine;
  int m_recovered = 0;
  std::map<std::string, Unsaved> m_pending;
  bool m_pendingDeleteAll = false;
  WriteRetry m_retry;
};

}  // namespace platform
