#pragma once
// Every conversation the user had, kept whole: one SQLite file beside the preferences
// (WAL journal, one transaction per change), a row per message, a full-text index with the
// trigram tokenizer (Chinese has no spaces to split words at). Readers take pages of the
// newest messages, so a long history costs nothing until it is scrolled to.
//
// Conversations and messages carry stable ids (random, not row numbers), so an archive
// made on one machine merges into another without doubling anything.
//
// A change the disk refuses (full, read-only, I/O errors) waits in memory and is made
// again, in order and in one transaction, by the next change and by RetryWhenDue, as the
// preferences do. Row ids come from counters read at open, not from SQLite, so an id handed
// out while its row waits is the row's id once stored. Reads meanwhile see only what is
// stored (a waiting conversation is found by Find); the chat screens hold the pairs they
// show in memory, so nothing the user sees goes missing.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/WriteRetry.h"

struct sqlite3;

namespace platform {

class PrefsStore;

class ConversationStore {
 public:
  static constexpr const char* kFileName = "conversations.sqlite3";
  static constexpr int kArchiveVersion = 1;
  // Queries whose every word is at least this many characters use the index; shorter
  // ones scan the same rows with LIKE (a trigram index cannot hold a two-character word).
  static constexpr int kTrigram = 3;
  // Marks around a match in a search hit's text.
  static constexpr const char* kMarkOpen = "\x02";
  static constexpr const char* kMarkClose = "\x03";

  struct Conversation {
    int64_t id = 0;
    std::string uid;
    std::string kind;     // "chat", "pro" (an expert), "content" (a creation template)
    std::string subject;  // the expert's model key or the template's id; empty for the main chat
    std::string title;
    int64_t created = 0, updated = 0;  // milliseconds since the epoch
    int pairs = 0;                     // questions asked in it
  };
  struct Message {
    int64_t id = 0;
    std::string uid;
    int64_t conversation = 0;
    std::string role;    // "user" or "assistant"
    std::string text;
    std::string reason;  // an answer's end: "stop", "length", "stopped" (by the user), "" while open
    int64_t time = 0;
  };
  struct Hit {
    int64_t conversation = 0;
    int64_t message = 0;
    int64_t time = 0;
    std::string title;
    std::string text;  // the text around the match, the match between kMarkOpen and kMarkClose
  };
  // A question and the answer that followed it, if one did.
  struct Pair {
    Message question;
    std::optional<Message> answer;
  };
  // A history as the preferences held it before this store: question/answer pairs.
  using LegacyPairs = std::vector<std::pair<std::string, std::string>>;

  ConversationStore() = default;
  ~ConversationStore();
  ConversationStore(const ConversationStore&) = delete;
  ConversationStore& operator=(const ConversationStore&) = delete;

  // The store of the persistent data directory (reopened when that directory changes).
  static ConversationStore& Default();

  // A file that cannot be opened leaves this run's conversations in memory (logged).
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_db != nullptr; }
  const std::string& Path() const { return m_path; }
  bool InMemory() const { return m_inMemory; }
  // Changes whenever what a reader holds may be gone: reopened, a conversation deleted or
  // everything emptied, an archive merged in. Appends and edits through this store do not.
  uint64_t Generation() const { return m_generation; }

  // Changes that failed and wait in memory for the disk.
  bool HasUnsavedWrites() const { return !m_pending.empty(); }
  int UnsavedCount() const { return static_cast<int>(m_pending.size()); }
  // Why the last change failed, for the user; empty while everything is stored.
  const std::string& WriteTrouble() const { return m_retry.Trouble(); }
  // Called once when changes start failing, and with an empty cause once they are stored.
  void SetWriteTroubleListener(std::function<void(const std::string& cause)> listener) {
    m_retry.SetListener(std::move(listener));
  }
  // Makes the waiting changes when the back-off (1 s doubling to 60 s) has passed at `now`.
  bool RetryWhenDue(double now);
  bool RetryNow();

  // The histories of the preferences ("CHAT_DATA_KEY", "PRO_DATA_KEY") copied in, once,
  // in one transaction: a crash part way leaves the store as it was, and the next start
  // copies again. The preference texts are left as they are. The hook is called before
  // each row (tests end the process there).
  bool MigrateOnce(PrefsStore& prefs, const std::function<void(int step)>& stepHook = {});
  bool Migrated();

  // Conversations, newest activity first; kind empty for all of them.
  std::vector<Conversation> List(const std::string& kind = {}, const std::string& subject = {});
  std::optional<Conversation> Find(int64_t id);
  std::optional<Conversation> FindByUid(const std::string& uid);
  // The newest conversation of that kind and subject; 0 when there is none.
  int64_t Latest(const std::string& kind, const std::string& subject);
  int64_t Create(const std::string& kind, const std::string& subject, const std::string& title = {});
  bool Rename(int64_t id, const std::string& title);
  bool Delete(int64_t id);
  void DeleteAll();

  // Appends a message; the conversation's title becomes its first question.
  int64_t Append(int64_t conversation, const std::string& role, const std::string& text,
                 const std::string& reason = {});
  bool Update(int64_t message, const std::string& text, const std::string& reason);
  std::optional<Message> FindMessage(int64_t message);

  // Up to `count` messages older than message `before` (0: the newest), oldest first.
  std::vector<Message> Page(int64_t conversation, int count, int64_t before = 0);
  // The page of `count` messages that ends with message `at` and what follows it up to `count` more.
  std::vector<Message> Around(int64_t conversation, int64_t at, int count);
  std::vector<Message> All(int64_t conversation);
  // Up to `count` pairs whose question is older than message `before` (0: the newest), oldest first.
  std::vector<Pair> Pairs(int64_t conversation, int count, int64_t before = 0);
  // Every pair from the one holding message `at` (a question or its answer) to the newest.
  std::vector<Pair> PairsFrom(int64_t conversation, int64_t at);
  // How many questions are older than message `before`.
  int PairsBefore(int64_t conversation, int64_t before);
  int MessageCount(int64_t conversation);

  // Hits over every conversation, best first (the index's rank; a LIKE scan: newest first).
  std::vector<Hit> Search(const std::string& words, int limit = 50);

  // Every conversation as one JSON text with a format version.
  std::string ExportArchive();
  // Merges an archive by message id: what is here already is left alone. Returns the number
  // of messages added, or nullopt (with *error) for a text that is not such an archive.
  std::optional<int> ImportArchive(const std::string& text, std::string* error);

  static std::string NewUid();
  static int64_t NowMs();
  // "2027-01-03T07:09:47Z" for milliseconds since the epoch.
  static std::string IsoTime(int64_t ms);

 private:
  // One change: its statements, run inside the transaction Change opens; false when one failed.
  using Mutation = std::function<bool()>;
  struct Waiting {
    Mutation run;
    std::optional<Conversation> created;  // the conversation a waiting Create makes
    int64_t deleted = -1;                 // the conversation a waiting Delete removes; 0: all
  };
  bool Change(Waiting change, const char* what);
  bool Flush();
  bool OpenAt(const std::string& path);
  void ReadCounters();
  bool Exec(const char* sql);
  bool Touch(int64_t conversation, int64_t time);
  int64_t InsertConversation(const Conversation& c);
  int64_t InsertMessage(int64_t conversation, const Message& m);
  std::vector<Pair> PairsBetween(int64_t conversation, int64_t from, int64_t before, int count);

  sqlite3* m_db = nullptr;
  std::string m_path;
  bool m_inMemory = false;
  uint64_t m_generation = 0;
  int64_t m_nextConversation = 1, m_nextMessage = 1;
  int m_changed = 0;  // rows the last mutation changed
  std::deque<Waiting> m_pending;
  WriteRetry m_retry;
};

}  // namespace platform
