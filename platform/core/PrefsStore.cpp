#include "platform/core/PrefsStore.h"

#include <sqlite3.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <span>

#include "platform/core/Diagnostics.h"
#include "platform/core/Files.h"

namespace platform {

PrefsStore::~PrefsStore() { Close(); }

PrefsStore& PrefsStore::Default() {
  static PrefsStore store;
  // The path is compared on each call, so after SetPersistentDataPath the next call opens the
  // store in the new folder.
  std::string wanted = PersistentDataPath() + "/" + kFileName;
  if (!store.IsOpen() || store.Path() != wanted) store.Open(wanted);
  return store;
}

uint64_t PrefsStore::Version(const std::string& key) const {
  auto it = versions_.find(key);
  return it == versions_.end() ? allChanged_ : it->second;
}

void PrefsStore::Close() {
  if (db_ && HasUnsavedWrites() && !Flush())
    Report(LogLevel::Error, "preferences store: closing with " + std::to_string(m_pending.size()) +
                                " values that could not be stored (" + m_retry.Trouble() + ")");
  m_pending.clear();
  m_pendingDeleteAll = false;
  m_retry.Reset();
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
    const int rc = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
    Close();
    if (failure == Failure::Other) m_condition = WhyNotWritable(path, rc);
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
    if (m_condition == Condition::Fine)
      m_condition = failure == Failure::Foreign ? Condition::ForeignDatabase : Condition::Unusable;
  }
  // A folder that cannot be written (permissions, a read-only disk, a file in its place),
  // or a file that is not ours, is no reason to lose the file: it stays as it is and this
  // run keeps its values in memory, so the app still works; the caller tells the user once.
  Report(LogLevel::Error, "preferences store " + path + " cannot be used (" + problem +
                              "); keeping this run's values in memory");
  inMemoryReason_ = problem.empty() ? "unusable" : problem;
  Failure memFailure = Failure::Other;
  if (!OpenOnce(":memory:", &problem, &memFailure)) {
    Close();
    return false;
  }
  // What a folder that cannot take writes still holds is this run's to read: the history
  // and the signed-in identity stay.
  if (m_condition == Condition::ReadOnly || m_condition == Condition::Full) {
    m_recovered = ReadRowsOf(path);
    ChangedAll();
    Report(LogLevel::Info, "preferences store: " + std::to_string(m_recovered) + " values read from " + path);
  }
  return true;
}

PrefsStore::Condition PrefsStore::WhyNotWritable(const std::string& path, int rc) const {
  const std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
  if (!Files::IsDirectory(dir.empty() ? "." : dir) || !Files::Exists(path)) return Condition::Unusable;
  struct statvfs fs {};
  const bool known = statvfs(path.c_str(), &fs) == 0;
  if ((rc & 0xff) == SQLITE_READONLY || (known && (fs.f_flag & ST_RDONLY)) || access(path.c_str(), W_OK) != 0 ||
      access(dir.empty() ? "." : dir.c_str(), W_OK) != 0)
    return Condition::ReadOnly;
  if ((rc & 0xff) == SQLITE_FULL || (known && fs.f_bavail == 0)) return Condition::Full;
  return Condition::Unusable;
}

namespace {

// Copies the rows of `from`'s prefs table into `to`'s; `thorough` also walks the table in
// the other orders, for a file with broken pages.
int CopyRows(sqlite3* from, sqlite3* to, bool thorough, bool* readAll) {
  *readAll = true;
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(to, "INSERT OR IGNORE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &insert,
                         nullptr) != SQLITE_OK)
    return 0;
  int copied = 0;
  // A scan stops at the first broken page; walking the table in rowid order and the key
  // index both ways reaches rows that lie past it on either side.
  const char* all[] = {"SELECT key, type, value FROM prefs", "SELECT key, type, value FROM prefs ORDER BY rowid DESC",
                       "SELECT key, type, value FROM prefs ORDER BY key",
                       "SELECT key, type, value FROM prefs ORDER BY key DESC"};
  for (const char* sql : std::span(all, thorough ? 4 : 1)) {
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(from, sql, -1, &read, nullptr) != SQLITE_OK) {
      sqlite3_finalize(read);
      *readAll = false;
      continue;
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(read)) == SQLITE_ROW) {
      const int type = sqlite3_column_int(read, 1);
      if (sqlite3_column_type(read, 0) != SQLITE_TEXT || type < 1 || type > 3) continue;
      sqlite3_reset(insert);
      sqlite3_bind_value(insert, 1, sqlite3_column_value(read, 0));
      sqlite3_bind_int(insert, 2, type);
      sqlite3_bind_value(insert, 3, sqlite3_column_value(read, 2));
      if (sqlite3_step(insert) == SQLITE_DONE) copied += sqlite3_changes(to) > 0 ? 1 : 0;
    }
    if (step != SQLITE_DONE) *readAll = false;
    sqlite3_finalize(read);
  }
  sqlite3_finalize(insert);
  return copied;
}

std::string FileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char* kHex = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

}  // namespace

int PrefsStore::ReadRowsOf(const std::string& path) {
  // Read-only through SQLite first (its write-ahead log included where it can be read);
  // a folder where not even the log's index can be made is read as the file stands.
  for (const char* query : {"mode=ro", "immutable=1"}) {
    sqlite3* file = nullptr;
    if (sqlite3_open_v2(FileUri(path, query).c_str(), &file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
      bool readAll = false;
      const int copied = CopyRows(file, db_, false, &readAll);
      sqlite3_close(file);
      if (readAll) return copied;
    } else {
      sqlite3_close(file);
    }
  }
  return CopyReadableRows(path);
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
  bool readAll = false;
  const int copied = CopyRows(old, db_, true, &readAll);
  sqlite3_close(old);
  return copied;
}

void PrefsStore::MoveAside(const std::string& path) {
  std::string aside = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  // A taken name gets a counter: at time 1000 the names tried end in .corrupt-1000, then
  // .corrupt-1000-1, then .corrupt-1000-2.
  for (int n = 1; Files::Exists(aside); ++n)
    aside = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr))) + "-" + std::to_string(n);
  if (Files::Exists(path)) Files::Rename(path, aside);
  // The side files belong to the old database; left behind, they would lie beside the new one
  // under the names it uses.
  for (const char* suffix : {"-wal", "-shm"})
    if (Files::Exists(path + suffix)) Files::Rename(path + suffix, aside + suffix);
  movedAside_ = aside;
}

namespace {
bool IsCorruption(int rc) {
  // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and
  // 779 & 0xff is 11, SQLITE_CORRUPT.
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
  // SQLite opens a file it may not write read-only without a word; writes would fail one
  // by one later.
  if (path != ":memory:" && sqlite3_db_readonly(db_, "main") == 1) {
    *problem = "the file or its folder is read-only";
    return false;
  }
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

const PrefsStore::Unsaved* PrefsStore::FindUnsaved(const std::string& key) const {
  static const Unsaved kErased{Type::Int, true, 0, {}};
  auto it = m_pending.find(key);
  if (it != m_pending.end()) return &it->second;
  return m_pendingDeleteAll ? &kErased : nullptr;
}

// Gives the row, still active on select_, or null for a missing key or one stored with another
// type: GetInt on a stored string finds nothing. The caller resets select_ once it has copied the
// value.
sqlite3_stmt* PrefsStore::Lookup(const std::string& key, Type type) {
  if (!db_ || !select_) return nullptr;
  sqlite3_reset(select_);
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(select_) != SQLITE_ROW) return nullptr;
  if (sqlite3_column_int(select_, 0) != static_cast<int>(type)) return nullptr;
  return select_;
}

std::optional<int> PrefsStore::GetInt(const std::string& key) {
  if (const Unsaved* u = FindUnsaved(key))
    return u->erased || u->type != Type::Int ? std::nullopt : std::optional<int>(static_cast<int>(u->number));
  auto* row = Lookup(key, Type::Int);
  if (!row) return std::nullopt;
  int v = sqlite3_column_int(row, 1);
  sqlite3_reset(select_);
  return v;
}

std::optional<float> PrefsStore::GetFloat(const std::string& key) {
  if (const Unsaved* u = FindUnsaved(key))
    return u->erased || u->type != Type::Float ? std::nullopt : std::optional<float>(static_cast<float>(u->number));
  auto* row = Lookup(key, Type::Float);
  if (!row) return std::nullopt;
  float v = static_cast<float>(sqlite3_column_double(row, 1));
  sqlite3_reset(select_);
  return v;
}

std::optional<std::string> PrefsStore::GetString(const std::string& key) {
  if (const Unsaved* u = FindUnsaved(key))
    return u->erased || u->type != Type::String ? std::nullopt : std::optional<std::string>(u->text);
  auto* row = Lookup(key, Type::String);
  if (!row) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
  std::string v(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 1)));
  sqlite3_reset(select_);
  return v;
}

bool PrefsStore::HasKey(const std::string& key) {
  if (const Unsaved* u = FindUnsaved(key)) return !u->erased;
  if (!db_) return false;
  sqlite3_reset(select_);
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bool found = sqlite3_step(select_) == SQLITE_ROW;
  sqlite3_reset(select_);
  return found;
}

bool PrefsStore::Put(const std::string& key, Type type, const void* value) {
  Unsaved u;
  u.type = type;
  switch (type) {
    case Type::Int: u.number = *static_cast<const int*>(value); break;
    case Type::Float: u.number = *static_cast<const float*>(value); break;
    case Type::String: u.text = *static_cast<const std::string*>(value); break;
  }
  return Write(key, u);
}

bool PrefsStore::Write(const std::string& key, const Unsaved& value) {
  if (!db_ || !upsert_) {
    Report(LogLevel::Error, "preferences store is not open; " + key + " not stored");
    return false;
  }
  Changed(key);
  if (HasUnsavedWrites()) {
    // Earlier values still wait: this one joins them and they are all tried again now.
    m_pending[key] = value;
    return Flush();
  }
  int rc = SQLITE_OK;
  if (value.erased) {
    sqlite3_stmt* del = nullptr;
    rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(del, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(del);
    }
    sqlite3_finalize(del);
  } else {
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(value.type));
    switch (value.type) {
      case Type::Int: sqlite3_bind_int(upsert_, 3, static_cast<int>(value.number)); break;
      case Type::Float: sqlite3_bind_double(upsert_, 3, static_cast<float>(value.number)); break;
      case Type::String:
        sqlite3_bind_text(upsert_, 3, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
        break;
    }
    // Outside an explicit transaction each statement commits on its own.
    rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
  }
  if (rc == SQLITE_DONE) return true;
  rc = sqlite3_extended_errcode(db_);
  Report(LogLevel::Error, "preferences store: writing " + key + " failed: " + sqlite3_errmsg(db_) +
                              "; kept in memory until it can be stored");
  KeepUnsaved(key, value, rc);
  return false;
}

void PrefsStore::KeepUnsaved(const std::string& key, Unsaved value, int rc) {
  if (!key.empty()) m_pending[key] = std::move(value);
  m_retry.Failed(rc);
}

bool PrefsStore::Flush() {
  if (!HasUnsavedWrites()) return true;
  if (!db_ || !upsert_) return false;
  // One transaction: either every waiting value is stored or none is, and the rows
  // already stored stay as they were.
  auto run = [&](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
  bool ok = run("BEGIN IMMEDIATE") && (!m_pendingDeleteAll || run("DELETE FROM prefs"));
  sqlite3_stmt* del = nullptr;
  if (ok) ok = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) == SQLITE_OK;
  for (auto it = m_pending.begin(); ok && it != m_pending.end(); ++it) {
    const auto& [key, value] = *it;
    sqlite3_stmt* q = value.erased ? del : upsert_;
    sqlite3_reset(q);
    sqlite3_bind_text(q, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (!value.erased) {
      sqlite3_bind_int(q, 2, static_cast<int>(value.type));
      if (value.type == Type::String)
        sqlite3_bind_text(q, 3, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
      else if (value.type == Type::Int)
        sqlite3_bind_int(q, 3, static_cast<int>(value.number));
      else
        sqlite3_bind_double(q, 3, static_cast<float>(value.number));
    }
    ok = sqlite3_step(q) == SQLITE_DONE;
    sqlite3_reset(q);
  }
  sqlite3_finalize(del);
  if (ok) ok = run("COMMIT");
  if (!ok) {
    const int rc = sqlite3_extended_errcode(db_);
    if (!sqlite3_get_autocommit(db_)) run("ROLLBACK");
    KeepUnsaved({}, {}, rc);
    return false;
  }
  Report(LogLevel::Info, "preferences store: " + std::to_string(m_pending.size()) + " waiting values stored");
  m_pending.clear();
  m_pendingDeleteAll = false;
  m_retry.Stored();
  return true;
}

bool PrefsStore::RetryNow() { return Flush(); }

bool PrefsStore::RetryWhenDue(double now) {
  if (!HasUnsavedWrites()) return true;
  return m_retry.WhenDue(now, [this] { return Flush(); });
}

bool PrefsStore::SetInt(const std::string& key, int value) { return Put(key, Type::Int, &value); }
bool PrefsStore::SetFloat(const std::string& key, float value) { return Put(key, Type::Float, &value); }
bool PrefsStore::SetString(const std::string& key, const std::string& value) {
  return Put(key, Type::String, &value);
}

bool PrefsStore::DeleteKey(const std::string& key) {
  Unsaved erased;
  erased.erased = true;
  return Write(key, erased);
}

bool PrefsStore::DeleteAll() {
  if (!db_) return false;
  ChangedAll();
  m_pending.clear();
  m_pendingDeleteAll = true;
  return Flush();
}

}  // namespace platform
