#include "platform/core/PrefsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>

#include "platform/core/Diagnostics.h"
#include "platform/core/Files.h"

namespace platform {

PrefsStore::~PrefsStore() { Close(); }

PrefsStore& PrefsStore::Default() {
  static PrefsStore store;
  std::string wanted = PersistentDataPath() + "/" + kFileName;
  if (!store.IsOpen() || store.Path() != wanted) store.Open(wanted);
  return store;
}

uint64_t PrefsStore::Version(const std::string& key) const {
  auto it = versions_.find(key);
  return it == versions_.end() ? allChanged_ : it->second;
}

void PrefsStore::Close() {
  ChangedAll();
  if (select_) sqlite3_finalize(select_);
  if (upsert_) sqlite3_finalize(upsert_);
  select_ = upsert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool PrefsStore::Open(const std::string& path) {
  Close();
  path_ = path;
  movedAside_.clear();
  inMemoryReason_.clear();
  m_condition = Condition::Fine;
  m_recovered = 0;
  std::string problem;
  Failure failure = Failure::Other;
  if (Files::IsDirectory(path)) {
    // SQLite would only say it cannot open the file; the folder is the user's, not ours.
    problem = "a folder is in the store's place";
    m_condition = Condition::Folder;
  } else if (OpenOnce(path, &problem, &failure)) {
    return true;
  } else {
    Close();
    if (failure == Failure::Corrupt) {
      // Only a file that SQLite itself calls broken is moved aside; it is kept for a look
      // and what of it can still be read is copied into the fresh store.
      Report(LogLevel::Error, "preferences store " + path + " is broken (" + problem + "); moving it aside");
      MoveAside(path);
      if (OpenOnce(path, &problem, &failure)) {
        m_condition = Condition::MovedAside;
        m_recovered = CopyReadableRows(movedAside_);
        ChangedAll();
        Report(LogLevel::Info, "preferences store: " + std::to_string(m_recovered) + " values recovered from " +
                                   movedAside_);
        return true;
      }
      Close();
    }
    m_condition = failure == Failure::Foreign ? Condition::ForeignDatabase : Condition::Unusable;
  }
  // A folder that cannot be written (permissions, a read-only disk, a file in its place),
  // or a file that is not ours, is no reason to lose the file: it stays as it is and this
  // run keeps its values in memory, so the app still works; the caller tells the user once.
  Report(LogLevel::Error, "preferences store " + path + " cannot be used (" + problem +
                              "); keeping this run's values in memory");
  inMemoryReason_ = problem.empty() ? "unusable" : problem;
  Failure memFailure = Failure::Other;
  if (OpenOnce(":memory:", &problem, &memFailure)) return true;
  Close();
  return false;
}

int PrefsStore::CopyReadableRows(const std::string& from) {
  // Read from a copy in memory, cut to whole pages: a page the cut went through would read
  // as half zeros and pass for a value; a missing page is one SQLite sees is missing.
  auto bytes = Files::ReadBytes(from);
  if (!bytes || bytes->size() < 100) return 0;
  size_t pageSize = (static_cast<size_t>((*bytes)[16]) << 8) | (*bytes)[17];
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return 0;
  const size_t size = bytes->size() / pageSize * pageSize;
  if (size == 0) return 0;
  sqlite3* old = nullptr;
  auto* image = static_cast<unsigned char*>(sqlite3_malloc64(size));
  if (!image || sqlite3_open_v2(":memory:", &old, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_free(image);
    sqlite3_close(old);
    return 0;
  }
  std::copy(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(size), image);
  // A WAL file's header marks it; the copy is read as a plain rollback-journal image.
  image[18] = image[19] = 1;
  if (sqlite3_deserialize(old, "main", image, static_cast<sqlite3_int64>(size), static_cast<sqlite3_int64>(size),
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
    sqlite3_close(old);
    return 0;
  }
  // The cut image is shorter than its header says, which SQLite refuses to read at all
  // unless the schema is taken as it is; nothing is written through this connection.
  sqlite3_exec(old, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT OR IGNORE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &insert,
                         nullptr) != SQLITE_OK) {
    sqlite3_close(old);
    return 0;
  }
  int copied = 0;
  // A scan stops at the first broken page; walking the table in rowid order and the key
  // index both ways reaches rows that lie past it on either side.
  for (const char* sql : {"SELECT key, type, value FROM prefs",
                          "SELECT key, type, value FROM prefs ORDER BY rowid DESC",
                          "SELECT key, type, value FROM prefs ORDER BY key",
                          "SELECT key, type, value FROM prefs ORDER BY key DESC"}) {
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(old, sql, -1, &read, nullptr) != SQLITE_OK) {
      sqlite3_finalize(read);
      continue;
    }
    while (sqlite3_step(read) == SQLITE_ROW) {
      const int type = sqlite3_column_int(read, 1);
      if (sqlite3_column_type(read, 0) != SQLITE_TEXT || type < static_cast<int>(Type::Int) ||
          type > static_cast<int>(Type::String))
        continue;
      sqlite3_reset(insert);
      sqlite3_bind_value(insert, 1, sqlite3_column_value(read, 0));
      sqlite3_bind_int(insert, 2, type);
      sqlite3_bind_value(insert, 3, sqlite3_column_value(read, 2));
      if (sqlite3_step(insert) == SQLITE_DONE) copied += sqlite3_changes(db_) > 0 ? 1 : 0;
    }
    sqlite3_finalize(read);
  }
  sqlite3_finalize(insert);
  sqlite3_close(old);
  return copied;
}

void PrefsStore::MoveAside(const std::string& path) {
  std::string aside = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  for (int n = 1; Files::Exists(aside); ++n)
    aside = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr))) + "-" + std::to_string(n);
  if (Files::Exists(path)) Files::Rename(path, aside);
  for (const char* suffix : {"-wal", "-shm"})
    if (Files::Exists(path + suffix)) Files::Rename(path + suffix, aside + suffix);
  movedAside_ = aside;
}

namespace {
bool IsCorruption(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}
}  // namespace

// A database with tables of its own but not our one (or ours with other columns) belongs
// to someone else: nothing of it is changed, not even its journal mode.
bool PrefsStore::HoldsForeignTables(std::string* problem, Failure* failure) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "SELECT (SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'), "
                         "(SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('prefs') "
                         "ORDER BY cid))",
                         -1, &q, nullptr) != SQLITE_OK) {
    *problem = sqlite3_errmsg(db_);
    *failure = IsCorruption(sqlite3_extended_errcode(db_)) ? Failure::Corrupt : Failure::Other;
    sqlite3_finalize(q);
    return true;
  }
  bool foreign = false;
  if (sqlite3_step(q) == SQLITE_ROW) {
    const int objects = sqlite3_column_int(q, 0);
    const auto* columns = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    const bool ours = columns && std::string(columns) == "key,type,value";
    foreign = objects > 0 && !ours;
  }
  sqlite3_finalize(q);
  if (foreign) {
    *problem = "another program's database (no table of ours)";
    *failure = Failure::Foreign;
  }
  return foreign;
}

bool PrefsStore::OpenOnce(const std::string& path, std::string* problem, Failure* failure) {
  *failure = Failure::Other;
  auto failureOf = [&] {
    return IsCorruption(sqlite3_extended_errcode(db_)) ? Failure::Corrupt : Failure::Other;
  };
  // A new database file is its owner's only (SQLite gives its journal the same mode).
  if (path != ":memory:" && !Files::Exists(path)) Files::CreatePrivateFile(path);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    *problem = db_ ? sqlite3_errmsg(db_) : "out of memory";
    if (db_) *failure = failureOf();
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  auto exec = [&](const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    *problem = err ? err : sqlite3_errmsg(db_);
    *failure = failureOf();
    sqlite3_free(err);
    return false;
  };
  // The integrity check reads every page: a file that is not a database fails here.
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
    *problem = sqlite3_errmsg(db_);
    *failure = failureOf();
    return false;
  }
  bool ok = false;
  const int step = sqlite3_step(check);
  if (step == SQLITE_ROW) {
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    ok = verdict && std::string(verdict) == "ok";
    if (!ok) {
      *problem = "integrity check failed";
      *failure = Failure::Corrupt;
    }
  } else {
    *problem = sqlite3_errmsg(db_);
    *failure = failureOf();
  }
  sqlite3_finalize(check);
  if (!ok || HoldsForeignTables(problem, failure)) return false;
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") ||
      !exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"))
    return false;
  if (sqlite3_prepare_v2(db_, "SELECT type, value FROM prefs WHERE key = ?1", -1, &select_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_,
                         "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                         -1, &upsert_, nullptr) != SQLITE_OK) {
    *problem = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

sqlite3_stmt* PrefsStore::Lookup(const std::string& key, Type type) {
  if (!db_ || !select_) return nullptr;
  sqlite3_reset(select_);
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(select_) != SQLITE_ROW) return nullptr;
  if (sqlite3_column_int(select_, 0) != static_cast<int>(type)) return nullptr;
  return select_;
}

std::optional<int> PrefsStore::GetInt(const std::string& key) {
  auto* row = Lookup(key, Type::Int);
  if (!row) return std::nullopt;
  int v = sqlite3_column_int(row, 1);
  sqlite3_reset(select_);
  return v;
}

std::optional<float> PrefsStore::GetFloat(const std::string& key) {
  auto* row = Lookup(key, Type::Float);
  if (!row) return std::nullopt;
  float v = static_cast<float>(sqlite3_column_double(row, 1));
  sqlite3_reset(select_);
  return v;
}

std::optional<std::string> PrefsStore::GetString(const std::string& key) {
  auto* row = Lookup(key, Type::String);
  if (!row) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
  std::string v(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 1)));
  sqlite3_reset(select_);
  return v;
}

bool PrefsStore::HasKey(const std::string& key) {
  if (!db_) return false;
  sqlite3_reset(select_);
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bool found = sqlite3_step(select_) == SQLITE_ROW;
  sqlite3_reset(select_);
  return found;
}

bool PrefsStore::Put(const std::string& key, Type type, const void* value) {
  if (!db_ || !upsert_) {
    Report(LogLevel::Error, "preferences store is not open; " + key + " not stored");
    return false;
  }
  Changed(key);
  sqlite3_reset(upsert_);
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(upsert_, 2, static_cast<int>(type));
  switch (type) {
    case Type::Int: sqlite3_bind_int(upsert_, 3, *static_cast<const int*>(value)); break;
    case Type::Float: sqlite3_bind_double(upsert_, 3, *static_cast<const float*>(value)); break;
    case Type::String: {
      const auto& s = *static_cast<const std::string*>(value);
      sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
  }
  // Outside an explicit transaction each statement commits on its own.
  int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  if (rc != SQLITE_DONE) {
    Report(LogLevel::Error, "preferences store: writing " + key + " failed: " + sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

bool PrefsStore::SetInt(const std::string& key, int value) { return Put(key, Type::Int, &value); }
bool PrefsStore::SetFloat(const std::string& key, float value) { return Put(key, Type::Float, &value); }
bool PrefsStore::SetString(const std::string& key, const std::string& value) {
  return Put(key, Type::String, &value);
}

bool PrefsStore::DeleteKey(const std::string& key) {
  if (!db_) return false;
  Changed(key);
  sqlite3_stmt* del = nullptr;
  if (sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_text(del, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bool ok = sqlite3_step(del) == SQLITE_DONE;
  sqlite3_finalize(del);
  return ok;
}

bool PrefsStore::DeleteAll() {
  if (!db_) return false;
  ChangedAll();
  return sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace platform
