/*
 * Keeps conversations and their messages in one SQLite file, with a full-text index that triggers
 * hold in step with the messages. Reads go straight to the database. The public edits are wrapped
 * as closures and handed to Change, which runs each in a transaction; if the disk refuses for a
 * passing reason, the closure joins m_pending and Flush later replays the queue in order. Row ids
 * come from counters in memory, so a row has its final id before it is stored. A file that cannot
 * be used is replaced by an in-memory database for the run.
 */
#include "platform/core/ConversationStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/core/Diagnostics.h"
#include "platform/core/Files.h"
#include "platform/core/PrefsStore.h"

namespace platform {

namespace {

// One prepared statement, finalized when it goes out of scope.
class Stmt {
 public:
  // A null db or a failed prepare leaves an empty statement, on which Bind does nothing and Row
  // and Done answer false. Callers can therefore chain the calls and test only the last one. Int
  // and Text are meant for use after Row has answered true.
  Stmt(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
      Report(LogLevel::Error, std::string("conversation store: ") + sqlite3_errmsg(db));
      m_stmt = nullptr;
    }
  }
  ~Stmt() { sqlite3_finalize(m_stmt); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  explicit operator bool() const { return m_stmt != nullptr; }
  Stmt& Bind(int i, int64_t v) {
    if (m_stmt) sqlite3_bind_int64(m_stmt, i, v);
    return *this;
  }
  Stmt& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be bound. The length
    // is passed along, so the text need not end at its first zero byte.
    if (m_stmt) sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  bool Row() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
  bool Done() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_DONE; }
  int64_t Int(int i) const { return sqlite3_column_int64(m_stmt, i); }
  std::string Text(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    // A NULL column reads as an empty string.
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, i))) : std::string();
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

// A transaction that rolls back unless committed (a COMMIT the disk refused included).
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : m_db(db) {
    // IMMEDIATE takes the write lock at the start, so a database busy with another writer is
    // noticed here and not halfway through the changes.
    m_began = db && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    // Autocommit is on again after a successful COMMIT, and also after an error on which SQLite
    // itself rolled back; in both cases there is nothing left to undo.
    if (m_began && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool Open() const { return m_began; }
  bool Commit() { return m_began && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK; }

 private:
  sqlite3* m_db;
  bool m_began = false;
};

// Run at each opening, hence IF NOT EXISTS throughout. messages_text holds only the index and
// takes its text from messages, so the triggers must tell it of every insert, delete and text
// change; a delete has to hand over the old text, or stale entries would remain. The trigram
// tokenizer indexes runs of three characters, which finds text inside unspaced writing but cannot
// serve shorter words.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY NOT NULL, value TEXT);
CREATE TABLE IF NOT EXISTS conversations (
  id INTEGER PRIMARY KEY,
  uid TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL,
  subject TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL,
  updated INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS conversations_by_activity ON conversations (updated, id);
CREATE INDEX IF NOT EXISTS conversations_by_subject ON conversations (kind, subject, updated);
CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY,
  uid TEXT NOT NULL UNIQUE,
  conversation INTEGER NOT NULL REFERENCES conversations (id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  text TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS messages_by_conversation ON messages (conversation, id);
CREATE VIRTUAL TABLE IF NOT EXISTS messages_text USING fts5 (
  text, content = 'messages', content_rowid = 'id', tokenize = 'trigram');
CREATE TRIGGER IF NOT EXISTS messages_added AFTER INSERT ON messages BEGIN
  INSERT INTO messages_text (rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER IF NOT EXISTS messages_removed AFTER DELETE ON messages BEGIN
  INSERT INTO messages_text (messages_text, rowid, text) VALUES ('delete', old.id, old.text);
END;
CREATE TRIGGER IF NOT EXISTS messages_changed AFTER UPDATE OF text ON messages BEGIN
  INSERT INTO messages_text (messages_text, rowid, text) VALUES ('delete', old.id, old.text);
  INSERT INTO messages_text (rowid, text) VALUES (new.id, new.text);
END;
)SQL";

// The order must match the indexes read in ConversationOf, and the query must name the table c.
// The last column counts the user's messages only, so a question with its answer counts once.
constexpr const char* kConversationColumns =
    "c.id, c.uid, c.kind, c.subject, c.title, c.created, c.updated, "
    "(SELECT count(*) FROM messages m WHERE m.conversation = c.id AND m.role = 'user')";

ConversationStore::Conversation ConversationOf(const Stmt& q) {
  return {q.Int(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Int(5), q.Int(6), static_cast<int>(q.Int(7))};
}

// Read by position in MessageOf; PairsBetween spells out the same order twice, so a change here
// must be made there as well.
constexpr const char* kMessageColumns = "id, uid, conversation, role, text, reason, time";

ConversationStore::Message MessageOf(const Stmt& q) {
  return {q.Int(0), q.Text(1), q.Int(2), q.Text(3), q.Text(4), q.Text(5), q.Int(6)};
}

// Length in characters of UTF-8 text.
int Characters(const std::string& text) {
  int n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is two bytes and
  // gives 1.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Splits at ASCII blanks, tabs and line ends only. Runs of them give no empty words, so a text of
// blanks alone gives an empty list, on which Search returns at once.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Up to `count` characters of text before byte `from` (back) or after it (forward).
size_t StepCharacters(const std::string& text, size_t from, int count, bool back) {
  // Moves over whole characters, so a cut at the result never splits one. In "aé" (three bytes),
  // one step back from 3 passes the continuation byte at 2 and stops at 1.
  size_t at = from;
  while (count > 0) {
    if (back) {
      if (at == 0) break;
      --at;
      while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    } else {
      if (at >= text.size()) break;
      ++at;
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    --count;
  }
  return at;
}

// ASCII letters fold as LIKE folds them; other characters match as they are.
size_t FindFolded(const std::string& text, const std::string& word) {
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  // Folding replaces single bytes and keeps the length, so the offset found in the lowered copy is
  // also valid in the original text.
  return lower(text).find(lower(word));
}

constexpr int kContext = 16;  // characters of a hit's text on each side of the match

}  // namespace

ConversationStore::~ConversationStore() { Close(); }

ConversationStore& ConversationStore::Default() {
  // One store for the process, opened at first use. It is opened again when the data path has
  // changed since, which also closes the earlier file.
  static ConversationStore store;
  const std::string wanted = PersistentDataPath() + "/" + kFileName;
  if (!store.IsOpen() || store.Path() != wanted) store.Open(wanted);
  return store;
}

void ConversationStore::Close() {
  // The last chance for waiting changes: their closures need the open database, so Flush has to
  // come before sqlite3_close, and what it cannot store is reported and dropped.
  if (m_db && HasUnsavedWrites() && !Flush())
    Report(LogLevel::Error, "conversation store: closing with " + std::to_string(m_pending.size()) +
                                " changes that could not be stored (" + m_retry.Trouble() + "); they are lost");
  m_pending.clear();
  m_retry.Reset();
  if (m_db) sqlite3_close(m_db);
  m_db = nullptr;
}

bool ConversationStore::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
  Report(LogLevel::Error, std::string("conversation store: ") + (err ? err : sqlite3_errmsg(m_db)));
  sqlite3_free(err);
  return false;
}

bool ConversationStore::OpenAt(const std::string& path) {
  // Made through CreatePrivateFile before SQLite sees it; otherwise SQLITE_OPEN_CREATE would make
  // the file with SQLite's own default permissions.
  if (path != ":memory:" && !Files::Exists(path)) Files::CreatePrivateFile(path);
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and that handle must be closed
    // too.
    Close();
    return false;
  }
  // Another connection's lock is waited for up to 2 seconds before a statement fails as busy.
  // Foreign keys, switched on below, are a setting of the connection and not of the file; without
  // it, deleting a conversation would leave its messages.
  sqlite3_busy_timeout(m_db, 2000);
  // The app reads a page of pairs at a time and searches now and then: a small page cache
  // serves that (the system keeps the file's pages anyway), where SQLite's default of 2 MiB
  // would fill with the search index's pages as the history grows and stay filled.
  if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL") || !Exec("PRAGMA foreign_keys=ON") ||
      !Exec("PRAGMA cache_size=-256") || !Exec(kSchema)) {
    Close();
    return false;
  }
  ReadCounters();
  return true;
}

// Sets the counters one above the highest stored ids: with conversations up to 7 the next is 8,
// and an empty table gives 1. Ids therefore start at 1, which leaves 0 free to mean "none" or
// "failed" elsewhere.
void ConversationStore::ReadCounters() {
  Stmt q(m_db, "SELECT (SELECT coalesce(max(id), 0) FROM conversations), (SELECT coalesce(max(id), 0) FROM messages)");
  if (!q.Row()) return;
  m_nextConversation = q.Int(0) + 1;
  m_nextMessage = q.Int(1) + 1;
}

// Closing first gives the previous database its last Flush before m_path changes. The path asked
// for is kept in m_path even when the run falls back to memory; m_inMemory tells the two apart.
bool ConversationStore::Open(const std::string& path) {
  Close();
  ++m_generation;
  m_path = path;
  m_inMemory = false;
  if (!Files::IsDirectory(path) && OpenAt(path)) return true;
  // The file is left as it is for a look; this run keeps what it is told in memory.
  Report(LogLevel::Error, "conversation store " + path + " cannot be used; keeping this run's conversations in memory");
  m_inMemory = true;
  return OpenAt(":memory:");
}

bool ConversationStore::Migrated() {
  Stmt q(m_db, "SELECT value FROM meta WHERE key = 'migrated'");
  return q.Row();
}

// Copies the old histories from the preferences into the store once. All rows and the 'migrated'
// mark are written in one transaction, so a run that stops midway leaves neither and the next call
// starts afresh. stepHook is called before each conversation, each pair, the mark and the commit,
// with a number rising from 0.
bool ConversationStore::MigrateOnce(PrefsStore& prefs, const std::function<void(int)>& stepHook) {
  if (!m_db) return false;
  if (Migrated()) return true;
  // Parsed before the transaction: the old texts are read only.
  auto readPairs = [](const nlohmann::json& array) {
    LegacyPairs pairs;
    if (!array.is_array()) return pairs;
    for (const auto& entry : array) {
      if (!entry.is_object()) continue;
      auto text = [&](const char* name) {
        auto it = entry.find(name);
        if (it == entry.end() || it->is_null()) return std::string();
        // A value that is not a string is kept as its JSON text, so a number 5 becomes "5"; a
        // missing or null one becomes empty.
        return it->is_string() ? it->get<std::string>() : it->dump();
      };
      pairs.emplace_back(text("question"), text("answer"));
    }
    return pairs;
  };
  auto parse = [](const std::optional<std::string>& text) {
    if (!text || text->empty()) return nlohmann::json();
    // With exceptions off, broken JSON gives a discarded value instead of throwing. The checks
    // below then skip that history and the rest is still migrated.
    return nlohmann::json::parse(*text, nullptr, false);
  };
  std::vector<std::pair<std::string, LegacyPairs>> histories;  // subject ("" the main chat), pairs
  const nlohmann::json chat = parse(prefs.GetString("CHAT_DATA_KEY"));
  if (!chat.is_discarded()) histories.emplace_back(std::string(), readPairs(chat));
  const nlohmann::json pro = parse(prefs.GetString("PRO_DATA_KEY"));
  if (pro.is_object())
    for (const auto& [model, array] : pro.items()) histories.emplace_back(model, readPairs(array));

  Transaction tx(m_db);
  if (!tx.Open()) return false;
  int step = 0;
  // The old histories had no times: their pairs get consecutive ones ending now, in order.
  int64_t total = 0;
  for (const auto& h : histories) total += static_cast<int64_t>(h.second.size()) * 2;
  // Two times are set aside for each pair. With 3 pairs in all and NowMs() giving T, the messages
  // get T-6 to T-1, so they all sort before anything written later.
  int64_t time = NowMs() - total;
  for (const auto& [subject, pairs] : histories) {
    if (pairs.empty()) continue;
    if (stepHook) stepHook(step++);
    Conversation c{.uid = NewUid(), .kind = subject.empty() ? "chat" : "pro", .subject = subject,
                   .title = pairs.front().first, .created = time, .updated = time};
    const int64_t id = InsertConversation(c);
    if (id == 0) return false;
    for (const auto& [question, answer] : pairs) {
      if (stepHook) stepHook(step++);
      if (InsertMessage(id, {.uid = NewUid(), .role = "user", .text = question, .reason = "", .time = time++}) == 0) return false;
      // An empty answer was a question that got none.
      if (InsertMessage(id, {.uid = NewUid(), .role = "assistant", .text = answer,
                             .reason = answer.empty() ? "" : "stop", .time = time++}) == 0)
        return false;
    }
    // time already points past the last message, so time - 1 is that message's own time.
    Touch(id, time - 1);
  }
  if (stepHook) stepHook(step++);
  // The mark goes in even when there was nothing to copy, so later calls return early.
  Stmt mark(m_db, "INSERT INTO meta (key, value) VALUES ('migrated', ?1)");
  if (!mark.Bind(1, std::to_string(NowMs())).Done()) return false;
  if (stepHook) stepHook(step++);
  return tx.Commit();
}

// Rows without an id take the next of the store's counter.
int64_t ConversationStore::InsertConversation(const Conversation& c) {
  // Create and ImportArchive differ here: the first brings an id it has already returned to its
  // caller, the second lets the counter choose. A failed insert leaves a gap in the ids, as the
  // counter is not turned back.
  const int64_t id = c.id != 0 ? c.id : m_nextConversation++;
  Stmt q(m_db,
         "INSERT INTO conversations (id, uid, kind, subject, title, created, updated) VALUES (?7, ?1, ?2, ?3, ?4, ?5, ?6)");
  if (!q.Bind(1, c.uid).Bind(2, c.kind).Bind(3, c.subject).Bind(4, c.title).Bind(5, c.created).Bind(6, c.updated)
           .Bind(7, id).Done())
    return 0;
  return id;
}

// The conversation argument decides where the message goes; m.conversation is not read. Returns 0
// when the insert fails, for instance when the foreign key finds no such conversation.
int64_t ConversationStore::InsertMessage(int64_t conversation, const Message& m) {
  const int64_t id = m.id != 0 ? m.id : m_nextMessage++;
  Stmt q(m_db, "INSERT INTO messages (id, uid, conversation, role, text, reason, time) VALUES (?7, ?1, ?2, ?3, ?4, ?5, ?6)");
  if (!q.Bind(1, m.uid).Bind(2, conversation).Bind(3, m.role).Bind(4, m.text).Bind(5, m.reason).Bind(6, m.time)
           .Bind(7, id).Done())
    return 0;
  return id;
}

// max keeps the time from moving back: a conversation at 500 touched with 300 stays at 500. An id
// that matches no row is still a success.
bool ConversationStore::Touch(int64_t conversation, int64_t time) {
  Stmt q(m_db, "UPDATE conversations SET updated = max(updated, ?2) WHERE id = ?1");
  return q.Bind(1, conversation).Bind(2, time).Done();
}

// An empty kind lists everything and ignores the subject; a kind with an empty subject lists all
// subjects of that kind. The latest activity comes first, and the higher id wins a tie.
std::vector<ConversationStore::Conversation> ConversationStore::List(const std::string& kind,
                                                                     const std::string& subject) {
  std::vector<Conversation> out;
  const std::string sql = std::string("SELECT ") + kConversationColumns +
                          " FROM conversations c WHERE (?1 = '' OR c.kind = ?1) AND (?1 = '' OR ?2 = '' OR c.subject = ?2) "
                          "ORDER BY c.updated DESC, c.id DESC";
  Stmt q(m_db, sql.c_str());
  q.Bind(1, kind).Bind(2, subject);
  while (q.Row()) out.push_back(ConversationOf(q));
  return out;
}

// Looks in the database first and then replays the waiting changes over the answer in their order,
// so the last one about this id decides: made and then deleted while waiting gives nothing.
std::optional<ConversationStore::Conversation> ConversationStore::Find(int64_t id) {
  const std::string sql = std::string("SELECT ") + kConversationColumns + " FROM conversations c WHERE c.id = ?1";
  Stmt q(m_db, sql.c_str());
  std::optional<Conversation> found;
  if (q.Bind(1, id).Row()) found = ConversationOf(q);
  // A conversation made or deleted while the disk refused it is what the run made of it.
  for (const Waiting& w : m_pending) {
    if (w.created && w.created->id == id) found = w.created;
    // A deleted of 0 stands for every conversation, as DeleteAll sets it.
    if (w.deleted == 0 || w.deleted == id) found.reset();
  }
  return found;
}

std::optional<ConversationStore::Conversation> ConversationStore::FindByUid(const std::string& uid) {
  const std::string sql = std::string("SELECT ") + kConversationColumns + " FROM conversations c WHERE c.uid = ?1";
  Stmt q(m_db, sql.c_str());
  if (!q.Bind(1, uid).Row()) return std::nullopt;
  return ConversationOf(q);
}

// The subject must match exactly here: an empty one finds only conversations without a subject,
// where List would take it as any subject. Returns 0 when there is none.
int64_t ConversationStore::Latest(const std::string& kind, const std::string& subject) {
  Stmt q(m_db, "SELECT id FROM conversations WHERE kind = ?1 AND subject = ?2 ORDER BY updated DESC, id DESC LIMIT 1");
  return q.Bind(1, kind).Bind(2, subject).Row() ? q.Int(0) : 0;
}

// Runs one change in a transaction of its own. True means it is stored. False means either that it
// was refused for good or that it waits in m_pending; callers tell these apart with
// HasUnsavedWrites(). The closure may run more than once and long after the call, so it must own
// copies of its data.
bool ConversationStore::Change(Waiting change, const char* what) {
  if (!m_db) return false;
  if (!m_pending.empty()) {
    // Earlier changes still wait: this one goes after them and they are all tried now.
    m_pending.push_back(std::move(change));
    return Flush();
  }
  int rc = SQLITE_OK;
  {
    Transaction tx(m_db);
    if (tx.Open() && change.run() && tx.Commit()) return true;
    // Read while the transaction is still open, because the ROLLBACK in its destructor would
    // replace the error code.
    rc = sqlite3_extended_errcode(m_db);
  }
  if (!WriteRetry::IsPassing(rc)) {
    Report(LogLevel::Error, std::string("conversation store: ") + what + " failed: " + sqlite3_errstr(rc));
    return false;
  }
  Report(LogLevel::Error, std::string("conversation store: ") + what + " failed: " + sqlite3_errstr(rc) +
                              "; kept in memory until it can be stored");
  m_pending.push_back(std::move(change));
  m_retry.Failed(rc);
  return false;
}

// Stores the waiting changes, true when none is left waiting. A passing error undoes the whole
// attempt, and the changes that had already run stay in m_pending to run again next time; the
// queue is cleared only after COMMIT has succeeded.
bool ConversationStore::Flush() {
  if (m_pending.empty()) return true;
  if (!m_db) return false;
  auto run = [&](const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
  int rc = SQLITE_OK;
  size_t stored = 0;
  {
    // One transaction: every waiting change is made, in order, or none is.
    Transaction tx(m_db);
    bool ok = tx.Open();
    for (auto it = m_pending.begin(); ok && it != m_pending.end();) {
      // The savepoint lets one change be undone alone, without losing those made before it in the
      // same transaction.
      if (!(ok = run("SAVEPOINT change"))) break;
      if (it->run()) {
        ok = run("RELEASE change");
        ++it;
        ++stored;
        continue;
      }
      // Taken before any further statement runs, as each one sets the code anew.
      const int failed = sqlite3_extended_errcode(m_db);
      if (WriteRetry::IsPassing(failed)) {
        ok = false;
        break;
      }
      // A change that can never be made (its conversation deleted meanwhile) waits for nothing.
      Report(LogLevel::Error, std::string("conversation store: a waiting change failed: ") + sqlite3_errstr(failed) +
                                  "; dropped");
      // ROLLBACK TO undoes the change but leaves the savepoint open, so it has to be released as
      // well before the next one of the same name.
      ok = run("ROLLBACK TO change") && run("RELEASE change");
      it = m_pending.erase(it);
    }
    if (ok) ok = tx.Commit();
    if (!ok) rc = sqlite3_extended_errcode(m_db);
  }
  if (rc != SQLITE_OK) {
    m_retry.Failed(rc);
    return false;
  }
  Report(LogLevel::Info, "conversation store: " + std::to_string(stored) + " waiting changes stored");
  m_pending.clear();
  m_retry.Stored();
  return true;
}

bool ConversationStore::RetryNow() { return Flush(); }

// For regular calls: m_retry gets the caller's time and the Flush to run when a new attempt is
// due. True at once when nothing waits.
bool ConversationStore::RetryWhenDue(double now) {
  if (m_pending.empty()) return true;
  return m_retry.WhenDue(now, [this] { return Flush(); });
}

// The id and uid are fixed before the write, so the caller can use the id even while the row waits
// for the disk. The copy of c in the change is what Find answers with until then. Returns 0 only
// when the conversation is neither stored nor waiting.
int64_t ConversationStore::Create(const std::string& kind, const std::string& subject, const std::string& title) {
  if (!m_db) return 0;
  const int64_t now = NowMs();
  Conversation c{.id = m_nextConversation++, .uid = NewUid(), .kind = kind, .subject = subject, .title = title,
                 .created = now, .updated = now};
  Waiting change{[this, c] { return InsertConversation(c) != 0; }, c};
  return Change(std::move(change), "making a conversation") || HasUnsavedWrites() ? c.id : 0;
}

// True only when the new title is stored now and the row existed. An UPDATE that matches no row
// succeeds in SQLite, hence the separate look at m_changed. A rename that waits also answers
// false.
bool ConversationStore::Rename(int64_t id, const std::string& title) {
  return Change({[this, id, title] {
                   Stmt q(m_db, "UPDATE conversations SET title = ?2 WHERE id = ?1");
                   const bool done = q.Bind(1, id).Bind(2, title).Done();
                   m_changed = sqlite3_changes(m_db);
                   return done;
                 }},
                "renaming a conversation") &&
         m_changed == 1;
}

bool ConversationStore::Delete(int64_t id) {
  ++m_generation;
  Waiting change{[this, id] {
    Stmt q(m_db, "DELETE FROM conversations WHERE id = ?1");
    const bool done = q.Bind(1, id).Done();
    // Counts the conversation row alone: messages removed by the cascade are not part of
    // sqlite3_changes, so deleting a conversation with ten messages still gives 1.
    m_changed = sqlite3_changes(m_db);
    return done;
  }};
  change.deleted = id;
  return Change(std::move(change), "deleting a conversation") && m_changed == 1;
}

// Empties both tables in one change but leaves meta as it is. The 'migrated' mark therefore
// survives, and the old histories are not copied in again at the next MigrateOnce.
void ConversationStore::DeleteAll() {
  ++m_generation;
  Waiting change{[this] {
    Stmt messages(m_db, "DELETE FROM messages");
    Stmt conversations(m_db, "DELETE FROM conversations");
    return messages.Done() && conversations.Done();
  }};
  change.deleted = 0;
  Change(std::move(change), "deleting every conversation");
}

// Adds the message, moves the conversation's activity time and, for a user's message, fills in a
// missing title, all in one transaction. With an empty title the question "Hello" becomes the
// title; the next question finds it set and leaves it. Returns the message's id, or 0 when it is
// neither stored nor waiting.
int64_t ConversationStore::Append(int64_t conversation, const std::string& role, const std::string& text,
                                  const std::string& reason) {
  if (!m_db) return 0;
  const int64_t now = NowMs();
  Message m{.id = m_nextMessage++, .uid = NewUid(), .conversation = conversation, .role = role, .text = text,
            .reason = reason, .time = now};
  Waiting change{[this, m] {
    if (InsertMessage(m.conversation, m) == 0 || !Touch(m.conversation, m.time)) return false;
    if (m.role != "user") return true;
    Stmt title(m_db, "UPDATE conversations SET title = ?2 WHERE id = ?1 AND title = ''");
    return title.Bind(1, m.conversation).Bind(2, m.text).Done();
  }};
  // Kept for later, the id is the row's once it is stored.
  return Change(std::move(change), "adding a message") || HasUnsavedWrites() ? m.id : 0;
}

// Replaces text and reason but leaves the message's time and the conversation's activity time
// alone, so an edit does not move the conversation up in List. The messages_changed trigger brings
// the search index along.
bool ConversationStore::Update(int64_t message, const std::string& text, const std::string& reason) {
  return Change({[this, message, text, reason] {
                   Stmt q(m_db, "UPDATE messages SET text = ?2, reason = ?3 WHERE id = ?1");
                   const bool done = q.Bind(1, message).Bind(2, text).Bind(3, reason).Done();
                   m_changed = sqlite3_changes(m_db);
                   return done;
                 }},
                "changing a message") &&
         m_changed == 1;
}

// Answers from the database alone, so a message that still waits to be stored is not found.
std::optional<ConversationStore::Message> ConversationStore::FindMessage(int64_t message) {
  const std::string sql = std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id = ?1";
  Stmt q(m_db, sql.c_str());
  if (!q.Bind(1, message).Row()) return std::nullopt;
  return MessageOf(q);
}

// Up to count messages older than before, or the newest ones when before is 0, returned oldest
// first. With ids 1 to 5, count 2 and before 4, the query reads 3 and 2 and the result is 2, 3.
std::vector<ConversationStore::Message> ConversationStore::Page(int64_t conversation, int count, int64_t before) {
  std::vector<Message> out;
  const std::string sql = std::string("SELECT ") + kMessageColumns +
                          " FROM messages WHERE conversation = ?1 AND (?2 = 0 OR id < ?2) ORDER BY id DESC LIMIT ?3";
  Stmt q(m_db, sql.c_str());
  q.Bind(1, conversation).Bind(2, before).Bind(3, count);
  while (q.Row()) out.push_back(MessageOf(q));
  // The query must run downwards for LIMIT to keep the newest rows; reading order is restored
  // here.
  return {out.rbegin(), out.rend()};
}

std::vector<ConversationStore::Message> ConversationStore::Around(int64_t conversation, int64_t at, int count) {
  // before is exclusive, so at + 1 includes the message itself. With ids 1 to 6, at 4 and count 2
  // this gives 3 and 4, and the query below adds 5 and 6: up to count messages on each side, at
  // counted with the earlier ones.
  std::vector<Message> out = Page(conversation, count, at + 1);
  const std::string sql = std::string("SELECT ") + kMessageColumns +
                          " FROM messages WHERE conversation = ?1 AND id > ?2 ORDER BY id LIMIT ?3";
  Stmt q(m_db, sql.c_str());
  q.Bind(1, conversation).Bind(2, at).Bind(3, count);
  while (q.Row()) out.push_back(MessageOf(q));
  return out;
}

std::vector<ConversationStore::Message> ConversationStore::All(int64_t conversation) {
  std::vector<Message> out;
  const std::string sql = std::string("SELECT ") + kMessageColumns + " FROM messages WHERE conversation = ?1 ORDER BY id";
  Stmt q(m_db, sql.c_str());
  q.Bind(1, conversation);
  while (q.Row()) out.push_back(MessageOf(q));
  return out;
}

std::vector<ConversationStore::Pair> ConversationStore::Pairs(int64_t conversation, int count, int64_t before) {
  return PairsBetween(conversation, 0, before, count);
}

// Up to count questions with ids from from up to but not including before (0 for no upper end),
// each with its answer, oldest first. For user 1, assistant 2, user 3, user 4, assistant 5 the
// pairs are 1 with 2, 3 alone and 4 with 5. LIMIT counts questions, so a pair is never cut in
// half.
std::vector<ConversationStore::Pair> ConversationStore::PairsBetween(int64_t conversation, int64_t from, int64_t before,
                                                                     int count) {
  // A question's answer is the message right after it, when that is an answer.
  Stmt q(m_db,
         "SELECT q.id, q.uid, q.conversation, q.role, q.text, q.reason, q.time, "
         "a.id, a.uid, a.conversation, a.role, a.text, a.reason, a.time FROM messages q "
         "LEFT JOIN messages a ON a.id = (SELECT min(n.id) FROM messages n WHERE n.conversation = q.conversation "
         "AND n.id > q.id) AND a.role = 'assistant' "
         "WHERE q.conversation = ?1 AND q.role = 'user' AND (?2 = 0 OR q.id < ?2) AND q.id >= ?4 "
         "ORDER BY q.id DESC LIMIT ?3");
  q.Bind(1, conversation).Bind(2, before).Bind(3, count).Bind(4, from);
  std::vector<Pair> out;
  while (q.Row()) {
    Pair pair{MessageOf(q), std::nullopt};
    // The LEFT JOIN leaves NULL where a question has no answer, and NULL reads as 0, which is no
    // message's id.
    if (q.Int(7) != 0)
      pair.answer = Message{q.Int(7), q.Text(8), q.Int(9), q.Text(10), q.Text(11), q.Text(12), q.Int(13)};
    out.push_back(std::move(pair));
  }
  return {out.rbegin(), out.rend()};
}

// All pairs from the one holding message at to the end. If at is an answer, the search for the
// last question at or before it brings its question in too.
std::vector<ConversationStore::Pair> ConversationStore::PairsFrom(int64_t conversation, int64_t at) {
  Stmt q(m_db, "SELECT max(id) FROM messages WHERE conversation = ?1 AND role = 'user' AND id <= ?2");
  // max over no rows still gives a row, with NULL that reads as 0; first is then 0 and the pairs
  // start at the beginning.
  const int64_t first = q.Bind(1, conversation).Bind(2, at).Row() ? q.Int(0) : 0;
  return PairsBetween(conversation, first, 0, 1 << 30);
}

// How many questions come before the given id, or all of them for 0: the same bounds as Pairs, so
// it tells how many pairs are still to be paged in.
int ConversationStore::PairsBefore(int64_t conversation, int64_t before) {
  Stmt q(m_db, "SELECT count(*) FROM messages WHERE conversation = ?1 AND role = 'user' AND (?2 = 0 OR id < ?2)");
  return q.Bind(1, conversation).Bind(2, before).Row() ? static_cast<int>(q.Int(0)) : 0;
}

int ConversationStore::MessageCount(int64_t conversation) {
  Stmt q(m_db, "SELECT count(*) FROM messages WHERE conversation = ?1");
  return q.Bind(1, conversation).Row() ? static_cast<int>(q.Int(0)) : 0;
}

// Finds messages that contain all the words. The index serves when every word is long enough for
// it; a single shorter word sends the whole search to the LIKE scan. Indexed hits come best match
// first, scanned ones newest first, and both carry the match between kMarkOpen and kMarkClose.
std::vector<ConversationStore::Hit> ConversationStore::Search(const std::string& words, int limit) {
  std::vector<Hit> out;
  const std::vector<std::string> list = Words(words);
  if (list.empty() || !m_db) return out;
  bool indexed = true;
  for (const auto& w : list) indexed = indexed && Characters(w) >= kTrigram;
  if (indexed) {
    // Each word a phrase of its own: quotes inside are doubled, so no word is an operator.
    std::string match;
    for (const auto& w : list) {
      std::string quoted = "\"";
      // The word a"b becomes "a""b". Phrases set side by side with a blank must all match in FTS5.
      for (char c : w) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      match += (match.empty() ? "" : " ") + quoted + "\"";
    }
    // snippet cuts the piece of text around the match: column 0, at most 12 tokens, with "…" where
    // text was left out. The tokens here are overlapping runs of three characters, not words.
    const std::string sql = std::string("SELECT m.conversation, m.id, m.time, c.title, snippet(messages_text, 0, '") +
                            kMarkOpen + "', '" + kMarkClose +
                            "', '…', 12) FROM messages_text JOIN messages m ON m.id = messages_text.rowid "
                            "JOIN conversations c ON c.id = m.conversation WHERE messages_text MATCH ?1 "
                            "ORDER BY rank, m.id DESC LIMIT ?2";
    Stmt q(m_db, sql.c_str());
    q.Bind(1, match).Bind(2, limit);
    while (q.Row()) out.push_back({q.Int(0), q.Int(1), q.Int(2), q.Text(3), q.Text(4)});
    return out;
  }
  // A LIKE scan over the same rows: every word somewhere in the text.
  std::string sql =
      "SELECT m.conversation, m.id, m.time, c.title, m.text FROM messages m JOIN conversations c ON c.id = m.conversation "
      "WHERE 1";
  // Parameter 1 is the limit, so word i is bound at i + 2. Only the numbers enter the SQL; the
  // words themselves are always bound.
  for (size_t i = 0; i < list.size(); ++i) sql += " AND m.text LIKE ?" + std::to_string(i + 2) + " ESCAPE '\\'";
  sql += " ORDER BY m.time DESC, m.id DESC LIMIT ?1";
  Stmt q(m_db, sql.c_str());
  q.Bind(1, limit);
  for (size_t i = 0; i < list.size(); ++i) {
    std::string pattern = "%";
    for (char c : list[i]) {
      if (c == '%' || c == '_' || c == '\\') pattern += '\\';
      pattern += c;
    }
    q.Bind(static_cast<int>(i + 2), pattern + "%");
  }
  while (q.Row()) {
    const std::string text = q.Text(4);
    // Only the first word is marked, at its first place in the text; the others merely had to
    // occur. If it is not found, the whole text is returned unmarked.
    const size_t at = FindFolded(text, list.front());
    std::string around = text;
    if (at != std::string::npos) {
      const size_t end = at + list.front().size();
      // Keeps up to kContext characters on each side. A match 20 characters into the text drops
      // the first 4 and gets "…" in front; one 10 characters in keeps its whole beginning and gets
      // none.
      const size_t from = StepCharacters(text, at, kContext, true);
      const size_t to = StepCharacters(text, end, kContext, false);
      around = (from > 0 ? "…" : "") + text.substr(from, at - from) + kMarkOpen + text.substr(at, end - at) +
               kMarkClose + text.substr(end, to - end) + (to < text.size() ? "…" : "");
    }
    out.push_back({q.Int(0), q.Int(1), q.Int(2), q.Text(3), around});
  }
  return out;
}

// Writes uids as the ids and leaves the row ids out, as those mean something in this database
// only; ImportArchive recognizes rows by the uids. It reads the stored rows, so changes still
// waiting are not in the archive.
std::string ConversationStore::ExportArchive() {
  nlohmann::ordered_json archive = nlohmann::ordered_json::object();
  archive["format"] = "zarn-assistant-conversations";
  archive["version"] = kArchiveVersion;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Conversation& c : List()) {
    nlohmann::ordered_json one = {{"id", c.uid},           {"kind", c.kind},       {"subject", c.subject},
                                  {"title", c.title},      {"created", c.created}, {"updated", c.updated}};
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    for (const Message& m : All(c.id))
      messages.push_back({{"id", m.uid}, {"role", m.role}, {"text", m.text}, {"reason", m.reason}, {"time", m.time}});
    one["messages"] = std::move(messages);
    list.push_back(std::move(one));
  }
  archive["conversations"] = std::move(list);
  // Bytes that are not valid UTF-8 are replaced, where dump would otherwise throw and no archive
  // would come out.
  return archive.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Merges an archive into the store: unknown conversations are made, known ones keep their title
// and kind, and only messages with an unknown uid are added. Merging the same archive again
// therefore adds 0. Returns the number of messages added, or nothing with *error set.
std::optional<int> ConversationStore::ImportArchive(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<int> {
    if (error) *error = why;
    return std::nullopt;
  };
  const nlohmann::json archive = nlohmann::json::parse(text, nullptr, false);
  if (archive.is_discarded() || !archive.is_object()) return fail("not a JSON archive");
  if (archive.value("format", "") != "zarn-assistant-conversations") return fail("not a conversation archive");
  if (!archive.contains("version") || !archive["version"].is_number_integer()) return fail("the archive has no version");
  if (archive["version"].get<int>() > kArchiveVersion)
    return fail("archive version " + std::to_string(archive["version"].get<int>()) + " is newer than this app reads (" +
                std::to_string(kArchiveVersion) + ")");
  if (!archive.contains("conversations") || !archive["conversations"].is_array())
    return fail("the archive has no conversations");
  // str and num read a missing field or one of another type as empty or 0, so the checks below
  // only need to look for empty values.
  auto str = [](const nlohmann::json& o, const char* name) {
    auto it = o.find(name);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto num = [](const nlohmann::json& o, const char* name) {
    auto it = o.find(name);
    return it != o.end() && it->is_number_integer() ? it->get<int64_t>() : int64_t{0};
  };
  // Checked whole before anything is written: a change that waits for the disk cannot fail later for its text.
  int unknown = 0;
  for (const auto& c : archive["conversations"]) {
    if (!c.is_object() || str(c, "id").empty()) return fail("a conversation without an id");
    const std::string kind = str(c, "kind");
    if (kind != "chat" && kind != "pro" && kind != "content") return fail("a conversation of unknown kind \"" + kind + "\"");
    if (!c.contains("messages") || !c["messages"].is_array()) continue;
    for (const auto& m : c["messages"]) {
      if (!m.is_object() || str(m, "id").empty()) return fail("a message without an id");
      const std::string role = str(m, "role");
      if (role != "user" && role != "assistant") return fail("a message of unknown role \"" + role + "\"");
      Stmt known(m_db, "SELECT 1 FROM messages WHERE uid = ?1");
      if (!known.Bind(1, str(m, "id")).Row()) ++unknown;
    }
  }
  if (!m_db) return fail("the store cannot be written");
  // Shared, so that copying the closure does not copy the parsed archive, and the archive lives on
  // if the change has to wait.
  auto merged = std::make_shared<const nlohmann::json>(archive);
  const bool stored = Change({[this, merged, str, num] {
                               // Set back here because a waiting change may run again; a count
                               // left by an earlier attempt would otherwise be added to.
                               m_changed = 0;
                               for (const auto& c : (*merged)["conversations"]) {
                                 int64_t id = 0;
                                 // Runs inside the transaction and sees the rows it has inserted,
                                 // so a uid that occurs twice in the archive is one conversation
                                 // here.
                                 if (auto here = FindByUid(str(c, "id"))) {
                                   id = here->id;
                                 } else {
                                   id = InsertConversation({.uid = str(c, "id"), .kind = str(c, "kind"),
                                                            .subject = str(c, "subject"), .title = str(c, "title"),
                                                            .created = num(c, "created"), .updated = num(c, "updated")});
                                   if (id == 0) return false;
                                 }
                                 if (!c.contains("messages") || !c["messages"].is_array()) continue;
                                 for (const auto& m : c["messages"]) {
                                   Stmt known(m_db, "SELECT 1 FROM messages WHERE uid = ?1");
                                   if (known.Bind(1, str(m, "id")).Row()) continue;
                                   // No id is given, so the counter numbers the messages in
                                   // archive order. Messages added to a conversation that exists
                                   // already come after its present ones, as the pages are ordered
                                   // by id.
                                   if (InsertMessage(id, {.uid = str(m, "id"), .role = str(m, "role"),
                                                          .text = str(m, "text"), .reason = str(m, "reason"),
                                                          .time = num(m, "time")}) == 0)
                                     return false;
                                   ++m_changed;
                                 }
                                 // For a known conversation this takes the archive's activity time
                                 // only if it is later than its own.
                                 if (!Touch(id, num(c, "updated"))) return false;
                               }
                               return true;
                             }},
                            "merging an archive");
  // Waiting for the disk, the archive is merged later: what it adds is what it holds that is not here.
  const int added = stored ? m_changed : unknown;
  if (!stored && !HasUnsavedWrites()) return fail("the store cannot be written");
  // The generation moves only when messages were added, or will be once the disk allows it; a
  // repeated import leaves it alone.
  if (added > 0) ++m_generation;
  return added;
}

// 32 hexadecimal digits from two 64-bit random numbers, lowest digit first: a number ending in 1f
// begins with "f1". The generator is seeded once per run.
std::string ConversationStore::NewUid() {
  static std::mt19937_64 random{std::random_device{}()};
  static const char* digits = "0123456789abcdef";
  std::string uid;
  for (int part = 0; part < 2; ++part) {
    uint64_t v = random();
    for (int i = 0; i < 16; ++i, v >>= 4) uid += digits[v & 15];
  }
  return uid;
}

int64_t ConversationStore::NowMs() {
  using namespace std::chrono;
  // Strictly rising within a run: what happened later sorts later even within a millisecond.
  static int64_t last = 0;
  // If last is 1000 and the clock still reads 1000, or has been set back, the result is 1001.
  last = std::max(last + 1, static_cast<int64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()));
  return last;
}

// UTC in whole seconds, the milliseconds dropped: 1500 gives "1970-01-01T00:00:01Z".
std::string ConversationStore::IsoTime(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace platform
