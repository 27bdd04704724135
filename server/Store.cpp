/*
 * Opens either a PostgreSQL store or the SQLite one, whose whole body is here. Accounts, counters,
 * orders and grants live in the file, reached through one connection under mutex_; slots,
 * registrations and conversations live in memory, each kind under its own mutex. Committed gathers
 * the work of several threads into one transaction, and RunJobs gives each job a savepoint when
 * there are several. Users and daily counters are also cached under cacheMutex_: counters changed
 * in a transaction are staged and reach the cache at Commit, changed users are dropped from it.
 * OnCommit paces the syncs and checkpoints of the write-ahead log.
 */
#include "server/Store.h"

#include "server/PgStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <condition_variable>
#include <iterator>
#include <exception>

namespace sandbox {

// A keyword counts at the very start or after a space: "host=db user=me" is PostgreSQL,
// "data/sandbox.db" is a file. A file path containing " port=" would therefore be taken for a
// connection string.
bool Store::IsPostgres(const std::string& location) {
  if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) return true;
  // A libpq connection string: keyword=value pairs.
  for (const char* key : {"host=", "dbname=", "hostaddr=", "service=", "port=", "user="}) {
    if (location.rfind(key, 0) == 0 || location.find(std::string(" ") + key) != std::string::npos) return true;
  }
  return false;
}

std::unique_ptr<Store> Store::Open(const std::string& location) {
  if (IsPostgres(location)) return std::make_unique<PgStore>(location);
  return std::make_unique<SqliteStore>(location);
}

// A prepared statement that is reset and unbound after every use.
class SqliteStore::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      throw StoreError(std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }

  Statement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may be gone by
    // the time the statement steps.
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  // Beside the bool form, a plain int would convert equally well to int64_t and to bool, and the
  // call would be ambiguous; hence a form of its own.
  Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
  Statement& Bind(int index, bool value) { return Bind(index, static_cast<int64_t>(value ? 1 : 0)); }

  // True while a row is available.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message is copied before the reset, which may replace it. The reset itself is needed
    // because the statement stays cached and will be used again.
    const std::string message = sqlite3_errmsg(db_);
    Reset();
    throw StoreError("statement failed: " + message);
  }
  // For statements whose rows do not matter: it steps to the end and resets, so the statement is
  // ready for its next use without a ResetGuard.
  void Run() {
    while (Step()) {
    }
    Reset();
  }
  std::string Text(int column) const {
    // The text is fetched before its length, so the byte count is that of the UTF-8 form just
    // returned. NULL reads as an empty string.
    const auto* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  void Reset() {
    // A reset alone keeps the bound values; clearing them makes a parameter that the next use
    // forgets NULL instead of a leftover from another call.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw StoreError(std::string("cannot bind: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

namespace {

// Resets the statement when a read is done, also when it throws.
template <class S>
struct ResetGuard {
  // Set it up right after Prepare, so that a Bind that throws is covered too.
  explicit ResetGuard(S& statement) : s(statement) {}
  ~ResetGuard() { s.Reset(); }
  S& s;
};

// Some methods lean on the keys: the primary keys of wx_grants and pay_notices are what lets
// INSERT OR IGNORE detect a repeat, and the key (userid, day) is the conflict that AddDaily turns
// into an addition. Changing a key here changes what those methods return.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  userid TEXT PRIMARY KEY, token TEXT NOT NULL, device_id TEXT NOT NULL DEFAULT '',
  channel TEXT NOT NULL DEFAULT '', nickname TEXT NOT NULL DEFAULT '', headurl TEXT NOT NULL DEFAULT '',
  openid TEXT NOT NULL DEFAULT '', unionid TEXT NOT NULL DEFAULT '', bind_weixin INTEGER NOT NULL DEFAULT 0,
  user_type INTEGER NOT NULL DEFAULT 0, subscribe_end_day TEXT NOT NULL DEFAULT '',
  subscribe_status INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL, last_login INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS users_device ON users(device_id);
CREATE INDEX IF NOT EXISTS users_openid ON users(openid);
CREATE TABLE IF NOT EXISTS devices (
  userid TEXT NOT NULL, device_id TEXT NOT NULL, fields TEXT NOT NULL, seen INTEGER NOT NULL,
  PRIMARY KEY (userid, device_id));
CREATE TABLE IF NOT EXISTS daily (
  userid TEXT NOT NULL, day TEXT NOT NULL, free_used INTEGER NOT NULL DEFAULT 0,
  bonus INTEGER NOT NULL DEFAULT 0, videos INTEGER NOT NULL DEFAULT 0, questions INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (userid, day));
CREATE TABLE IF NOT EXISTS reward_plays (
  skey TEXT PRIMARY KEY, userid TEXT NOT NULL, ad_id TEXT NOT NULL, created INTEGER NOT NULL,
  clicked INTEGER NOT NULL DEFAULT 0, verified INTEGER NOT NULL DEFAULT 0, claimed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS reward_events (
  skey TEXT NOT NULL, userid TEXT NOT NULL, event TEXT NOT NULL, detail TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS orders (
  out_trade_no TEXT PRIMARY KEY, userid TEXT NOT NULL, plan_id TEXT NOT NULL, prepay_id TEXT NOT NULL,
  status TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS subscriptions (
  userid TEXT NOT NULL, plan_id TEXT NOT NULL, plan_title TEXT NOT NULL, end_day TEXT NOT NULL,
  created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS wx_grants (
  code TEXT PRIMARY KEY, openid TEXT NOT NULL, unionid TEXT NOT NULL, access_token TEXT NOT NULL,
  refresh_token TEXT NOT NULL, created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS wx_grants_token ON wx_grants(access_token);
CREATE TABLE IF NOT EXISTS wx_codes (
  code TEXT PRIMARY KEY, account TEXT NOT NULL, appid TEXT NOT NULL, issued INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS wx_codes_account ON wx_codes(account, appid);
CREATE TABLE IF NOT EXISTS wx_sessions (
  session TEXT PRIMARY KEY, account TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS pay_notices (
  transaction_id TEXT PRIMARY KEY, out_trade_no TEXT NOT NULL, openid TEXT NOT NULL, received INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS events (
  userid TEXT NOT NULL, path TEXT NOT NULL, type TEXT NOT NULL, detail TEXT NOT NULL, created INTEGER NOT NULL);
)sql";

// The schema's steps, in order; a file records the last one it took in schema_version.
// The first is the schema files had before versions were kept, so it must stay
// idempotent.
constexpr const char* kMigrations[] = {kSchema};

// UserOf reads these by number, so the order here and the indexes there must change together.
constexpr const char* kUserColumns =
    "userid, token, device_id, channel, nickname, headurl, openid, unionid, bind_weixin, user_type, "
    "subscribe_end_day, subscribe_status, created, last_login";

}  // namespace

// Syncs the write-ahead log to disk on its own thread, without the store's lock, so the
// checkpoint that a commit runs now and then under that lock finds little left to sync:
// on a busy disk that sync would hold up every request for a long time.
class SqliteStore::WalFlusher {
 public:
  // Takes over the descriptor: the destructor closes it, after the join, so that it is not closed
  // under a running sync.
  explicit WalFlusher(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~WalFlusher() {
    {
      // Set under the lock, so the thread cannot check the flag, miss the change and then sleep
      // through the wake-up.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    ::close(fd_);
  }
  WalFlusher(const WalFlusher&) = delete;
  WalFlusher& operator=(const WalFlusher&) = delete;

  // A flag and not a count: several pokes during one sync lead to a single further sync, which
  // covers them together.
  void Poke() {
    {
      std::lock_guard lock(mutex_);
      due_ = true;
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || due_; });
      if (stop_) return;
      // Cleared before the sync, so a poke that arrives while the disk is busy starts another
      // round.
      due_ = false;
      // Poke is called by a thread that holds the store's lock; syncing with this mutex held would
      // make it wait for the disk after all.
      lock.unlock();
      ::fdatasync(fd_);
      lock.lock();
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest is ready
};

namespace {
// SQLite's own automatic checkpoint, at the same size.
constexpr int kCheckpointFrames = 4000;
// Pokes lie at least this many frames apart, so there are at most 15 of them (15 * 256 = 3840)
// before the checkpoint at 4000.
constexpr int kFlushFrames = 256;
}  // namespace

// SQLite calls this after a commit, on the committing thread, with the number of frames now in the
// log. If commits leave it at 100, 260, 400 and 520 frames, the flusher is poked at 260 and at 520
// (520 - 260 = 260), but not at 400 (140 since the last poke).
int SqliteStore::OnCommit(void* self, sqlite3* db, const char* name, int frames) {
  auto* store = static_cast<SqliteStore*>(self);
  // After a checkpoint the log can be written from its start again, and the count falls, say from
  // 3900 to 12. With the old mark kept, the difference would be negative and no poke would come
  // for a long while.
  if (frames < store->flushedFrames_) store->flushedFrames_ = 0;  // the log started over
  if (frames >= kCheckpointFrames) {
    sqlite3_wal_checkpoint(db, name);
    store->flushedFrames_ = 0;
  } else if (store->flusher_ && frames - store->flushedFrames_ >= kFlushFrames) {
    store->flushedFrames_ = frames;
    store->flusher_->Poke();
  }
  // The commit stands by now; another value here would reach its caller as an error of the COMMIT.
  return SQLITE_OK;
}

SqliteStore::SqliteStore(const std::string& path) {
  // NOMUTEX leaves out SQLite's own locking of the connection, so its use by several threads rests
  // on mutex_. A failed open may still hand back a handle, which carries the message and has to be
  // closed.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open database " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
  try {
    // One process owns the file: no file locking per transaction.
    Exec("PRAGMA locking_mode=EXCLUSIVE");
    // With exclusive locking set beforehand, WAL mode needs no shared-memory file.
    Exec("PRAGMA journal_mode=WAL");
    // In WAL mode this syncs at checkpoints and not at each commit: a power cut may lose the
    // latest commits but leaves the database consistent.
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    Migrate();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  // A checkpoint syncs the files under the store's lock; fewer of them keep every other
  // request from waiting on the disk so often, and the flusher keeps each one short.
  if (const char* file = sqlite3_db_filename(db_, "main"); file && *file) {
    // Reading rights are enough to sync. If the log cannot be opened, flusher_ stays null and
    // OnCommit does the checkpoints alone.
    const int fd = ::open(sqlite3_filename_wal(file), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) flusher_ = std::make_unique<WalFlusher>(fd);
  }
  // Installing a hook replaces SQLite's automatic checkpoint, so from here on OnCommit has to run
  // it. It comes last, when the schema is in place and flusher_ is settled.
  sqlite3_wal_hook(db_, &SqliteStore::OnCommit, this);
}

void SqliteStore::Migrate() {
  // The file is this process's alone (exclusive locking), so the write lock of the
  // transaction is lock enough.
  Exec("BEGIN IMMEDIATE");
  try {
    Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL, applied INTEGER NOT NULL)");
    // A new file gives 0, so step 1 runs kMigrations[0] and records 1; at the next start the loop
    // begins at 2, past the single step, and does nothing. New steps go at the end of the array,
    // because a file knows a step by its position alone.
    const int version = SchemaVersion();
    for (int next = version + 1; next <= static_cast<int>(std::size(kMigrations)); ++next) {
      // Exec and not Prepare, since a step holds many statements and preparing compiles just the
      // first.
      Exec(kMigrations[next - 1]);
      Prepare("INSERT INTO schema_version (version, applied) VALUES (?1, strftime('%s', 'now'))").Bind(1, next).Run();
    }
    Exec("COMMIT");
  } catch (...) {
    // Called directly, so that a failing rollback does not throw and hide the first error.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

int SqliteStore::SchemaVersion() {
  std::lock_guard lock(mutex_);
  // MAX over an empty table is NULL, which COALESCE turns into 0, the version before the first
  // step. SandboxCore's readiness check uses this same query to see whether the store answers.
  auto& s = Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
  ResetGuard guard(s);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

SqliteStore::~SqliteStore() {
  // SQLite refuses to close a connection that still has prepared statements, so they go first.
  statements_.clear();
  if (db_) sqlite3_close(db_);
  flusher_.reset();
}

void SqliteStore::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw StoreError("SQL failed: " + text);
  }
}

// Compiles an SQL text at its first use and keeps the statement until the store closes. The
// reference is shared by later calls with the same text: use it under mutex_, and run or reset it
// before the text is prepared again.
SqliteStore::Statement& SqliteStore::Prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) it = statements_.emplace(sql, std::make_unique<Statement>(db_, sql)).first;
  return *it->second;
}

// Returns with mutex_ still locked; Commit or Rollback unlocks it, so the thread keeps the store
// to itself for the whole transaction. Methods called in between lock it again on the same thread,
// so the mutex has to be re-entrant. If BEGIN fails, the lock is given back before the error goes
// on.
void SqliteStore::Begin() {
  mutex_.lock();
  try {
    Prepare("BEGIN IMMEDIATE").Run();
  } catch (...) {
    mutex_.unlock();
    throw;
  }
  inTransaction_ = true;
}

// Must reach the unlock even when the ROLLBACK statement fails, or the other threads would wait
// for good. Staged counters are thrown away, so the cache keeps the committed ones.
void SqliteStore::Rollback() {
  try {
    Prepare("ROLLBACK").Run();
  } catch (const StoreError&) {
    // A failed COMMIT may have rolled back already.
  }
  stagedDaily_.clear();
  inTransaction_ = false;
  mutex_.unlock();
}

void SqliteStore::Commit() {
  Prepare("COMMIT").Run();  // on failure the Transaction rolls back and unlocks
  inTransaction_ = false;
  if (!stagedDaily_.empty()) {
    // The cache is brought up to date before mutex_ is released, so the next thread to hold the
    // store does not find counters older than the file.
    std::unique_lock cache(cacheMutex_);
    for (auto& [key, row] : stagedDaily_) daily_[key] = row;
    stagedDaily_.clear();
  }
  mutex_.unlock();
}

// Lives on the stack of the thread waiting in Committed, while jobs_ and the running thread hold
// mere pointers to it.
struct SqliteStore::Job {
  const std::function<void()>* work = nullptr;
  std::exception_ptr error;
  std::atomic<bool> done{false};  // set last: the job may be gone right after
};

namespace {
// How long a thread whose work is in a running transaction looks for its end before it
// sleeps: about one shared commit, which is shorter than a sleep and a wake-up.
constexpr int kCommitSpins = 2000;
}  // namespace

// Returns once the work is committed, or throws its error. Each caller queues its work; the first
// to find nothing running becomes the runner and takes the whole queue into one transaction. If A
// is committing when B and C arrive, both wait, then one of them runs both jobs, and two calls
// cost one commit. The work may thus run on another caller's thread, so it must not rely on
// thread-local state or on locks its caller holds.
void SqliteStore::Committed(const std::function<void()>& work) {
  Job job;
  job.work = &work;
  {
    std::lock_guard jobs(jobsMutex_);
    jobs_.push_back(&job);
  }
  for (;;) {
    std::unique_lock jobs(jobsMutex_);
    if (job.done.load(std::memory_order_acquire)) break;
    if (running_.load(std::memory_order_relaxed)) {
      jobs.unlock();
      // Spins without jobsMutex_, which the runner needs to report its end and newcomers need to
      // queue.
      for (int i = 0; i < kCommitSpins && !job.done.load(std::memory_order_acquire) &&
                      running_.load(std::memory_order_relaxed);
           ++i)
        SpinLock::Relax();
      jobs.lock();
      // Waking has two causes: the job was done by another, or the runner's place is free and this
      // thread may have to take it. The loop then decides again under the lock.
      jobsDone_.wait(jobs, [&] {
        return job.done.load(std::memory_order_acquire) || !running_.load(std::memory_order_relaxed);
      });
      continue;
    }
    // This thread runs what is waiting, its own work among it.
    running_.store(true, std::memory_order_relaxed);
    std::vector<Job*> mine;
    // This thread's job is not done and nothing is running, so it is still in the queue and comes
    // along. Work queued from now on waits for the next round.
    mine.swap(jobs_);
    jobs.unlock();
    RunJobs(mine);
    jobs.lock();
    running_.store(false, std::memory_order_relaxed);
    // Worked out before the jobs are marked, while the queue is locked. A lone job with nothing
    // queued behind it has no one to wake, which spares the notify.
    const bool others = mine.size() > 1 || !jobs_.empty();
    // Release here and acquire in the waiting thread make the job's error visible there before it
    // sees done.
    for (Job* j : mine) j->done.store(true, std::memory_order_release);
    jobs.unlock();
    if (others) jobsDone_.notify_all();
  }
  if (job.error) std::rethrow_exception(job.error);
}

// Failures end up in the jobs' errors and are not thrown: Committed clears running_ after this
// returns, and an exception passing through would leave the waiting threads stuck. Of three jobs
// whose second throws, the first and third are committed and the second alone gets its error.
void SqliteStore::RunJobs(const std::vector<Job*>& jobs) {
  try {
    Transaction tx(*this);
    // A lone job needs no savepoint: if it throws, the whole transaction is its own to roll back.
    if (jobs.size() == 1) {
      try {
        (*jobs.front()->work)();
      } catch (...) {
        jobs.front()->error = std::current_exception();
        return;  // rolled back
      }
    } else {
      for (Job* job : jobs) {
        // A savepoint covers the database but not this map, so the counters staged by earlier jobs
        // are copied and put back by hand if this job fails.
        const auto staged = stagedDaily_;
        Prepare("SAVEPOINT job").Run();
        try {
          (*job->work)();
          Prepare("RELEASE job").Run();
        } catch (...) {
          job->error = std::current_exception();
          // ROLLBACK TO undoes the work but leaves the savepoint open; the RELEASE after it
          // removes it.
          Prepare("ROLLBACK TO job").Run();
          Prepare("RELEASE job").Run();
          stagedDaily_ = staged;
        }
      }
    }
    tx.Commit();
  } catch (...) {
    // Nothing of it was committed.
    const std::exception_ptr error = std::current_exception();
    // A failed commit undoes the jobs that had succeeded as well, so each of them gets this error;
    // a job that failed by itself keeps its own.
    for (Job* job : jobs) {
      if (!job->error) job->error = error;
    }
  }
}

namespace {
// Past this many rows a cache starts afresh; the file has them all.
constexpr size_t kMaxCachedRows = 50000;

// The separator keeps pairs apart that would otherwise run together, such as "a" with "bc" and
// "ab" with "c".
std::string DailyKey(const std::string& userid, const std::string& day) { return userid + '\x1f' + day; }

template <class S>
UserRow UserOf(const S& s) {
  UserRow u;
  u.userid = s.Text(0);
  u.token = s.Text(1);
  u.deviceId = s.Text(2);
  u.channel = s.Text(3);
  u.nickname = s.Text(4);
  u.headurl = s.Text(5);
  u.openid = s.Text(6);
  u.unionid = s.Text(7);
  u.bindWeixin = static_cast<int>(s.Int(8));
  u.userType = static_cast<int>(s.Int(9));
  u.subscribeEndDay = s.Text(10);
  u.subscribeStatus = static_cast<int>(s.Int(11));
  u.created = s.Int(12);
  u.lastLogin = s.Int(13);
  return u;
}
}  // namespace

std::optional<UserRow> SqliteStore::ReadUser(const std::string& userid) {
  static const std::string sql = std::string("SELECT ") + kUserColumns + " FROM users WHERE userid = ?1";
  auto& s = Prepare(sql.c_str());
  ResetGuard guard(s);
  s.Bind(1, userid);
  if (!s.Step()) return std::nullopt;
  return UserOf(s);
}

std::optional<UserRow> SqliteStore::FindUser(const std::string& userid) {
  // Inside its own transaction a thread reads the file, which holds what it has written.
  if (!InOwnTransaction()) {
    std::shared_lock cache(cacheMutex_);
    if (auto it = users_.find(userid); it != users_.end()) return it->second;
  }
  std::lock_guard lock(mutex_);
  // With the lock held, an open transaction can only be this thread's. Its row comes from the file
  // and is not cached, since it may yet be rolled back.
  if (inTransaction_) return ReadUser(userid);
  {
    // A second look: another thread may have filled the cache while this one waited for the lock.
    std::shared_lock cache(cacheMutex_);
    if (auto it = users_.find(userid); it != users_.end()) return it->second;
  }
  auto user = ReadUser(userid);
  if (user) {
    // Still under mutex_, which the writers hold too, so no change can slip in between reading the
    // row and caching it. A user that was not found is not remembered.
    std::unique_lock cache(cacheMutex_);
    if (users_.size() >= kMaxCachedRows) users_.clear();
    users_.emplace(userid, *user);
  }
  return user;
}

// Called after each change of a user row, with mutex_ held. Inside a transaction the row leaves
// the cache before the commit, but other threads then miss it and wait for mutex_, so they read
// the final state.
void SqliteStore::ForgetUser(const std::string& userid) {
  std::unique_lock cache(cacheMutex_);
  users_.erase(userid);
}

// Several accounts may share a device, and the newest is taken; FindUserByOpenid takes the oldest.
// Both go to the file, as the cache is keyed by userid.
std::optional<UserRow> SqliteStore::FindUserByDevice(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  static const std::string sql =
      std::string("SELECT ") + kUserColumns + " FROM users WHERE device_id = ?1 ORDER BY created DESC LIMIT 1";
  auto& s = Prepare(sql.c_str());
  ResetGuard guard(s);
  s.Bind(1, deviceId);
  if (!s.Step()) return std::nullopt;
  return UserOf(s);
}

std::optional<UserRow> SqliteStore::FindUserByOpenid(const std::string& openid) {
  std::lock_guard lock(mutex_);
  static const std::string sql =
      std::string("SELECT ") + kUserColumns + " FROM users WHERE openid = ?1 ORDER BY created LIMIT 1";
  auto& s = Prepare(sql.c_str());
  ResetGuard guard(s);
  s.Bind(1, openid);
  if (!s.Step()) return std::nullopt;
  return UserOf(s);
}

void SqliteStore::InsertUser(const UserRow& u) {
  std::lock_guard lock(mutex_);
  Prepare("INSERT INTO users (userid, token, device_id, channel, nickname, headurl, openid, unionid, bind_weixin, "
          "user_type, subscribe_end_day, subscribe_status, created, last_login) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)")
      .Bind(1, u.userid)
      .Bind(2, u.token)
      .Bind(3, u.deviceId)
      .Bind(4, u.channel)
      .Bind(5, u.nickname)
      .Bind(6, u.headurl)
      .Bind(7, u.openid)
      .Bind(8, u.unionid)
      .Bind(9, u.bindWeixin)
      .Bind(10, u.userType)
      .Bind(11, u.subscribeEndDay)
      .Bind(12, u.subscribeStatus)
      .Bind(13, u.created)
      .Bind(14, u.lastLogin)
      .Run();
  ForgetUser(u.userid);
}

// An unknown userid changes no row and raises no error; the same holds for the other updates of
// users.
void SqliteStore::SetToken(const std::string& userid, const std::string& token) {
  std::lock_guard lock(mutex_);
  Prepare("UPDATE users SET token = ?2 WHERE userid = ?1").Bind(1, userid).Bind(2, token).Run();
  ForgetUser(userid);
}

void SqliteStore::SetLastLogin(const std::string& userid, int64_t when) {
  std::lock_guard lock(mutex_);
  Prepare("UPDATE users SET last_login = ?2 WHERE userid = ?1").Bind(1, userid).Bind(2, when).Run();
  ForgetUser(userid);
}

void SqliteStore::SaveDevice(const std::string& userid, const std::string& deviceId, const std::string& fieldsJson,
                       int64_t when) {
  std::lock_guard lock(mutex_);
  // A device seen before keeps its single row and gets the new fields and time, so CountDevices
  // counts distinct devices.
  Prepare("INSERT INTO devices (userid, device_id, fields, seen) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT (userid, device_id) DO UPDATE SET fields = excluded.fields, seen = excluded.seen")
      .Bind(1, userid)
      .Bind(2, deviceId)
      .Bind(3, fieldsJson)
      .Bind(4, when)
      .Run();
}

int SqliteStore::CountDevices(const std::string& userid) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT COUNT(*) FROM devices WHERE userid = ?1");
  ResetGuard guard(s);
  s.Bind(1, userid);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

void SqliteStore::BindWeixin(const std::string& userid, const std::string& openid, const std::string& unionid,
                       const std::string& nickname, const std::string& headurl) {
  std::lock_guard lock(mutex_);
  Prepare("UPDATE users SET openid = ?2, unionid = ?3, nickname = ?4, headurl = ?5, bind_weixin = 1 WHERE userid = ?1")
      .Bind(1, userid)
      .Bind(2, openid)
      .Bind(3, unionid)
      .Bind(4, nickname)
      .Bind(5, headurl)
      .Run();
  ForgetUser(userid);
}

void SqliteStore::SetMembership(const std::string& userid, int userType, const std::string& endDay, int status) {
  std::lock_guard lock(mutex_);
  Prepare("UPDATE users SET user_type = ?2, subscribe_end_day = ?3, subscribe_status = ?4 WHERE userid = ?1")
      .Bind(1, userid)
      .Bind(2, userType)
      .Bind(3, endDay)
      .Bind(4, status)
      .Run();
  ForgetUser(userid);
}

// The end day is part of the condition: if the membership was extended after the caller read the
// row, the day no longer matches and the update changes nothing. The day itself is left in place.
void SqliteStore::EndMembership(const std::string& userid, const std::string& endDay) {
  std::lock_guard lock(mutex_);
  Prepare("UPDATE users SET user_type = 0, subscribe_status = 0 WHERE userid = ?1 AND subscribe_end_day = ?2")
      .Bind(1, userid)
      .Bind(2, endDay)
      .Run();
  ForgetUser(userid);
}

std::optional<UserRow> SqliteStore::LockUser(const std::string& userid) {
  // The transaction holds the store's lock, which is every row's.
  return FindUser(userid);
}

bool SqliteStore::DeleteUser(const std::string& userid) {
  std::lock_guard lock(mutex_);
  Prepare("DELETE FROM users WHERE userid = ?1").Bind(1, userid).Run();
  // Read before the next statement, whose own count would replace it. Just the user and device
  // rows go; counters, orders and events stay.
  const bool deleted = sqlite3_changes(db_) > 0;
  Prepare("DELETE FROM devices WHERE userid = ?1").Bind(1, userid).Run();
  ForgetUser(userid);
  return deleted;
}

// Under the lock: the counters as this thread sees them, cached when committed.
DailyRow SqliteStore::ReadDaily(const std::string& key, const std::string& userid, const std::string& day) {
  // Looked up in order of freshness: this transaction's staged row, the committed cache, then the
  // file. AddDaily and the Take methods rely on seeing their own uncommitted changes here.
  if (inTransaction_) {
    if (auto it = stagedDaily_.find(key); it != stagedDaily_.end()) return it->second;
  }
  {
    std::shared_lock cache(cacheMutex_);
    if (auto it = daily_.find(key); it != daily_.end()) return it->second;
  }
  auto& s = Prepare("SELECT free_used, bonus, videos, questions FROM daily WHERE userid = ?1 AND day = ?2");
  ResetGuard guard(s);
  s.Bind(1, userid).Bind(2, day);
  DailyRow row;
  if (s.Step()) {
    row.freeUsed = static_cast<int>(s.Int(0));
    row.bonus = static_cast<int>(s.Int(1));
    row.videos = static_cast<int>(s.Int(2));
    row.questions = static_cast<int>(s.Int(3));
  }
  // Not staged here, so what the file gave is committed.
  std::unique_lock cache(cacheMutex_);
  if (daily_.size() >= kMaxCachedRows) daily_.clear();
  daily_.emplace(key, row);
  return row;
}

DailyRow SqliteStore::Daily(const std::string& userid, const std::string& day) {
  const std::string key = DailyKey(userid, day);
  // Outside a transaction the last committed counters are enough, so a cached row is returned
  // without waiting for the store's lock.
  if (!InOwnTransaction()) {
    std::shared_lock cache(cacheMutex_);
    if (auto it = daily_.find(key); it != daily_.end()) return it->second;
  }
  std::lock_guard lock(mutex_);
  return ReadDaily(key, userid, day);
}

void SqliteStore::AddDaily(const std::string& userid, const std::string& day, const DailyRow& d) {
  std::lock_guard lock(mutex_);
  const std::string key = DailyKey(userid, day);
  // Read before the write on purpose: if the row is in no cache, a read afterwards would get the
  // new totals from the file, and adding d below would count it twice.
  DailyRow row = ReadDaily(key, userid, day);
  Prepare("INSERT INTO daily (userid, day, free_used, bonus, videos, questions) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
          "ON CONFLICT (userid, day) DO UPDATE SET free_used = free_used + excluded.free_used, "
          "bonus = bonus + excluded.bonus, videos = videos + excluded.videos, "
          "questions = questions + excluded.questions")
      .Bind(1, userid)
      .Bind(2, day)
      .Bind(3, d.freeUsed)
      .Bind(4, d.bonus)
      .Bind(5, d.videos)
      .Bind(6, d.questions)
      .Run();
  row.freeUsed += d.freeUsed;
  row.bonus += d.bonus;
  row.videos += d.videos;
  row.questions += d.questions;
  // In a transaction the totals are staged until Commit, so other threads do not see counters that
  // may be rolled back. Without one the statement has committed by itself, and the cache can take
  // them at once.
  if (inTransaction_) {
    stagedDaily_[key] = row;
    return;
  }
  std::unique_lock cache(cacheMutex_);
  daily_[key] = row;
}

// Check and count happen under one hold of the lock, so two requests cannot both take the last
// question. With 3 free questions, a bonus of 2 and 4 used, 3 + 2 - 4 = 1 is left and is taken;
// the next call finds 0 and returns nothing. For a member the question is counted but no free one
// is used.
std::optional<DailyRow> SqliteStore::TakeQuestion(const std::string& userid, const std::string& day,
                                                   int freeQuestions, bool member) {
  std::lock_guard lock(mutex_);
  const DailyRow row = ReadDaily(DailyKey(userid, day), userid, day);
  if (!member && freeQuestions + row.bonus - row.freeUsed <= 0) return std::nullopt;
  DailyRow delta;
  delta.questions = 1;
  delta.freeUsed = member ? 0 : 1;
  AddDaily(userid, day, delta);
  return ReadDaily(DailyKey(userid, day), userid, day);
}

// Works like TakeQuestion: with maxVideos at 2, the third call of a day returns nothing and grants
// no bonus. The bonus granted here raises what TakeQuestion allows.
std::optional<DailyRow> SqliteStore::TakeVideo(const std::string& userid, const std::string& day, int maxVideos,
                                               int bonus) {
  std::lock_guard lock(mutex_);
  const DailyRow row = ReadDaily(DailyKey(userid, day), userid, day);
  if (row.videos >= maxVideos) return std::nullopt;
  DailyRow delta;
  delta.videos = 1;
  delta.bonus = bonus;
  AddDaily(userid, day, delta);
  return ReadDaily(DailyKey(userid, day), userid, day);
}

namespace {
constexpr size_t kMaxSlots = 20000;
constexpr int64_t kSlotKeepSeconds = 3600;
constexpr size_t kMaxConversations = 20000;
constexpr size_t kMaxRegistrations = 20000;
constexpr int64_t kRegistrationKeepSeconds = 3600;
std::string ConversationKey(const std::string& userid, const std::string& chatId, const std::string& position) {
  return userid + '\x1f' + chatId + '\x1f' + position;
}
std::string SlotRequestKey(const std::string& userid, const std::string& requestId) {
  return userid + '\x1f' + requestId;
}
std::string RegistrationKey(const std::string& deviceId, const std::string& requestTime) {
  return deviceId + '\x1f' + requestTime;
}
}  // namespace

void SqliteStore::InsertSlot(const SlotRow& s) {
  std::lock_guard lock(slotsMutex_);
  InsertSlotLocked(s);
}

// The caller holds slotsMutex_. Clearing out happens when the map is full and not on each insert:
// slots that are used or more than an hour older than the new one go, so with created at 10000
// those from before 6400 are dropped.
void SqliteStore::InsertSlotLocked(const SlotRow& s) {
  if (slots_.size() >= kMaxSlots) {
    for (auto it = slots_.begin(); it != slots_.end();) {
      it = it->second.created < s.created - kSlotKeepSeconds || it->second.used ? slots_.erase(it) : std::next(it);
    }
    // If they are all recent and unused, one is given up, whichever the map holds first, so the
    // size stays within the limit.
    if (slots_.size() >= kMaxSlots) slots_.erase(slots_.begin());
    // Request entries are swept after the slots, so that those pointing to a slot just removed go
    // with it.
    for (auto it = slotRequests_.begin(); it != slotRequests_.end();) {
      it = slots_.count(it->second) ? std::next(it) : slotRequests_.erase(it);
    }
  }
  slots_[s.skey] = s;
  if (!s.requestId.empty()) slotRequests_[SlotRequestKey(s.userid, s.requestId)] = s.skey;
}

// Makes a repeated request harmless: the same user and request id get the earlier slot back,
// provided it is no older than since and belongs to the same chat and position. Otherwise a new
// one is stored. One lock covers both steps, so two copies arriving together share a slot; a slot
// without a request id is stored as new.
SlotRow SqliteStore::OpenSlot(const SlotRow& s, int64_t since) {
  std::lock_guard lock(slotsMutex_);
  if (!s.requestId.empty()) {
    auto request = slotRequests_.find(SlotRequestKey(s.userid, s.requestId));
    if (request != slotRequests_.end()) {
      auto slot = slots_.find(request->second);
      if (slot != slots_.end() && slot->second.created >= since && slot->second.chatId == s.chatId &&
          slot->second.position == s.position) {
        return slot->second;
      }
    }
  }
  InsertSlotLocked(s);
  return s;
}

std::optional<RegistrationRow> SqliteStore::FindRegistration(const std::string& deviceId, const std::string& requestTime,
                                                       int64_t since) {
  std::lock_guard lock(registrationsMutex_);
  auto it = registrations_.find(RegistrationKey(deviceId, requestTime));
  if (it == registrations_.end() || it->second.at < since) return std::nullopt;
  return it->second;
}

void SqliteStore::RememberRegistration(const std::string& deviceId, const std::string& requestTime,
                                 const RegistrationRow& row) {
  std::lock_guard lock(registrationsMutex_);
  // Same scheme as for slots: entries over an hour older than the new one go first, then one more
  // if that freed nothing.
  if (registrations_.size() >= kMaxRegistrations) {
    for (auto it = registrations_.begin(); it != registrations_.end();) {
      it = it->second.at < row.at - kRegistrationKeepSeconds ? registrations_.erase(it) : std::next(it);
    }
    if (registrations_.size() >= kMaxRegistrations) registrations_.erase(registrations_.begin());
  }
  registrations_[RegistrationKey(deviceId, requestTime)] = row;
}

std::optional<SlotRow> SqliteStore::FindSlot(const std::string& skey) {
  std::lock_guard lock(slotsMutex_);
  auto it = slots_.find(skey);
  if (it == slots_.end()) return std::nullopt;
  return it->second;
}

// Test and mark under one lock, so of several callers with the same key exactly one gets true. An
// unknown key gives false as well.
bool SqliteStore::UseSlot(const std::string& skey) {
  std::lock_guard lock(slotsMutex_);
  auto it = slots_.find(skey);
  if (it == slots_.end() || it->second.used) return false;
  it->second.used = true;
  return true;
}

std::optional<ConversationRow> SqliteStore::FindConversation(const std::string& userid, const std::string& chatId,
                                                       const std::string& position) {
  std::lock_guard lock(conversationsMutex_);
  auto it = conversations_.find(ConversationKey(userid, chatId, position));
  if (it == conversations_.end()) return std::nullopt;
  return it->second;
}

void SqliteStore::SaveConversation(const std::string& userid, const std::string& chatId, const std::string& position,
                             const ConversationRow& row, int64_t when) {
  std::lock_guard lock(conversationsMutex_);
  (void)when;
  const std::string key = ConversationKey(userid, chatId, position);
  // Room is made for a new conversation only; saving a known one again must not push another out.
  if (conversations_.size() >= kMaxConversations && !conversations_.count(key)) conversations_.erase(conversations_.begin());
  conversations_[key] = row;
}

void SqliteStore::InsertPlay(const PlayRow& p) {
  std::lock_guard lock(mutex_);
  Prepare("INSERT INTO reward_plays (skey, userid, ad_id, created) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, p.skey)
      .Bind(2, p.userid)
      .Bind(3, p.adId)
      .Bind(4, p.created)
      .Run();
}

std::optional<PlayRow> SqliteStore::FindPlay(const std::string& skey) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT skey, userid, ad_id, created, clicked, verified, claimed FROM reward_plays WHERE skey = ?1");
  ResetGuard guard(s);
  s.Bind(1, skey);
  if (!s.Step()) return std::nullopt;
  PlayRow p;
  p.skey = s.Text(0);
  p.userid = s.Text(1);
  p.adId = s.Text(2);
  p.created = s.Int(3);
  p.clicked = s.Int(4) != 0;
  p.verified = s.Int(5) != 0;
  p.claimed = s.Int(6) != 0;
  return p;
}

// MAX lets the flags rise but not fall: a call with clicked alone, then one with verified alone,
// leaves both set, in either order.
void SqliteStore::MarkPlay(const std::string& skey, bool clicked, bool verified) {
  std::lock_guard lock(mutex_);
  Prepare("UPDATE reward_plays SET clicked = MAX(clicked, ?2), verified = MAX(verified, ?3) WHERE skey = ?1")
      .Bind(1, skey)
      .Bind(2, clicked)
      .Bind(3, verified)
      .Run();
}

// The condition claimed = 0 sits in the UPDATE itself, so the first call changes one row and
// returns true; a repeat or an unknown key changes none and returns false.
bool SqliteStore::ClaimPlay(const std::string& skey) {
  std::lock_guard lock(mutex_);
  Prepare("UPDATE reward_plays SET claimed = 1 WHERE skey = ?1 AND claimed = 0").Bind(1, skey).Run();
  return sqlite3_changes(db_) == 1;
}

void SqliteStore::AddRewardEvent(const std::string& skey, const std::string& userid, const std::string& event,
                           const std::string& detailJson, int64_t when) {
  std::lock_guard lock(mutex_);
  // There is no unique key here, so an event reported twice is stored and counted twice.
  Prepare("INSERT INTO reward_events (skey, userid, event, detail, created) VALUES (?1, ?2, ?3, ?4, ?5)")
      .Bind(1, skey)
      .Bind(2, userid)
      .Bind(3, event)
      .Bind(4, detailJson)
      .Bind(5, when)
      .Run();
}

int SqliteStore::CountRewardEvents(const std::string& skey) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT COUNT(*) FROM reward_events WHERE skey = ?1");
  ResetGuard guard(s);
  s.Bind(1, skey);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

void SqliteStore::InsertOrder(const OrderRow& o) {
  std::lock_guard lock(mutex_);
  Prepare("INSERT INTO orders (out_trade_no, userid, plan_id, prepay_id, status, created) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .Bind(1, o.outTradeNo)
      .Bind(2, o.userid)
      .Bind(3, o.planId)
      .Bind(4, o.prepayId)
      .Bind(5, o.status)
      .Bind(6, o.created)
      .Run();
}

std::optional<OrderRow> SqliteStore::FindOrder(const std::string& outTradeNo) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT out_trade_no, userid, plan_id, prepay_id, status, created FROM orders WHERE out_trade_no = ?1");
  ResetGuard guard(s);
  s.Bind(1, outTradeNo);
  if (!s.Step()) return std::nullopt;
  return OrderRow{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Int(5)};
}

std::optional<OrderRow> SqliteStore::FindOrderByPrepay(const std::string& prepayId) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT out_trade_no, userid, plan_id, prepay_id, status, created FROM orders WHERE prepay_id = ?1");
  ResetGuard guard(s);
  s.Bind(1, prepayId);
  if (!s.Step()) return std::nullopt;
  return OrderRow{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Int(5)};
}

// Moves an order on only if it is still in the state the caller expects. Of two calls with the
// same from and to, the second finds the status changed already and returns false, so what follows
// a move can be tied to the one call that made it.
bool SqliteStore::MoveOrder(const std::string& outTradeNo, const std::string& from, const std::string& to) {
  std::lock_guard lock(mutex_);
  Prepare("UPDATE orders SET status = ?3 WHERE out_trade_no = ?1 AND status = ?2")
      .Bind(1, outTradeNo)
      .Bind(2, from)
      .Bind(3, to)
      .Run();
  return sqlite3_changes(db_) == 1;
}

void SqliteStore::AddSubscription(const std::string& userid, const std::string& planId, const std::string& planTitle,
                            const std::string& endDay, int64_t when) {
  std::lock_guard lock(mutex_);
  // Adds to the purchase history alone; the user's own membership fields are set by SetMembership.
  Prepare("INSERT INTO subscriptions (userid, plan_id, plan_title, end_day, created) VALUES (?1, ?2, ?3, ?4, ?5)")
      .Bind(1, userid)
      .Bind(2, planId)
      .Bind(3, planTitle)
      .Bind(4, endDay)
      .Bind(5, when)
      .Run();
}

std::vector<SubscriptionRow> SqliteStore::RecentSubscriptions(int limit) {
  std::lock_guard lock(mutex_);
  // The join leaves out purchases of deleted users. Times are whole seconds, so rowid settles ties
  // and puts the later insert first.
  auto& s = Prepare(
      "SELECT u.nickname, u.headurl, s.plan_title, s.created FROM subscriptions s JOIN users u ON u.userid = s.userid "
      "ORDER BY s.created DESC, s.rowid DESC LIMIT ?1");
  ResetGuard guard(s);
  s.Bind(1, limit);
  std::vector<SubscriptionRow> rows;
  while (s.Step()) rows.push_back({s.Text(0), s.Text(1), s.Text(2), s.Int(3)});
  return rows;
}

// True if this call stored the grant. A code that already has one is ignored without an error, so
// the caller can tell a first exchange from a repeat and read the stored grant with
// FindWxGrantByCode.
bool SqliteStore::InsertWxGrant(const WxGrantRow& g) {
  std::lock_guard lock(mutex_);
  Prepare("INSERT OR IGNORE INTO wx_grants (code, openid, unionid, access_token, refresh_token, created) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .Bind(1, g.code)
      .Bind(2, g.openid)
      .Bind(3, g.unionid)
      .Bind(4, g.accessToken)
      .Bind(5, g.refreshToken)
      .Bind(6, g.created)
      .Run();
  return sqlite3_changes(db_) == 1;
}

namespace {
// The indexes follow the column list that both grant queries select; the two lists and this order
// belong together.
template <class S>
WxGrantRow ReadGrant(const S& s) {
  return WxGrantRow{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Int(5)};
}
}  // namespace

std::optional<WxGrantRow> SqliteStore::FindWxGrantByCode(const std::string& code) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT code, openid, unionid, access_token, refresh_token, created FROM wx_grants WHERE code = ?1");
  ResetGuard guard(s);
  s.Bind(1, code);
  if (!s.Step()) return std::nullopt;
  return ReadGrant(s);
}

std::optional<WxGrantRow> SqliteStore::FindWxGrantByToken(const std::string& accessToken) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare(
      "SELECT code, openid, unionid, access_token, refresh_token, created FROM wx_grants WHERE access_token = ?1");
  ResetGuard guard(s);
  s.Bind(1, accessToken);
  if (!s.Step()) return std::nullopt;
  return ReadGrant(s);
}

void SqliteStore::InsertWxCode(const WxCodeRow& c) {
  std::lock_guard lock(mutex_);
  // Unlike a grant, a code that exists already is an error here: the plain INSERT meets the
  // primary key and throws.
  Prepare("INSERT INTO wx_codes (code, account, appid, issued) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, c.code)
      .Bind(2, c.account)
      .Bind(3, c.appid)
      .Bind(4, c.issued)
      .Run();
}

std::optional<WxCodeRow> SqliteStore::FindWxCode(const std::string& code) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT code, account, appid, issued FROM wx_codes WHERE code = ?1");
  ResetGuard guard(s);
  s.Bind(1, code);
  if (!s.Step()) return std::nullopt;
  return WxCodeRow{s.Text(0), s.Text(1), s.Text(2), s.Int(3)};
}

// Consent has no record of its own: any code issued before to this account for this app counts,
// whatever its age.
bool SqliteStore::HasWxConsent(const std::string& account, const std::string& appid) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT 1 FROM wx_codes WHERE account = ?1 AND appid = ?2 LIMIT 1");
  ResetGuard guard(s);
  s.Bind(1, account).Bind(2, appid);
  return s.Step();
}

void SqliteStore::InsertWxSession(const WxSessionRow& w) {
  std::lock_guard lock(mutex_);
  Prepare("INSERT INTO wx_sessions (session, account, created) VALUES (?1, ?2, ?3)")
      .Bind(1, w.session)
      .Bind(2, w.account)
      .Bind(3, w.created)
      .Run();
}

std::optional<WxSessionRow> SqliteStore::FindWxSession(const std::string& session) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT session, account, created FROM wx_sessions WHERE session = ?1");
  ResetGuard guard(s);
  s.Bind(1, session);
  if (!s.Step()) return std::nullopt;
  return WxSessionRow{s.Text(0), s.Text(1), s.Int(2)};
}

// False when the transaction id is known, and the first notice stays as it was. A notice delivered
// twice can thus be told from a new one.
bool SqliteStore::InsertPayNotice(const PayNoticeRow& n) {
  std::lock_guard lock(mutex_);
  Prepare("INSERT OR IGNORE INTO pay_notices (transaction_id, out_trade_no, openid, received) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, n.transactionId)
      .Bind(2, n.outTradeNo)
      .Bind(3, n.openid)
      .Bind(4, n.received)
      .Run();
  return sqlite3_changes(db_) == 1;
}

std::optional<PayNoticeRow> SqliteStore::FindPayNotice(const std::string& transactionId) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT transaction_id, out_trade_no, openid, received FROM pay_notices WHERE transaction_id = ?1");
  ResetGuard guard(s);
  s.Bind(1, transactionId);
  if (!s.Step()) return std::nullopt;
  return PayNoticeRow{s.Text(0), s.Text(1), s.Text(2), s.Int(3)};
}

void SqliteStore::AddEvent(const std::string& userid, const std::string& path, const std::string& type,
                     const std::string& detailJson, int64_t when) {
  std::lock_guard lock(mutex_);
  Prepare("INSERT INTO events (userid, path, type, detail, created) VALUES (?1, ?2, ?3, ?4, ?5)")
      .Bind(1, userid)
      .Bind(2, path)
      .Bind(3, type)
      .Bind(4, detailJson)
      .Bind(5, when)
      .Run();
}

int SqliteStore::CountEvents(const std::string& userid, const std::string& path) {
  std::lock_guard lock(mutex_);
  auto& s = Prepare("SELECT COUNT(*) FROM events WHERE userid = ?1 AND path = ?2");
  ResetGuard guard(s);
  s.Bind(1, userid).Bind(2, path);
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

}  // namespace sandbox
