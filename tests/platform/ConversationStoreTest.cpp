/*
 * Runs the conversation store against real database files in a temporary directory that each test
 * gets fresh, and checks what it returns, what the next open reads and, for a full disk, what the
 * file itself holds. The migration test kills a forked child at one step after another and reopens
 * the same file in the parent. The full-disk tests switch a static flag on and off around calls on
 * an open store, so the order of changes and flag switches is what they test. Helpers turn
 * messages and whole stores into lines of text, so that one comparison covers many fields.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/ConversationStore.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/PrefsStore.h"
#include "tests/platform/FullDisk.h"

using namespace platform;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace fs = std::filesystem;

namespace {

class ConversationStoreTest : public ::testing::Test {
 protected:
  // Process id and test name keep test processes running side by side out of each other's
  // directory. The directory is still removed first, since an earlier run with the same id may
  // have left one behind. The sink drops log lines, so expected failures don't fill the output.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("conversations-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / ConversationStore::kFileName).string();
    SetLogSink([](LogLevel, std::string_view) {});
  }
  void TearDown() override {
    SetLogSink(nullptr);
    fs::remove_all(dir);
  }
  // Each message of a conversation as "role:text", oldest first.
  static std::vector<std::string> Texts(const std::vector<ConversationStore::Message>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.role + ":" + m.text);
    return out;
  }
  // What a store holds, as text, for comparing two stores (ids and times left out).
  static std::vector<std::string> Contents(ConversationStore& s) {
    // Message lines start with two spaces and conversation lines with the kind, as in "  user:练腿:"
    // and "pro/健身教练/练腿/1".
    std::vector<std::string> out;
    for (const auto& c : s.List()) {
      out.push_back(c.kind + "/" + c.subject + "/" + c.title + "/" + std::to_string(c.pairs));
      for (const auto& m : s.All(c.id)) out.push_back("  " + m.role + ":" + m.text + ":" + m.reason);
    }
    // Sorting makes the result independent of the order of List, which follows activity and may
    // differ between two stores. Because a space sorts before letters, the message lines come
    // first. Which conversation a message belongs to is not kept.
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir;
  std::string path;
};

// Old-format history with both ends included: PairsJson(1, 12) holds twelve pairs, 问题1 to 问题12.
// The same arguments give the same text, which lets the migration test compare the old value at
// its end.
std::string PairsJson(int from, int to) {
  nlohmann::json array = nlohmann::json::array();
  for (int i = from; i <= to; ++i) array.push_back({{"question", "问题" + std::to_string(i)}, {"answer", "回答" + std::to_string(i)}});
  return array.dump();
}

TEST_F(ConversationStoreTest, MigrationKilledAtEveryStepLosesNothingAndRunsOnce) {
  const std::string prefsPath = (dir / PrefsStore::kFileName).string();
  {
    // The inner scope destroys this PrefsStore before the first fork, so no child inherits it
    // open. Each child opens the file on its own.
    PrefsStore prefs;
    ASSERT_TRUE(prefs.Open(prefsPath));
    // More than the old ten: a hand-made or older history is copied whole.
    prefs.SetString("CHAT_DATA_KEY", PairsJson(1, 12));
    prefs.SetString("PRO_DATA_KEY",
                    R"({"健身教练":[{"question":"怎么练腿","answer":"深蹲"}],"心理咨询师":[{"question":"睡不着","answer":""}]})");
  }
  int killedRuns = 0;
  // There is no upper bound because the number of steps isn't known here. Once killAt is past the
  // last step, the hook never fires, the child finishes with 0 and the loop breaks.
  for (int killAt = 0;; ++killAt) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PrefsStore prefs;
      ConversationStore store;
      // Exit codes tell the parent what happened: 3 a file did not open, 7 killed at the chosen
      // step, 4 the migration reported failure, 0 done. _exit runs no destructors, so the store
      // gets no chance to commit or roll back on the way out, as in a real kill.
      if (!prefs.Open(prefsPath) || !store.Open(path)) _exit(3);
      const bool done = store.MigrateOnce(prefs, [killAt](int step) {
        if (step == killAt) _exit(7);  // the process dies here, mid-transaction
      });
      _exit(done ? 0 : 4);
    }
    int status = 0;
    // The child must be gone before the parent opens the same file below.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) break;
    ASSERT_EQ(WEXITSTATUS(status), 7) << "killed at step " << killAt;
    ++killedRuns;
    // Opening the file again is what the next start of the app would do. It must find neither the
    // mark of a finished migration nor a single conversation. This store is scoped to the
    // iteration, so it is closed before the next fork.
    ConversationStore after;
    ASSERT_TRUE(after.Open(path));
    EXPECT_FALSE(after.Migrated()) << "killed at step " << killAt;
    EXPECT_TRUE(after.List().empty()) << "nothing half copied after a kill at step " << killAt;
  }
  // The old texts hold 12 + 1 + 1 = 14 pairs in three conversations. A migration that stepped once
  // per conversation would be killed three times and fail here.
  EXPECT_GT(killedRuns, 15) << "every pair is a step";

  PrefsStore prefs;
  ASSERT_TRUE(prefs.Open(prefsPath));
  ConversationStore store;
  ASSERT_TRUE(store.Open(path));
  // The last child, which no kill reached, did the migration. The parent only reads its result.
  ASSERT_TRUE(store.Migrated());
  ASSERT_TRUE(store.MigrateOnce(prefs)) << "a second start copies nothing again";
  ASSERT_EQ(store.List("chat").size(), 1u);
  const auto chat = store.List("chat").front();
  EXPECT_EQ(chat.pairs, 12);
  EXPECT_EQ(chat.title, "问题1");
  const auto messages = store.All(chat.id);
  // Twelve pairs of a question and an answer make 24 messages.
  ASSERT_EQ(messages.size(), 24u);
  EXPECT_EQ(messages.front().text, "问题1");
  EXPECT_EQ(messages.back().text, "回答12");
  EXPECT_EQ(messages.back().reason, "stop");
  ASSERT_EQ(store.List("pro", "心理咨询师").size(), 1u);
  EXPECT_THAT(Texts(store.All(store.List("pro", "心理咨询师")[0].id)), ElementsAre("user:睡不着", "assistant:"));
  // An empty old answer still becomes an assistant message, but without a reason, while the
  // answers with text get "stop".
  EXPECT_EQ(store.All(store.List("pro", "心理咨询师")[0].id)[1].reason, "") << "an answer never received";
  // One chat and two experts. A second copy by the repeated MigrateOnce would show up in this
  // count.
  EXPECT_EQ(store.List().size(), 3u);
  EXPECT_EQ(prefs.GetString("CHAT_DATA_KEY"), PairsJson(1, 12)) << "the old texts stay for an older build";
}

TEST_F(ConversationStoreTest, UnreadableOldHistoryMigratesWhatCanBeRead) {
  PrefsStore prefs;
  ASSERT_TRUE(prefs.Open((dir / PrefsStore::kFileName).string()));
  // One text is cut off in the middle of a string, the other is valid JSON of the wrong shape.
  // Both count as nothing to copy rather than as a failure, and the migration is still marked as
  // done.
  prefs.SetString("CHAT_DATA_KEY", "[{\"question\":\"半");
  prefs.SetString("PRO_DATA_KEY", PairsJson(1, 1));  // an array where an object belongs
  ConversationStore store;
  ASSERT_TRUE(store.Open(path));
  ASSERT_TRUE(store.MigrateOnce(prefs));
  EXPECT_TRUE(store.List().empty());
  EXPECT_TRUE(store.Migrated());
}

TEST_F(ConversationStoreTest, PagesWalkBackFromTheNewestWithoutGapsOrRepeats) {
  ConversationStore store;
  ASSERT_TRUE(store.Open(path));
  const int64_t id = store.Create("chat", "");
  for (int i = 1; i <= 25; ++i) {
    store.Append(id, "user", "问" + std::to_string(i));
    store.Append(id, "assistant", "答" + std::to_string(i), "stop");
  }
  std::vector<std::string> seen;
  // 0 asks for the newest page. After that it is the id of the oldest message seen so far, and a
  // page holds messages before that id.
  int64_t before = 0;
  int pages = 0;
  for (;;) {
    auto page = store.Page(id, 20, before);
    if (page.empty()) break;
    ++pages;
    auto texts = Texts(page);
    // Pages come newest first but each one reads oldest first, so putting a whole page in front
    // keeps the conversation in order.
    seen.insert(seen.begin(), texts.begin(), texts.end());
    before = page.front().id;
  }
  // 50 messages in pages of 20 come as 20, 20 and 10. The fourth call returns nothing and ends the
  // loop.
  EXPECT_EQ(pages, 3);
  ASSERT_EQ(seen.size(), 50u);
  EXPECT_EQ(seen.front(), "user:问1");
  EXPECT_EQ(seen.back(), "assistant:答25");
  EXPECT_THAT(Texts(store.Page(id, 2)), ElementsAre("user:问25", "assistant:答25"));
  EXPECT_EQ(store.Find(id)->pairs, 25);
  // By pairs: a question without an answer (none came) is a pair of its own.
  store.Append(id, "user", "问26");
  // The two newest pairs are now the answered 问25 and the open 问26. The answer is tested before
  // use because it may be absent.
  const auto pairs = store.Pairs(id, 2);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].question.text, "问25");
  EXPECT_EQ(pairs[0].answer->text, "答25");
  EXPECT_EQ(pairs[1].question.text, "问26");
  EXPECT_FALSE(pairs[1].answer);
  EXPECT_EQ(store.PairsBefore(id, pairs[0].question.id), 24);
  // The limit of 30 is more than there is: before 问25 lie exactly the 24 pairs that PairsBefore
  // counted. The pair of the given question is left out.
  const auto older = store.Pairs(id, 30, pairs[0].question.id);
  ASSERT_EQ(older.size(), 24u);
  EXPECT_EQ(older.front().question.text, "问1");
  EXPECT_EQ(older.back().answer->text, "答24");
  EXPECT_EQ(store.Find(id)->title, "问1") << "the first question names it";
}

TEST_F(ConversationStoreTest, SearchFindsChineseWordsOfEveryLength) {
  ConversationStore store;
  ASSERT_TRUE(store.Open(path));
  const int64_t food = store.Create("chat", "");
  store.Append(food, "user", "北京烤鸭怎么做");
  const int64_t duck = store.Append(food, "assistant", "烤鸭要先腌制一夜，再用果木烤制。", "stop");
  const int64_t fit = store.Create("pro", "健身教练");
  store.Append(fit, "user", "How to Train legs 100% well?");
  store.Append(fit, "assistant", "深蹲和硬拉是练腿的基础动作", "stop");
  struct Case {
    std::string query;
    std::vector<std::string> marked;  // the marked match of each hit, best first
  };
  const std::vector<Case> cases = {
      {"烤鸭", {"烤鸭", "烤鸭"}},          // two characters: the LIKE scan
      {"果木烤", {"果木烤"}},              // three: the index
      {"腌制一夜", {"腌制一夜"}},          // more
      {"深蹲 硬拉", {"深蹲"}},             // two words, both must be there
      {"练腿的基础", {"练腿的基础"}},
      {"train LEGS", {"Train", }},        // letters in either case
      {"100%", {"100%"}},                  // no wildcard
      {"\"烤鸭", {}},                      // a quote is text, not syntax
      {"火锅", {}},
      {"火锅店", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> marked;
    for (const auto& hit : store.Search(c.query)) {
      // Takes the first marked stretch of each hit. For "深蹲 硬拉" that is 深蹲, although the message
      // contains both words. The + 1 below relies on the opening mark being one byte long.
      const size_t open = hit.text.find(ConversationStore::kMarkOpen);
      const size_t close = hit.text.find(ConversationStore::kMarkClose);
      ASSERT_NE(open, std::string::npos) << c.query << ": " << hit.text;
      ASSERT_NE(close, std::string::npos) << c.query;
      marked.push_back(hit.text.substr(open + 1, close - open - 1));
    }
    // Compares number and order as well, so a missing, extra or misplaced hit fails too. A query
    // expecting an empty list must have no hits.
    EXPECT_THAT(marked, ElementsAreArray(c.marked)) << c.query;
  }
  const auto hits = store.Search("果木烤制");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].conversation, food);
  EXPECT_EQ(hits[0].message, duck) << "a hit names its message, to open the conversation there";
  EXPECT_EQ(hits[0].title, "北京烤鸭怎么做");
  EXPECT_THAT(Texts(store.Around(food, duck, 2)), ElementsAre("user:北京烤鸭怎么做", "assistant:烤鸭要先腌制一夜，再用果木烤制。"));
}

// The weaker match, one mention in a long sentence, is stored first, so returning hits in the
// order they were stored would fail. The better one is nothing but the searched word, twice.
TEST_F(ConversationStoreTest, SearchRanksTheCloserMatchFirst) {
  ConversationStore store;
  ASSERT_TRUE(store.Open(path));
  const int64_t a = store.Create("chat", "");
  store.Append(a, "user", "很长的一段话里面只提到一次红烧肉，其余都是别的内容，别的内容，别的内容，别的内容");
  const int64_t b = store.Create("chat", "");
  const int64_t best = store.Append(b, "user", "红烧肉红烧肉");
  const auto hits = store.Search("红烧肉");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].message, best);
}

TEST_F(ConversationStoreTest, DeletedConversationsLeaveListAndSearch) {
  ConversationStore store;
  ASSERT_TRUE(store.Open(path));
  const int64_t keep = store.Create("chat", "");
  store.Append(keep, "user", "保留的对话内容");
  const int64_t gone = store.Create("chat", "");
  store.Append(gone, "user", "删除的对话内容");
  ASSERT_EQ(store.Search("对话内容").size(), 2u);
  ASSERT_TRUE(store.Delete(gone));
  EXPECT_FALSE(store.Delete(gone)) << "gone already";
  ASSERT_EQ(store.List().size(), 1u);
  EXPECT_EQ(store.List()[0].id, keep);
  // Four characters here and two in the next search: the index and the scan both have to forget
  // the deleted text.
  ASSERT_EQ(store.Search("对话内容").size(), 1u);
  EXPECT_EQ(store.Search("对话").size(), 1u);
  EXPECT_TRUE(store.All(gone).empty());
}

TEST_F(ConversationStoreTest, ListIsNewestActivityFirstAndRenameKeepsIt) {
  ConversationStore store;
  ASSERT_TRUE(store.Open(path));
  const int64_t older = store.Create("chat", "");
  store.Append(older, "user", "第一个");
  const int64_t newer = store.Create("pro", "健身教练");
  store.Append(newer, "user", "第二个");
  // Until this answer the newer conversation has the latest message. The append has to lift the
  // older one above it in the list.
  store.Append(older, "assistant", "后来的回答", "stop");
  ASSERT_EQ(store.List().size(), 2u);
  EXPECT_EQ(store.List()[0].id, older) << "an answer is activity";
  ASSERT_TRUE(store.Rename(newer, "练腿计划"));
  EXPECT_EQ(store.Find(newer)->title, "练腿计划");
  EXPECT_EQ(store.Latest("pro", "健身教练"), newer);
  // 0 stands for no such conversation, so it can't be the id of a real one.
  EXPECT_EQ(store.Latest("pro", "心理咨询师"), 0) << "another expert, none yet";
}

TEST_F(ConversationStoreTest, ArchiveImportedTwiceAddsNothingTheSecondTime) {
  ConversationStore from;
  ASSERT_TRUE(from.Open((dir / "from.sqlite3").string()));
  const int64_t c = from.Create("content", "7", "");
  from.Append(c, "user", "写一首关于春天的诗");
  // The quotes in the text have to survive being written to JSON and read back.
  from.Append(c, "assistant", "春风拂面，\"柳\"绿花红。", "stop");
  const int64_t p = from.Create("pro", "健身教练");
  from.Append(p, "user", "练腿");
  from.Append(p, "assistant", "深蹲", "stopped");
  const std::string archive = from.ExportArchive();
  EXPECT_EQ(nlohmann::json::parse(archive)["version"], ConversationStore::kArchiveVersion);

  ConversationStore to;
  ASSERT_TRUE(to.Open(path));
  // The target has a conversation of its own, so a merge that replaced what is there would fail
  // the counts below.
  const int64_t own = to.Create("chat", "");
  to.Append(own, "user", "这台机器上的");
  std::string error;
  // The result counts messages, not conversations: two from each of the two imported ones. The
  // second import recognises them and adds 0.
  EXPECT_EQ(to.ImportArchive(archive, &error), 4) << error;
  EXPECT_EQ(to.ImportArchive(archive, &error), 0) << "merged by message id";
  EXPECT_EQ(to.List().size(), 3u);
  auto fromContents = Contents(from);
  auto toContents = Contents(to);
  for (const auto& line : fromContents) EXPECT_NE(std::find(toContents.begin(), toContents.end(), line), toContents.end()) << line;
  // The source gives 2 conversation lines and 4 message lines. The target has those 6 plus one
  // conversation and one message of its own, 8 together.
  EXPECT_EQ(toContents.size(), fromContents.size() + 2);

  // Merging goes both ways: what the other machine added since comes over on its own.
  from.Append(p, "user", "再来一个");
  // The archive now carries five messages, four of them known here, so only the new one counts.
  EXPECT_EQ(to.ImportArchive(from.ExportArchive(), &error), 1);
}

TEST_F(ConversationStoreTest, ArchivesThatAreNotOursAreRefusedWhole) {
  ConversationStore store;
  ASSERT_TRUE(store.Open(path));
  // The last archive has a good message, m1, before the one without an id. An import that wrote
  // while it read would leave that conversation behind, which the empty list at the end rules out.
  const std::vector<std::string> bad = {
      "", "[]", R"({"format":"other","version":1,"conversations":[]})",
      R"({"format":"zarn-assistant-conversations","conversations":[]})",
      R"({"format":"zarn-assistant-conversations","version":99,"conversations":[]})",
      R"({"format":"zarn-assistant-conversations","version":1,"conversations":[{"id":"a","kind":"chat","messages":[{"id":"m1","role":"user","text":"x"},{"role":"user","text":"no id"}]}]})",
  };
  for (const auto& text : bad) {
    // Fresh for each archive, so a text found in it comes from this refusal and not from an
    // earlier one.
    std::string error;
    EXPECT_EQ(store.ImportArchive(text, &error), std::nullopt) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  EXPECT_TRUE(store.List().empty()) << "a refused archive adds nothing, not even its first part";
}

// Each message of the file as "id role:text:reason", read past the store and its VFS.
std::vector<std::string> MessagesOnDisk(const std::string& path) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  // The last argument names SQLite's standard Unix file layer explicitly, so this connection
  // doesn't use whichever one is the default at the time. It is read-only and cannot change what
  // it checks.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, "unix");
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, role, text, reason FROM messages ORDER BY id", -1, &q, nullptr);
  while (sqlite3_step(q) == SQLITE_ROW) {
    auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, i))); };
    rows.push_back(std::to_string(sqlite3_column_int64(q, 0)) + " " + text(1) + ":" + text(2) + ":" + text(3));
  }
  sqlite3_finalize(q);
  // Damage shows up as an extra row, so the tests' exact comparisons of rows also fail on a
  // damaged file.
  if (!FullDisk::Whole(db)) rows.push_back("<damaged>");
  sqlite3_close(db);
  return rows;
}

TEST_F(ConversationStoreTest, ChangesTheFullDiskRefusesWaitInOrderAndKeepTheirIds) {
  // Declared before the store and so destroyed after it: the store closes while this object still
  // exists.
  FullDisk disk;
  ConversationStore s;
  ASSERT_TRUE(s.Open(path));
  const int64_t chat = s.Create("chat", "");
  const int64_t q1 = s.Append(chat, "user", "1+1等于几");
  const int64_t a1 = s.Append(chat, "assistant", "2", "stop");
  std::vector<std::string> told;
  s.SetWriteTroubleListener([&](const std::string& cause) { told.push_back(cause); });
  const std::vector<std::string> stored{std::to_string(q1) + " user:1+1等于几:", std::to_string(a1) + " assistant:2:stop"};

  // A pair answered while the disk is full, as the chat stores it: the question, an open
  // answer, the answer's text as it types out; a second conversation; a rename.
  FullDisk::full = true;
  // Append and Create hand out a usable id even when nothing can be written yet, because the chat
  // needs it for the calls that follow. Update and Rename have no id to give and return false,
  // meaning not stored yet.
  const int64_t q2 = s.Append(chat, "user", "2+2等于几");
  const int64_t a2 = s.Append(chat, "assistant", "");
  EXPECT_NE(q2, 0);
  EXPECT_NE(a2, 0);
  EXPECT_NE(q2, a2);
  EXPECT_FALSE(s.Update(a2, "计算结果：4", "stop"));
  const int64_t other = s.Create("pro", "健身教练");
  EXPECT_NE(other, 0);
  EXPECT_TRUE(s.Find(other).has_value()) << "the run finds the conversation it made";
  const int64_t q3 = s.Append(other, "user", "练腿");
  EXPECT_FALSE(s.Rename(chat, "算术"));
  EXPECT_EQ(told, std::vector<std::string>{"磁盘空间不足"}) << "told once, with the cause";
  // Two messages, the update of the answer, the new conversation, its question and the rename: six
  // changes, counted one by one.
  EXPECT_EQ(s.UnsavedCount(), 6);
  EXPECT_EQ(MessagesOnDisk(path), stored) << "what was stored stays whole";

  // Tried again on the clock with the preferences' back-off while the disk stays full.
  EXPECT_EQ(FullDisk::RefusedTries(s, 40), (std::vector<double>{1, 3, 7, 15, 31}));
  EXPECT_EQ(MessagesOnDisk(path), stored);

  FullDisk::full = false;
  // After the first try at 1 the gaps double: 2, 4, 8 and 16 lead to 3, 7, 15 and 31. The next gap
  // is 32, so the try falls at 31 + 32 = 63 and not at 62.
  EXPECT_FALSE(s.RetryWhenDue(62)) << "not due before the back-off has passed";
  EXPECT_TRUE(s.RetryWhenDue(63));
  EXPECT_FALSE(s.HasUnsavedWrites());
  EXPECT_TRUE(s.WriteTrouble().empty());
  EXPECT_EQ(told, (std::vector<std::string>{"磁盘空间不足", ""})) << "and told that it is stored again";
  std::vector<std::string> all = stored;
  all.push_back(std::to_string(q2) + " user:2+2等于几:");
  // The answer was added empty and filled by a later change. One row with the final text shows
  // that both were made, in that order.
  all.push_back(std::to_string(a2) + " assistant:计算结果：4:stop");
  all.push_back(std::to_string(q3) + " user:练腿:");
  EXPECT_EQ(MessagesOnDisk(path), all) << "every row under the id handed out while it waited";

  // What the next run reads, and its ids follow on from the waited ones.
  s.Close();
  ConversationStore again;
  ASSERT_TRUE(again.Open(path));
  EXPECT_EQ(again.Find(chat)->title, "算术");
  EXPECT_THAT(Texts(again.All(other)), ElementsAre("user:练腿"));
  // A new id must lie above those given out while the disk was full, or two messages could end up
  // with the same one.
  EXPECT_GT(again.Append(chat, "user", "再问"), q3);
}

TEST_F(ConversationStoreTest, DeletesAndMergesThatWaitAreMadeByTheNextChangeOrAtClose) {
  FullDisk disk;
  ConversationStore from;
  ASSERT_TRUE(from.Open((dir / "from.sqlite3").string()));
  const int64_t f = from.Create("content", "7");
  from.Append(f, "user", "写一首诗");
  from.Append(f, "assistant", "春风", "stop");
  const std::string archive = from.ExportArchive();
  from.Close();

  // Static, so the sink's lambda can reach it without capturing anything. It is cleared because
  // the test may run more than once in a process.
  static std::vector<std::string> logged;
  logged.clear();
  SetLogSink([](LogLevel, std::string_view line) { logged.emplace_back(line); });
  {
    ConversationStore s;
    ASSERT_TRUE(s.Open(path));
    const int64_t gone = s.Create("chat", "");
    s.Append(gone, "user", "删掉的");
    const int64_t kept = s.Create("chat", "");
    s.Append(kept, "user", "留下的");
    FullDisk::full = true;
    // False means the delete isn't stored yet, but for this run the conversation is gone already,
    // as the Find below confirms.
    EXPECT_FALSE(s.Delete(gone));
    EXPECT_FALSE(s.Find(gone).has_value());
    std::string error;
    EXPECT_EQ(s.ImportArchive(archive, &error), 2) << "what the merge adds once stored";
    FullDisk::full = false;
    // The waiting delete and merge go first, then this answer. The contents below show all three:
    // 删掉的 is gone, the poem is there and the answer stands under 留下的.
    EXPECT_GT(s.Append(kept, "assistant", "好", "stop"), 0) << "the next change stores what waited before it";
    EXPECT_FALSE(s.HasUnsavedWrites());
    EXPECT_THAT(Contents(s), ElementsAre("  assistant:好:stop", "  assistant:春风:stop", "  user:写一首诗:",
                                         "  user:留下的:", "chat//留下的/1", "content/7/写一首诗/1"));

    FullDisk::full = true;
    // These changes wait, and nothing touches the store once there is room again. Only its
    // destructor is left to write them.
    s.DeleteAll();
    s.Append(s.Create("chat", ""), "user", "清空以后");
    FullDisk::full = false;
  }  // closing makes what still waits
  ConversationStore again;
  ASSERT_TRUE(again.Open(path));
  // The new conversation survives because the changes are made in the order they were asked for.
  // Had DeleteAll come last, it would be gone too.
  EXPECT_THAT(Contents(again), ElementsAre("  user:清空以后:", "chat//清空以后/1"));

  // Still refused at close: the loss is logged with its size.
  const int64_t last = again.Latest("chat", "");
  FullDisk::full = true;
  again.Append(last, "user", "写不进去");
  // The disk is still full here, so the one waiting message can't be written. That is the 1 in the
  // logged line.
  again.Close();
  FullDisk::full = false;
  EXPECT_THAT(logged, ::testing::Contains(::testing::HasSubstr("closing with 1 changes that could not be stored")));
}

}  // namespace
