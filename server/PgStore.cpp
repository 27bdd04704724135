/*
 * Keeps the sandbox's state in PostgreSQL through libpq. The constructor migrates the schema
 * before any other method can run. After that nearly every method is one SQL text given to Run,
 * which leases a connection, prepares the text once per connection and returns the rows.
 * Connections come from a bounded pool shared by all threads, but Begin ties one to the calling
 * thread, and Run uses that one until Commit or Rollback gives it back. Races between threads or
 * instances are settled inside single statements, by their conditions and row locks, not by locks
 * in this process.
 */
#include "server/PgStore.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace sandbox {

namespace {

// Past this many connections a statement waits for one to come back.
constexpr int kMaxConnections = 32;
// Connections kept open while idle.
constexpr size_t kMaxIdle = 16;
// Any instance's session holds this advisory lock while it migrates.
constexpr const char* kMigrationLock = "7356201";
// One write in this many sweeps the rows that live minutes.
constexpr unsigned kSweepEvery = 512;
// Sweep may delete rows older than this, so a caller that looks further back than an hour with
// FindRegistration or OpenSlot can miss rows that were once there.
constexpr int64_t kKeepSeconds = 3600;

// A failure with PostgreSQL's SQLSTATE code, so a deadlock can be retried.
class PgError : public StoreError {
 public:
  // The state is empty when the failure carried no SQLSTATE, as with a lost connection. Such an
  // error is not retryable.
  PgError(const std::string& message, std::string state) : StoreError(message), state_(std::move(state)) {}
  // 40001 is a serialization failure and 40P01 a detected deadlock. In both the server has undone
  // the transaction, and the same work may succeed when run again from its start.
  bool Retryable() const { return state_ == "40001" || state_ == "40P01"; }

 private:
  std::string state_;
};

// The schema's steps, in order; schema_version records the last one taken.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE users (
  userid TEXT PRIMARY KEY, token TEXT NOT NULL, device_id TEXT NOT NULL DEFAULT '',
  channel TEXT NOT NULL DEFAULT '', nickname TEXT NOT NULL DEFAULT '', headurl TEXT NOT NULL DEFAULT '',
  openid TEXT NOT NULL DEFAULT '', unionid TEXT NOT NULL DEFAULT '', bind_weixin INTEGER NOT NULL DEFAULT 0,
  user_type INTEGER NOT NULL DEFAULT 0, subscribe_end_day TEXT NOT NULL DEFAULT '',
  subscribe_status INTEGER NOT NULL DEFAULT 0, created BIGINT NOT NULL, last_login BIGINT NOT NULL DEFAULT 0);
CREATE INDEX users_device ON users(device_id);
CREATE INDEX users_openid ON users(openid);
CREATE TABLE devices (
  userid TEXT NOT NULL, device_id TEXT NOT NULL, fields TEXT NOT NULL, seen BIGINT NOT NULL,
  PRIMARY KEY (userid, device_id));
CREATE TABLE daily (
  userid TEXT NOT NULL, day TEXT NOT NULL, free_used INTEGER NOT NULL DEFAULT 0,
  bonus INTEGER NOT NULL DEFAULT 0, videos INTEGER NOT NULL DEFAULT 0, questions INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (userid, day));
CREATE TABLE reward_plays (
  skey TEXT PRIMARY KEY, userid TEXT NOT NULL, ad_id TEXT NOT NULL, created BIGINT NOT NULL,
  clicked INTEGER NOT NULL DEFAULT 0, verified INTEGER NOT NULL DEFAULT 0, claimed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE reward_events (
  skey TEXT NOT NULL, userid TEXT NOT NULL, event TEXT NOT NULL, detail TEXT NOT NULL, created BIGINT NOT NULL);
CREATE INDEX reward_events_skey ON reward_events(skey);
CREATE TABLE orders (
  out_trade_no TEXT PRIMARY KEY, userid TEXT NOT NULL, plan_id TEXT NOT NULL, prepay_id TEXT NOT NULL,
  status TEXT NOT NULL, created BIGINT NOT NULL);
CREATE INDEX orders_prepay ON orders(prepay_id);
CREATE TABLE subscriptions (
  id BIGSERIAL PRIMARY KEY, userid TEXT NOT NULL, plan_id TEXT NOT NULL, plan_title TEXT NOT NULL,
  end_day TEXT NOT NULL, created BIGINT NOT NULL);
CREATE TABLE wx_grants (
  code TEXT PRIMARY KEY, openid TEXT NOT NULL, unionid TEXT NOT NULL, access_token TEXT NOT NULL,
  refresh_token TEXT NOT NULL, created BIGINT NOT NULL);
CREATE INDEX wx_grants_token ON wx_grants(access_token);
CREATE TABLE wx_codes (
  code TEXT PRIMARY KEY, account TEXT NOT NULL, appid TEXT NOT NULL, issued BIGINT NOT NULL);
CREATE INDEX wx_codes_account ON wx_codes(account, appid);
CREATE TABLE wx_sessions (
  session TEXT PRIMARY KEY, account TEXT NOT NULL, created BIGINT NOT NULL);
CREATE TABLE pay_notices (
  transaction_id TEXT PRIMARY KEY, out_trade_no TEXT NOT NULL, openid TEXT NOT NULL, received BIGINT NOT NULL);
CREATE TABLE events (
  userid TEXT NOT NULL, path TEXT NOT NULL, type TEXT NOT NULL, detail TEXT NOT NULL, created BIGINT NOT NULL);
CREATE INDEX events_user ON events(userid, path);
CREATE TABLE slots (
  skey TEXT PRIMARY KEY, userid TEXT NOT NULL, chat_id TEXT NOT NULL, chat_user TEXT NOT NULL,
  role_id TEXT NOT NULL, model_id TEXT NOT NULL, position TEXT NOT NULL, token_limit INTEGER NOT NULL,
  created BIGINT NOT NULL, used INTEGER NOT NULL DEFAULT 0, blocked INTEGER NOT NULL DEFAULT 0,
  request_id TEXT NOT NULL DEFAULT '');
CREATE TABLE slot_requests (
  userid TEXT NOT NULL, request_id TEXT NOT NULL, skey TEXT NOT NULL, chat_id TEXT NOT NULL,
  position TEXT NOT NULL, created BIGINT NOT NULL, PRIMARY KEY (userid, request_id));
CREATE INDEX slot_requests_created ON slot_requests(created);
CREATE INDEX slots_created ON slots(created);
CREATE TABLE conversations (
  userid TEXT NOT NULL, chat_id TEXT NOT NULL, position TEXT NOT NULL, topic TEXT NOT NULL,
  full_text TEXT NOT NULL, delivered BIGINT NOT NULL, updated BIGINT NOT NULL,
  PRIMARY KEY (userid, chat_id, position));
CREATE TABLE registrations (
  device_id TEXT NOT NULL, request_time TEXT NOT NULL, userid TEXT NOT NULL, token TEXT NOT NULL,
  at BIGINT NOT NULL, PRIMARY KEY (device_id, request_time));
CREATE INDEX registrations_at ON registrations(at);
)sql",
};

std::string Num(int64_t v) { return std::to_string(v); }
// The flag columns are INTEGER, not BOOLEAN, so flags travel as the digits 1 and 0.
std::string Flag(bool v) { return v ? "1" : "0"; }

}  // namespace

// A server session and the statements prepared in it. The names in the map mean something only to
// this session, so the map has to live and die with it.
struct PgStore::Connection {
  PGconn* conn = nullptr;
  // Statements prepared on this connection, by their text's address.
  std::unordered_map<const char*, std::string> prepared;
  ~Connection() {
    if (conn) PQfinish(conn);
  }
  // Idle here means outside any transaction. A connection still inside one, even a failed one,
  // must not reach another thread, whose statements would join that transaction.
  bool Healthy() const { return conn && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE; }
};

// A statement's result; empty rows for one without any.
class PgStore::Rows {
 public:
  // Takes ownership of the result and clears it at the end. The result is client memory, so the
  // rows stay readable after the connection has gone back to the pool.
  explicit Rows(PGresult* result) : result_(result, &PQclear) {}
  int Count() const { return PQntuples(result_.get()); }
  bool Empty() const { return Count() == 0; }
  // NULL reads as an empty string. The length comes from libpq instead of from a search for the
  // terminator.
  std::string Text(int row, int column) const {
    if (PQgetisnull(result_.get(), row, column)) return {};
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<size_t>(PQgetlength(result_.get(), row, column)));
  }
  // The row has to exist: libpq returns a null pointer for a row out of range, so callers test
  // Empty first unless the query is an aggregate, which always yields a row. A NULL column is an
  // empty string here and reads as 0.
  int64_t Int(int row, int column) const { return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10); }
  // The server reports the number of affected rows as text. An INSERT that ON CONFLICT DO NOTHING
  // skipped reports 0, which is how callers tell a duplicate from a new row.
  int Changed() const { return std::atoi(PQcmdTuples(result_.get())); }
  std::string Tag() const { return PQcmdStatus(result_.get()); }

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

// The connection a statement runs on: this thread's transaction's, or one of the pool's
// for that statement alone.
class PgStore::Lease {
 public:
  explicit Lease(PgStore& store) : store_(store) {
    // Inside a transaction the statement must run on the transaction's own connection. On another
    // one it would not see the uncommitted rows, and could wait for locks its own thread holds.
    connection_ = store_.Held();
    if (!connection_) {
      owned_ = store_.Acquire();
      connection_ = owned_.get();
    }
  }
  ~Lease() {
    // Only a connection taken from the pool goes back. One borrowed from a transaction stays with
    // it until Commit or Rollback.
    if (owned_) store_.Release(std::move(owned_));
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Connection& operator*() const { return *connection_; }

 private:
  PgStore& store_;
  Connection* connection_ = nullptr;
  std::unique_ptr<Connection> owned_;
};

namespace {

// Takes over the result, which may be null, and always throws. Without a result the message comes
// from the connection.
[[noreturn]] void Fail(PGconn* conn, PGresult* result, const std::string& what) {
  std::string message = result ? PQresultErrorMessage(result) : "";
  if (message.empty()) message = PQerrorMessage(conn);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  // The state points into the result, so it is copied before PQclear frees it.
  std::string code = state ? state : "";
  if (result) PQclear(result);
  throw PgError(what + ": " + message, std::move(code));
}

void IgnoreNotice(void*, const char*) {}

bool Succeeded(PGresult* result) {
  const ExecStatusType status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Statements without parameters, several in one text.
void Script(PGconn* conn, const char* sql) {
  // PQexec accepts several statements in one text, which a prepared statement does not. It hands
  // back the last result, or the error at which the text stopped.
  PGresult* result = PQexec(conn, sql);
  if (!result || !Succeeded(result)) Fail(conn, result, "SQL failed");
  PQclear(result);
}

}  // namespace

// If the migration throws, the constructor fails and no store exists, so no method can meet an
// older schema.
PgStore::PgStore(const std::string& conninfo) : conninfo_(conninfo) { Migrate(); }

PgStore::~PgStore() = default;

// Opens a connection without touching the pool's count. The caller does the counting: Acquire
// before the call, Migrate after it.
std::unique_ptr<PgStore::Connection> PgStore::Connect() {
  auto c = std::make_unique<Connection>();
  c->conn = PQconnectdb(conninfo_.c_str());
  if (!c->conn || PQstatus(c->conn) != CONNECTION_OK) {
    // The text belongs to the connection, so it is copied before c closes it during the throw.
    std::string message = c->conn ? PQerrorMessage(c->conn) : "out of memory";
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw StoreError("cannot connect to PostgreSQL: " + message);
  }
  // The server's notices (a closing connection's last words among them) are not ours
  // to print.
  PQsetNoticeProcessor(c->conn, &IgnoreNotice, nullptr);
  Script(c->conn, "SET client_min_messages = warning");
  return c;
}

// Hands out an idle connection or opens a new one, and waits while the limit is reached and none
// is idle. open_ counts the connections lent out as well as the idle ones. Each successful call
// needs one Release, or a place in the pool is lost for good.
std::unique_ptr<PgStore::Connection> PgStore::Acquire() {
  std::unique_lock lock(poolMutex_);
  for (;;) {
    poolFree_.wait(lock, [this] { return !idle_.empty() || open_ < kMaxConnections; });
    if (idle_.empty()) break;
    // The connection used last goes out first, so the same few stay busy and keep the statements
    // already prepared on them.
    auto c = std::move(idle_.back());
    idle_.pop_back();
    // A connection the server closed meanwhile (a restart) reads as ended without a
    // round trip: its last words, then the end. It goes, and the statement takes another.
    if (PQconsumeInput(c->conn) == 1 && PQconsumeInput(c->conn) == 1 && PQstatus(c->conn) == CONNECTION_OK) {
      return c;
    }
    // Closing may touch the network, so it happens outside the lock. The loop then tests the pool
    // afresh, as other threads may have changed it meanwhile.
    --open_;
    lock.unlock();
    c.reset();
    lock.lock();
  }
  // The place is taken before the slow connect runs unlocked. Otherwise several threads could all
  // see 31 open connections and together go past 32.
  ++open_;
  lock.unlock();
  try {
    return Connect();
  } catch (...) {
    // The place goes back when connecting fails, and one waiter wakes to try for it. Without this,
    // repeated failures would use up the limit and later callers would wait forever.
    lock.lock();
    --open_;
    poolFree_.notify_one();
    throw;
  }
}

void PgStore::Release(std::unique_ptr<Connection> c) {
  // A connection that broke, or was left inside a transaction, is not handed on.
  if (c && !c->Healthy() && c->conn && PQstatus(c->conn) == CONNECTION_OK &&
      PQtransactionStatus(c->conn) != PQTRANS_ACTIVE) {
    // Ending the open transaction may make the connection healthy again, and the test below looks
    // at it anew. A connection that is broken or still running a command skips this and is closed.
    PGresult* r = PQexec(c->conn, "ROLLBACK");
    if (r) PQclear(r);
  }
  std::unique_lock lock(poolMutex_);
  // With 16 idle already, even a healthy connection is closed, so the pool shrinks again after a
  // busy spell.
  if (c && c->Healthy() && idle_.size() < kMaxIdle) {
    idle_.push_back(std::move(c));
  } else {
    --open_;
    lock.unlock();
    c.reset();
    lock.lock();
  }
  // One waiter can go on in either case: there is an idle connection to take, or room to open one.
  poolFree_.notify_one();
}

PgStore::Connection* PgStore::Held() {
  // Threads share the map, so even a lookup needs the lock. The pointer stays valid after the lock
  // is dropped, because only the same thread's Commit or Rollback removes its entry.
  std::lock_guard lock(heldMutex_);
  auto it = held_.find(std::this_thread::get_id());
  return it == held_.end() ? nullptr : it->second.get();
}

// Runs one statement with text parameters, in the thread's transaction if one is open and
// otherwise as a transaction of its own. A failure throws PgError. Inside a transaction PostgreSQL
// then refuses further statements until the rollback.
PgStore::Rows PgStore::Run(const char* sql, const Params& params) {
  Lease lease(*this);
  Connection& c = *lease;
  // The lookup goes by the address of the text, not its content. The text must therefore live as
  // long as the store and never change, as literals and the constants in this file do. A temporary
  // string could reuse an address and run another statement's SQL.
  auto name = c.prepared.find(sql);
  if (name == c.prepared.end()) {
    // The map only grows, so its size gives an unused name: s0, s1 and so on. An entry is added
    // only after the server has accepted the statement, so a failed prepare is tried again next
    // time.
    const std::string id = "s" + std::to_string(c.prepared.size());
    PGresult* prepared = PQprepare(c.conn, id.c_str(), sql, static_cast<int>(params.size()), nullptr);
    if (!prepared || !Succeeded(prepared)) Fail(c.conn, prepared, "cannot prepare statement");
    PQclear(prepared);
    name = c.prepared.emplace(sql, id).first;
  }
  // These pointers lead into params, which outlives the call. No value is sent as NULL: an empty
  // string arrives as an empty string. The server works out the parameter types, which is why some
  // statements cast theirs to INTEGER.
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p.c_str());
  PGresult* result =
      PQexecPrepared(c.conn, name->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
  if (!result || !Succeeded(result)) Fail(c.conn, result, "statement failed");
  return Rows(result);
}

int PgStore::Change(const char* sql, const Params& params) { return Run(sql, params).Changed(); }

void PgStore::Migrate() {
  // The advisory lock belongs to the session, so the whole migration has to stay on this one
  // connection. If a step throws, closing the connection gives the lock back.
  auto c = Connect();
  const std::string lock = std::string("SELECT pg_advisory_lock(") + kMigrationLock + ")";
  // The lock comes before the version is read. Otherwise two instances starting together could
  // both read 0 and both run the first step.
  Script(c->conn, lock.c_str());
  Script(c->conn, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, applied BIGINT NOT NULL)");
  PGresult* r = PQexec(c->conn, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
  if (!r || !Succeeded(r)) Fail(c->conn, r, "cannot read the schema version");
  const int version = std::atoi(PQgetvalue(r, 0, 0));
  PQclear(r);
  // Versions count from 1 and the array from 0: version 0 starts with kMigrations[0], and a
  // database at version 1 has that step behind it. A step already recorded does not run again, so
  // a schema change needs a new entry at the end, not an edit of an old one.
  for (int next = version + 1; next <= static_cast<int>(std::size(kMigrations)); ++next) {
    Script(c->conn, "BEGIN");
    Script(c->conn, kMigrations[next - 1]);
    const std::string record = "INSERT INTO schema_version (version, applied) VALUES (" + std::to_string(next) +
                               ", EXTRACT(EPOCH FROM now())::BIGINT)";
    // The record commits together with the step. If the process dies in between, neither remains,
    // and the next start runs the step again from the beginning.
    Script(c->conn, record.c_str());
    Script(c->conn, "COMMIT");
  }
  // Closing the session would release the lock as well; this says so.
  const std::string unlock = std::string("SELECT pg_advisory_unlock(") + kMigrationLock + ")";
  Script(c->conn, unlock.c_str());
  {
    std::lock_guard pool(poolMutex_);
    ++open_;  // counted as if Acquire had made it, so the pool may keep it
  }
  Release(std::move(c));
}

int PgStore::SchemaVersion() {
  const Rows r = Run("SELECT COALESCE(MAX(version), 0) FROM schema_version", {});
  return static_cast<int>(r.Int(0, 0));
}

void PgStore::Begin() {
  // The test comes before Acquire, so a nested call fails at once. A second connection here would
  // replace the thread's first one in held_ and drop its open transaction.
  if (Held()) throw StoreError("a transaction is open on this thread already");
  auto c = Acquire();
  try {
    Script(c->conn, "BEGIN");
  } catch (...) {
    Release(std::move(c));
    throw;
  }
  std::lock_guard lock(heldMutex_);
  // The entry is keyed by thread, so the statements, Commit and Rollback must all come from the
  // thread that called Begin.
  held_[std::this_thread::get_id()] = std::move(c);
}

void PgStore::Commit() {
  // Needs an open transaction on this thread, since the pointer is used without a test.
  Connection* c = Held();
  PGresult* r = PQexec(c->conn, "COMMIT");
  // After this failure the connection is still in held_, so a Rollback has to follow to give it
  // back.
  if (!r || !Succeeded(r)) Fail(c->conn, r, "commit failed");
  // A transaction that had failed ends with ROLLBACK for its COMMIT.
  const bool committed = std::string(PQcmdStatus(r)) == "COMMIT";
  // The command tag was compared first because it lives in the result freed here.
  PQclear(r);
  std::unique_ptr<Connection> mine;
  {
    std::lock_guard lock(heldMutex_);
    auto it = held_.find(std::this_thread::get_id());
    mine = std::move(it->second);
    held_.erase(it);
  }
  // The connection goes back before the throw below, so a Rollback that follows finds nothing to
  // do.
  Release(std::move(mine));
  if (!committed) throw StoreError("the transaction failed and was rolled back");
}

void PgStore::Rollback() {
  std::unique_ptr<Connection> mine;
  {
    std::lock_guard lock(heldMutex_);
    auto it = held_.find(std::this_thread::get_id());
    if (it == held_.end()) return;  // a failed COMMIT gave it back already
    mine = std::move(it->second);
    held_.erase(it);
  }
  // A broken connection cannot be asked to roll back. The server drops the transaction when the
  // session ends, and Release closes the connection instead of keeping it.
  if (mine->conn && PQstatus(mine->conn) == CONNECTION_OK) {
    PGresult* r = PQexec(mine->conn, "ROLLBACK");
    if (r) PQclear(r);
  }
  Release(std::move(mine));
}

// Runs the work in a transaction, up to three times if the server reports a deadlock or a
// serialization failure. The work may therefore run more than once, and whatever it changes
// outside the database must bear repetition.
void PgStore::Committed(const std::function<void()>& work) {
  for (int attempt = 1;; ++attempt) {
    try {
      Transaction tx(*this);
      work();
      tx.Commit();
      return;
    } catch (const PgError& e) {
      // Another SQL error, or a third failure, goes to the caller. A plain StoreError is not
      // caught here and passes through at once. The transaction object is already destroyed when
      // this handler runs, so the next attempt starts a new one.
      if (!e.Retryable() || attempt >= 3) throw;
    }
  }
}

// ---- Users and devices ----

namespace {
// UserOf reads these by position, so a column added or moved here must be changed there as well.
constexpr const char* kUserColumns =
    "userid, token, device_id, channel, nickname, headurl, openid, unionid, bind_weixin, user_type, "
    "subscribe_end_day, subscribe_status, created, last_login";

// Row 0 must exist, so callers test Empty first. As a template it can take the result without
// naming PgStore::Rows.
template <class R>
UserRow UserOf(const R& r) {
  UserRow u;
  u.userid = r.Text(0, 0);
  u.token = r.Text(0, 1);
  u.deviceId = r.Text(0, 2);
  u.channel = r.Text(0, 3);
  u.nickname = r.Text(0, 4);
  u.headurl = r.Text(0, 5);
  u.openid = r.Text(0, 6);
  u.unionid = r.Text(0, 7);
  u.bindWeixin = static_cast<int>(r.Int(0, 8));
  u.userType = static_cast<int>(r.Int(0, 9));
  u.subscribeEndDay = r.Text(0, 10);
  u.subscribeStatus = static_cast<int>(r.Int(0, 11));
  u.created = r.Int(0, 12);
  u.lastLogin = r.Int(0, 13);
  return u;
}

// These strings live at namespace scope because Run remembers a statement by its address.
// kLockUser is built from kFindUser and has to stay below it.
const std::string kFindUser = std::string("SELECT ") + kUserColumns + " FROM users WHERE userid = $1";
// The row lock lasts until the transaction ends. Without an open transaction it is gone as soon as
// the statement is done.
const std::string kLockUser = kFindUser + " FOR UPDATE";
// When several users share a device, the newest account wins.
const std::string kUserByDevice =
    std::string("SELECT ") + kUserColumns + " FROM users WHERE device_id = $1 ORDER BY created DESC LIMIT 1";
// Here the oldest account with the openid wins, the reverse of the lookup by device.
const std::string kUserByOpenid =
    std::string("SELECT ") + kUserColumns + " FROM users WHERE openid = $1 ORDER BY created LIMIT 1";
}  // namespace

void PgStore::LockName(const std::string& name) {
  // Makes callers that use the same name take turns, even when no row exists yet that could be
  // locked. The lock ends with the transaction, so it holds nothing outside one. Two names with
  // the same hash merely wait for each other.
  Run("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {name});
}

std::optional<UserRow> PgStore::FindUser(const std::string& userid) {
  const Rows r = Run(kFindUser.c_str(), {userid});
  if (r.Empty()) return std::nullopt;
  return UserOf(r);
}

std::optional<UserRow> PgStore::LockUser(const std::string& userid) {
  const Rows r = Run(kLockUser.c_str(), {userid});
  if (r.Empty()) return std::nullopt;
  return UserOf(r);
}

std::optional<UserRow> PgStore::FindUserByDevice(const std::string& deviceId) {
  const Rows r = Run(kUserByDevice.c_str(), {deviceId});
  if (r.Empty()) return std::nullopt;
  return UserOf(r);
}

std::optional<UserRow> PgStore::FindUserByOpenid(const std::string& openid) {
  const Rows r = Run(kUserByOpenid.c_str(), {openid});
  if (r.Empty()) return std::nullopt;
  return UserOf(r);
}

void PgStore::InsertUser(const UserRow& u) {
  Run("INSERT INTO users (userid, token, device_id, channel, nickname, headurl, openid, unionid, bind_weixin, "
      "user_type, subscribe_end_day, subscribe_status, created, last_login) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)",
      {u.userid, u.token, u.deviceId, u.channel, u.nickname, u.headurl, u.openid, u.unionid, Num(u.bindWeixin),
       Num(u.userType), u.subscribeEndDay, Num(u.subscribeStatus), Num(u.created), Num(u.lastLogin)});
}

void PgStore::SetToken(const std::string& userid, const std::string& token) {
  Run("UPDATE users SET token = $2 WHERE userid = $1", {userid, token});
}

void PgStore::SetLastLogin(const std::string& userid, int64_t when) {
  Run("UPDATE users SET last_login = $2 WHERE userid = $1", {userid, Num(when)});
}

void PgStore::SaveDevice(const std::string& userid, const std::string& deviceId, const std::string& fieldsJson,
                         int64_t when) {
  // One row is kept per user and device, and a later save replaces its fields. CountDevices
  // therefore counts different devices, not logins.
  Run("INSERT INTO devices (userid, device_id, fields, seen) VALUES ($1, $2, $3, $4) "
      "ON CONFLICT (userid, device_id) DO UPDATE SET fields = excluded.fields, seen = excluded.seen",
      {userid, deviceId, fieldsJson, Num(when)});
}

int PgStore::CountDevices(const std::string& userid) {
  return static_cast<int>(Run("SELECT COUNT(*) FROM devices WHERE userid = $1", {userid}).Int(0, 0));
}

void PgStore::BindWeixin(const std::string& userid, const std::string& openid, const std::string& unionid,
                         const std::string& nickname, const std::string& headurl) {
  // The nickname and picture are replaced along with the two ids, so the values stored before are
  // lost.
  Run("UPDATE users SET openid = $2, unionid = $3, nickname = $4, headurl = $5, bind_weixin = 1 WHERE userid = $1",
      {userid, openid, unionid, nickname, headurl});
}

void PgStore::SetMembership(const std::string& userid, int userType, const std::string& endDay, int status) {
  Run("UPDATE users SET user_type = $2, subscribe_end_day = $3, subscribe_status = $4 WHERE userid = $1",
      {userid, Num(userType), endDay, Num(status)});
}

void PgStore::EndMembership(const std::string& userid, const std::string& endDay) {
  // The end day acts as a guard: if a renewal has stored a later day since the caller read the
  // row, nothing matches and the membership stays. The end day itself is not cleared.
  Run("UPDATE users SET user_type = 0, subscribe_status = 0 WHERE userid = $1 AND subscribe_end_day = $2",
      {userid, endDay});
}

bool PgStore::DeleteUser(const std::string& userid) {
  // The answer tells only whether the users row existed. The devices go in a second statement, so
  // the two are undone or kept together only inside a transaction.
  const bool deleted = Change("DELETE FROM users WHERE userid = $1", {userid}) > 0;
  Run("DELETE FROM devices WHERE userid = $1", {userid});
  return deleted;
}

std::optional<RegistrationRow> PgStore::FindRegistration(const std::string& deviceId, const std::string& requestTime,
                                                         int64_t since) {
  // A row exactly as old as the limit still counts. An older one is treated as absent even before
  // Sweep deletes it.
  const Rows r =
      Run("SELECT userid, token, at FROM registrations WHERE device_id = $1 AND request_time = $2 AND at >= $3",
          {deviceId, requestTime, Num(since)});
  if (r.Empty()) return std::nullopt;
  return RegistrationRow{r.Text(0, 0), r.Text(0, 1), r.Int(0, 2)};
}

void PgStore::RememberRegistration(const std::string& deviceId, const std::string& requestTime,
                                   const RegistrationRow& row) {
  // A repeat of the same device and request time overwrites the earlier answer and its time, so
  // the row's age starts again.
  Run("INSERT INTO registrations (device_id, request_time, userid, token, at) VALUES ($1, $2, $3, $4, $5) "
      "ON CONFLICT (device_id, request_time) DO UPDATE SET userid = excluded.userid, token = excluded.token, "
      "at = excluded.at",
      {deviceId, requestTime, row.userid, row.token, Num(row.at)});
  Sweep(row.at - kKeepSeconds);
}

// Deletes short-lived rows now and then in place of a background job. The cut-off comes from the
// time of the row just written: one written at 10000 clears rows from before 6400.
void PgStore::Sweep(int64_t before) {
  // The counter is shared by slots and registrations, and a sweep comes when its old value is 511,
  // 1023 and so on. fetch_add gives each thread its own number, so two threads do not sweep for
  // the same count.
  if (writes_.fetch_add(1, std::memory_order_relaxed) % kSweepEvery != kSweepEvery - 1) return;
  Run("DELETE FROM slots WHERE created < $1", {Num(before)});
  Run("DELETE FROM slot_requests WHERE created < $1", {Num(before)});
  Run("DELETE FROM registrations WHERE at < $1", {Num(before)});
}

// ---- Daily counters ----

namespace {
template <class R>
std::optional<DailyRow> DailyOf(const R& r) {
  if (r.Empty()) return std::nullopt;
  DailyRow row;
  row.freeUsed = static_cast<int>(r.Int(0, 0));
  row.bonus = static_cast<int>(r.Int(0, 1));
  row.videos = static_cast<int>(r.Int(0, 2));
  row.questions = static_cast<int>(r.Int(0, 3));
  return row;
}
// Makes sure the day's row exists, so that the UPDATE after it has a row to lock and test. An
// existing row keeps its counts.
constexpr const char* kEnsureDaily = "INSERT INTO daily (userid, day) VALUES ($1, $2) ON CONFLICT DO NOTHING";
}  // namespace

DailyRow PgStore::Daily(const std::string& userid, const std::string& day) {
  const auto row = DailyOf(
      Run("SELECT free_used, bonus, videos, questions FROM daily WHERE userid = $1 AND day = $2", {userid, day}));
  // A day without a row reads as a default DailyRow, and reading does not create the row.
  return row.value_or(DailyRow{});
}

void PgStore::AddDaily(const std::string& userid, const std::string& day, const DailyRow& d) {
  // The values are amounts to add, not new totals. The server does the sum, so two additions at
  // the same time both count.
  Run("INSERT INTO daily (userid, day, free_used, bonus, videos, questions) VALUES ($1, $2, $3, $4, $5, $6) "
      "ON CONFLICT (userid, day) DO UPDATE SET free_used = daily.free_used + excluded.free_used, "
      "bonus = daily.bonus + excluded.bonus, videos = daily.videos + excluded.videos, "
      "questions = daily.questions + excluded.questions",
      {userid, day, Num(d.freeUsed), Num(d.bonus), Num(d.videos), Num(d.questions)});
}

// Takes one question from the day's allowance and returns the new counts, or nothing when none is
// left. With 3 free questions, a bonus of 1 and 3 used, 3 + 1 - 3 leaves 1 and the question
// passes. With 4 used it leaves 0 and the update matches no row. For a member $4 is 0, so the test
// always passes and free_used stays, while questions still goes up.
std::optional<DailyRow> PgStore::TakeQuestion(const std::string& userid, const std::string& day, int freeQuestions,
                                              bool member) {
  Run(kEnsureDaily, {userid, day});
  // The row's lock makes a second taker wait and then test what the first one left.
  return DailyOf(
      Run("UPDATE daily SET free_used = free_used + $4::INTEGER, questions = questions + 1 "
          "WHERE userid = $1 AND day = $2 AND ($4::INTEGER = 0 OR $3::INTEGER + bonus - free_used > 0) "
          "RETURNING free_used, bonus, videos, questions",
          {userid, day, Num(freeQuestions), member ? "0" : "1"}));
}

std::optional<DailyRow> PgStore::TakeVideo(const std::string& userid, const std::string& day, int maxVideos,
                                           int bonus) {
  Run(kEnsureDaily, {userid, day});
  // The limit and the bonus sit in one statement, so a video past the limit earns nothing. With a
  // limit of 2, the third call matches no row and returns nothing.
  return DailyOf(
      Run("UPDATE daily SET videos = videos + 1, bonus = bonus + $4::INTEGER "
          "WHERE userid = $1 AND day = $2 AND videos < $3::INTEGER "
          "RETURNING free_used, bonus, videos, questions",
          {userid, day, Num(maxVideos), Num(bonus)}));
}

// ---- Answer slots and conversations ----

namespace {
// SlotOf reads these by position, so both have to change together.
constexpr const char* kSlotColumns =
    "skey, userid, chat_id, chat_user, role_id, model_id, position, token_limit, created, used, blocked, request_id";

template <class R>
SlotRow SlotOf(const R& r) {
  SlotRow s;
  s.skey = r.Text(0, 0);
  s.userid = r.Text(0, 1);
  s.chatId = r.Text(0, 2);
  s.chatUser = r.Text(0, 3);
  s.roleId = r.Text(0, 4);
  s.modelId = r.Text(0, 5);
  s.position = r.Text(0, 6);
  s.tokenLimit = static_cast<int>(r.Int(0, 7));
  s.created = r.Int(0, 8);
  s.used = r.Int(0, 9) != 0;
  s.blocked = r.Int(0, 10) != 0;
  s.requestId = r.Text(0, 11);
  return s;
}

const std::string kFindSlot = std::string("SELECT ") + kSlotColumns + " FROM slots WHERE skey = $1";
}  // namespace

void PgStore::InsertSlot(const SlotRow& s) {
  Run("INSERT INTO slots (skey, userid, chat_id, chat_user, role_id, model_id, position, token_limit, created, used, "
      "blocked, request_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
      {s.skey, s.userid, s.chatId, s.chatUser, s.roleId, s.modelId, s.position, Num(s.tokenLimit), Num(s.created),
       Flag(s.used), Flag(s.blocked), s.requestId});
  // The slot's own creation time sets the cut-off, so the new row is not among those deleted.
  Sweep(s.created - kKeepSeconds);
}

// Opens a slot, or returns the one already opened for the same request id, so a repeated request
// does not get a second. The caller must use the returned slot, whose skey can differ from the one
// passed in. Without a request id every call opens a slot.
SlotRow PgStore::OpenSlot(const SlotRow& s, int64_t since) {
  if (s.requestId.empty()) {
    InsertSlot(s);
    return s;
  }
  // The request claims its id in one statement: of two copies arriving at once on two
  // instances, one opens the slot and the other gets it.
  std::optional<Transaction> tx;
  // The claim and the slot must become visible together, or a second copy could find the claim
  // without its slot. A transaction the caller has open is used as it is, and committing it is
  // left to the caller.
  if (!Held()) tx.emplace(*this);
  // A new id is inserted and returned. A known id is taken over only if its claim is older than
  // since, or names another chat or position. Otherwise no row comes back, which means the request
  // is a repeat. A copy arriving at the same time waits for the first transaction to end before it
  // gets its answer.
  const Rows claimed =
      Run("INSERT INTO slot_requests (userid, request_id, skey, chat_id, position, created) "
          "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (userid, request_id) DO UPDATE SET skey = excluded.skey, "
          "chat_id = excluded.chat_id, position = excluded.position, created = excluded.created "
          "WHERE slot_requests.created < $7 OR slot_requests.chat_id <> excluded.chat_id "
          "OR slot_requests.position <> excluded.position RETURNING skey",
          {s.userid, s.requestId, s.skey, s.chatId, s.position, Num(s.created), Num(since)});
  if (claimed.Empty()) {
    const Rows earlier =
        Run("SELECT skey FROM slot_requests WHERE userid = $1 AND request_id = $2", {s.userid, s.requestId});
    if (!earlier.Empty()) {
      if (auto slot = FindSlot(earlier.Text(0, 0))) {
        if (tx) tx->Commit();
        return *slot;
      }
    }
  }
  InsertSlot(s);
  if (tx) tx->Commit();
  return s;
}

std::optional<SlotRow> PgStore::FindSlot(const std::string& skey) {
  const Rows r = Run(kFindSlot.c_str(), {skey});
  if (r.Empty()) return std::nullopt;
  return SlotOf(r);
}

bool PgStore::UseSlot(const std::string& skey) {
  // The test and the change are one statement, so of two callers with the same key only one gets
  // true. An unknown key gives false too.
  return Change("UPDATE slots SET used = 1 WHERE skey = $1 AND used = 0", {skey}) == 1;
}

std::optional<ConversationRow> PgStore::FindConversation(const std::string& userid, const std::string& chatId,
                                                         const std::string& position) {
  const Rows r =
      Run("SELECT topic, full_text, delivered FROM conversations "
          "WHERE userid = $1 AND chat_id = $2 AND position = $3",
          {userid, chatId, position});
  if (r.Empty()) return std::nullopt;
  return ConversationRow{r.Text(0, 0), r.Text(0, 1), r.Int(0, 2)};
}

void PgStore::SaveConversation(const std::string& userid, const std::string& chatId, const std::string& position,
                               const ConversationRow& row, int64_t when) {
  // The whole row is replaced, so the last writer wins. The caller's offset is stored as
  // delivered, and FindConversation returns it as the offset.
  Run("INSERT INTO conversations (userid, chat_id, position, topic, full_text, delivered, updated) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (userid, chat_id, position) DO UPDATE SET "
      "topic = excluded.topic, full_text = excluded.full_text, delivered = excluded.delivered, updated = "
      "excluded.updated",
      {userid, chatId, position, row.topic, row.full, Num(row.offset), Num(when)});
}

// ---- Rewarded plays ----

void PgStore::InsertPlay(const PlayRow& p) {
  Run("INSERT INTO reward_plays (skey, userid, ad_id, created) VALUES ($1, $2, $3, $4)",
      {p.skey, p.userid, p.adId, Num(p.created)});
}

std::optional<PlayRow> PgStore::FindPlay(const std::string& skey) {
  const Rows r =
      Run("SELECT skey, userid, ad_id, created, clicked, verified, claimed FROM reward_plays WHERE skey = $1", {skey});
  if (r.Empty()) return std::nullopt;
  PlayRow p;
  p.skey = r.Text(0, 0);
  p.userid = r.Text(0, 1);
  p.adId = r.Text(0, 2);
  p.created = r.Int(0, 3);
  p.clicked = r.Int(0, 4) != 0;
  p.verified = r.Int(0, 5) != 0;
  p.claimed = r.Int(0, 6) != 0;
  return p;
}

void PgStore::MarkPlay(const std::string& skey, bool clicked, bool verified) {
  // GREATEST lets a flag go from 0 to 1 but not back. A call with clicked true and verified false
  // leaves an earlier verified as it was, so the reports can arrive in either order.
  Run("UPDATE reward_plays SET clicked = GREATEST(clicked, $2::INTEGER), verified = GREATEST(verified, $3::INTEGER) "
      "WHERE skey = $1",
      {skey, Flag(clicked), Flag(verified)});
}

bool PgStore::ClaimPlay(const std::string& skey) {
  // True for one caller only, so a reward tied to this answer is not given twice. The statement
  // looks at claimed alone and not at verified.
  return Change("UPDATE reward_plays SET claimed = 1 WHERE skey = $1 AND claimed = 0", {skey}) == 1;
}

void PgStore::AddRewardEvent(const std::string& skey, const std::string& userid, const std::string& event,
                             const std::string& detailJson, int64_t when) {
  Run("INSERT INTO reward_events (skey, userid, event, detail, created) VALUES ($1, $2, $3, $4, $5)",
      {skey, userid, event, detailJson, Num(when)});
}

int PgStore::CountRewardEvents(const std::string& skey) {
  return static_cast<int>(Run("SELECT COUNT(*) FROM reward_events WHERE skey = $1", {skey}).Int(0, 0));
}

// ---- Orders and subscriptions ----

namespace {
// Relies on the column order of both order queries below and on the field order of OrderRow.
template <class R>
OrderRow OrderOf(const R& r) {
  return OrderRow{r.Text(0, 0), r.Text(0, 1), r.Text(0, 2), r.Text(0, 3), r.Text(0, 4), r.Int(0, 5)};
}
}  // namespace

void PgStore::InsertOrder(const OrderRow& o) {
  Run("INSERT INTO orders (out_trade_no, userid, plan_id, prepay_id, status, created) VALUES ($1, $2, $3, $4, $5, $6)",
      {o.outTradeNo, o.userid, o.planId, o.prepayId, o.status, Num(o.created)});
}

std::optional<OrderRow> PgStore::FindOrder(const std::string& outTradeNo) {
  const Rows r =
      Run("SELECT out_trade_no, userid, plan_id, prepay_id, status, created FROM orders "
          "WHERE out_trade_no = $1",
          {outTradeNo});
  if (r.Empty()) return std::nullopt;
  return OrderOf(r);
}

std::optional<OrderRow> PgStore::FindOrderByPrepay(const std::string& prepayId) {
  const Rows r =
      Run("SELECT out_trade_no, userid, plan_id, prepay_id, status, created FROM orders "
          "WHERE prepay_id = $1",
          {prepayId});
  if (r.Empty()) return std::nullopt;
  return OrderOf(r);
}

bool PgStore::MoveOrder(const std::string& outTradeNo, const std::string& from, const std::string& to) {
  // The order moves only if it still has the status the caller expects. When two threads both try
  // to move it from one status to another, the second finds the status changed and gets false.
  return Change("UPDATE orders SET status = $3 WHERE out_trade_no = $1 AND status = $2", {outTradeNo, from, to}) == 1;
}

void PgStore::AddSubscription(const std::string& userid, const std::string& planId, const std::string& planTitle,
                              const std::string& endDay, int64_t when) {
  Run("INSERT INTO subscriptions (userid, plan_id, plan_title, end_day, created) VALUES ($1, $2, $3, $4, $5)",
      {userid, planId, planTitle, endDay, Num(when)});
}

std::vector<SubscriptionRow> PgStore::RecentSubscriptions(int limit) {
  // The join leaves out subscriptions whose user has been deleted. Rows created in the same second
  // are ordered by id, newest first.
  const Rows r =
      Run("SELECT u.nickname, u.headurl, s.plan_title, s.created FROM subscriptions s "
          "JOIN users u ON u.userid = s.userid ORDER BY s.created DESC, s.id DESC LIMIT $1",
          {Num(limit)});
  std::vector<SubscriptionRow> rows;
  for (int i = 0; i < r.Count(); ++i) rows.push_back({r.Text(i, 0), r.Text(i, 1), r.Text(i, 2), r.Int(i, 3)});
  return rows;
}

// ---- WeChat ----

namespace {
// Both grant lookups have to select the columns in this order, since the fields are filled by
// position.
template <class R>
WxGrantRow GrantOf(const R& r) {
  return WxGrantRow{r.Text(0, 0), r.Text(0, 1), r.Text(0, 2), r.Text(0, 3), r.Text(0, 4), r.Int(0, 5)};
}
}  // namespace

bool PgStore::InsertWxGrant(const WxGrantRow& g) {
  // False means the code already has a grant. The stored one stays untouched, and the caller can
  // read it with FindWxGrantByCode.
  return Change(
             "INSERT INTO wx_grants (code, openid, unionid, access_token, refresh_token, created) "
             "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (code) DO NOTHING",
             {g.code, g.openid, g.unionid, g.accessToken, g.refreshToken, Num(g.created)}) == 1;
}

std::optional<WxGrantRow> PgStore::FindWxGrantByCode(const std::string& code) {
  const Rows r =
      Run("SELECT code, openid, unionid, access_token, refresh_token, created FROM wx_grants WHERE code = $1", {code});
  if (r.Empty()) return std::nullopt;
  return GrantOf(r);
}

std::optional<WxGrantRow> PgStore::FindWxGrantByToken(const std::string& accessToken) {
  const Rows r =
      Run("SELECT code, openid, unionid, access_token, refresh_token, created FROM wx_grants "
          "WHERE access_token = $1",
          {accessToken});
  if (r.Empty()) return std::nullopt;
  return GrantOf(r);
}

void PgStore::InsertWxCode(const WxCodeRow& c) {
  Run("INSERT INTO wx_codes (code, account, appid, issued) VALUES ($1, $2, $3, $4)",
      {c.code, c.account, c.appid, Num(c.issued)});
}

std::optional<WxCodeRow> PgStore::FindWxCode(const std::string& code) {
  const Rows r = Run("SELECT code, account, appid, issued FROM wx_codes WHERE code = $1", {code});
  if (r.Empty()) return std::nullopt;
  return WxCodeRow{r.Text(0, 0), r.Text(0, 1), r.Text(0, 2), r.Int(0, 3)};
}

bool PgStore::HasWxConsent(const std::string& account, const std::string& appid) {
  // Any code ever stored for this account and app counts, whatever its age. No statement in this
  // store deletes codes, so the answer stays true once it is.
  return !Run("SELECT 1 FROM wx_codes WHERE account = $1 AND appid = $2 LIMIT 1", {account, appid}).Empty();
}

void PgStore::InsertWxSession(const WxSessionRow& w) {
  Run("INSERT INTO wx_sessions (session, account, created) VALUES ($1, $2, $3)",
      {w.session, w.account, Num(w.created)});
}

std::optional<WxSessionRow> PgStore::FindWxSession(const std::string& session) {
  const Rows r = Run("SELECT session, account, created FROM wx_sessions WHERE session = $1", {session});
  if (r.Empty()) return std::nullopt;
  return WxSessionRow{r.Text(0, 0), r.Text(0, 1), r.Int(0, 2)};
}

bool PgStore::InsertPayNotice(const PayNoticeRow& n) {
  // The transaction id is the primary key, so a notice delivered twice is stored once. Only the
  // first delivery returns true, which lets the caller act on a payment a single time.
  return Change(
             "INSERT INTO pay_notices (transaction_id, out_trade_no, openid, received) VALUES ($1, $2, $3, $4) "
             "ON CONFLICT (transaction_id) DO NOTHING",
             {n.transactionId, n.outTradeNo, n.openid, Num(n.received)}) == 1;
}

std::optional<PayNoticeRow> PgStore::FindPayNotice(const std::string& transactionId) {
  const Rows r = Run("SELECT transaction_id, out_trade_no, openid, received FROM pay_notices WHERE transaction_id = $1",
                     {transactionId});
  if (r.Empty()) return std::nullopt;
  return PayNoticeRow{r.Text(0, 0), r.Text(0, 1), r.Text(0, 2), r.Int(0, 3)};
}

// ---- Event records ----

void PgStore::AddEvent(const std::string& userid, const std::string& path, const std::string& type,
                       const std::string& detailJson, int64_t when) {
  Run("INSERT INTO events (userid, path, type, detail, created) VALUES ($1, $2, $3, $4, $5)",
      {userid, path, type, detailJson, Num(when)});
}

int PgStore::CountEvents(const std::string& userid, const std::string& path) {
  return static_cast<int>(Run("SELECT COUNT(*) FROM events WHERE userid = $1 AND path = $2", {userid, path}).Int(0, 0));
}

}  // namespace sandbox
