// The store keeps users and daily counters in memory beside the file: what it answers
// must always be what is committed, what a transaction wrote must be seen by that
// transaction alone, and the file must hold the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <latch>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "server/Store.h"

namespace sandbox_test {
namespace {

using sandbox::DailyRow;
using sandbox::Store;
using sandbox::UserRow;

class SandboxStore : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-store-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Open();
    UserRow u;
    u.userid = "10000001";
    u.token = "token-one";
    u.created = 1;
    store_->InsertUser(u);
  }
  void TearDown() override {
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Open() {
    store_.reset();
    store_ = std::make_unique<sandbox::SqliteStore>(dir_ + "/store.sqlite3");
  }
  static DailyRow Delta(int freeUsed, int questions) {
    DailyRow d;
    d.freeUsed = freeUsed;
    d.questions = questions;
    return d;
  }

  std::string dir_;
  std::unique_ptr<Store> store_;
};

constexpr const char* kUser = "10000001";
constexpr const char* kDay = "2024-05-06";

TEST_F(SandboxStore, RolledBackWritesLeaveTheCommittedRowsInMemoryAndInTheFile) {
  store_->AddDaily(kUser, kDay, Delta(1, 1));
  ASSERT_EQ(store_->FindUser(kUser)->token, "token-one");
  {
    Store::Transaction tx(*store_);
    store_->AddDaily(kUser, kDay, Delta(1, 1));
    store_->AddDaily(kUser, kDay, Delta(0, 1));
    store_->SetToken(kUser, "token-two");
    store_->SetMembership(kUser, 1, "2024-06-06", 1);
    // The transaction sees its own writes.
    EXPECT_EQ(store_->Daily(kUser, kDay).freeUsed, 2);
    EXPECT_EQ(store_->Daily(kUser, kDay).questions, 3);
    EXPECT_EQ(store_->FindUser(kUser)->token, "token-two");
    EXPECT_EQ(store_->FindUser(kUser)->userType, 1);
  }  // not committed

  for (const char* when : {"in memory", "after reopening the file"}) {
    SCOPED_TRACE(when);
    const DailyRow day = store_->Daily(kUser, kDay);
    EXPECT_EQ(day.freeUsed, 1);
    EXPECT_EQ(day.questions, 1);
    const auto user = store_->FindUser(kUser);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->token, "token-one");
    EXPECT_EQ(user->userType, 0);
    Open();
  }
}

TEST_F(SandboxStore, CommittedWritesAreWhatEveryoneReadsAndWhatTheFileHolds) {
  store_->AddDaily(kUser, kDay, Delta(1, 1));
  ASSERT_EQ(store_->FindUser(kUser)->token, "token-one");
  {
    Store::Transaction tx(*store_);
    store_->AddDaily(kUser, kDay, Delta(1, 1));
    store_->SetToken(kUser, "token-two");
    tx.Commit();
  }
  store_->AddDaily(kUser, kDay, Delta(0, 1));
  store_->AddDaily("10000002", kDay, Delta(1, 1));

  for (const char* when : {"in memory", "after reopening the file"}) {
    SCOPED_TRACE(when);
    auto other = std::async(std::launch::async, [&] { return store_->Daily(kUser, kDay); });
    const DailyRow day = other.get();
    EXPECT_EQ(day.freeUsed, 2);
    EXPECT_EQ(day.questions, 3);
    EXPECT_EQ(store_->Daily("10000002", kDay).questions, 1);
    EXPECT_EQ(store_->Daily(kUser, "2024-05-07").questions, 0);
    EXPECT_EQ(store_->FindUser(kUser)->token, "token-two");
    Open();
  }
}

// While one thread's transaction is open, another thread reads the committed counters
// without waiting, and a user the transaction changed only once it has ended.
TEST_F(SandboxStore, OtherThreadsNeverSeeAnOpenTransaction) {
  store_->AddDaily(kUser, kDay, Delta(1, 1));
  ASSERT_EQ(store_->Daily(kUser, kDay).questions, 1);

  std::future<std::optional<UserRow>> user;
  {
    Store::Transaction tx(*store_);
    store_->AddDaily(kUser, kDay, Delta(1, 1));
    store_->SetToken(kUser, "token-two");

    auto counters = std::async(std::launch::async, [&] { return store_->Daily(kUser, kDay); });
    ASSERT_EQ(counters.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the read waited for the transaction";
    EXPECT_EQ(counters.get().questions, 1);

    user = std::async(std::launch::async, [&] { return store_->FindUser(kUser); });
    tx.Commit();
  }
  const auto seen = user.get();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->token, "token-two");
  EXPECT_EQ(store_->Daily(kUser, kDay).questions, 2);
}

// Work handed in from many threads at once (so some of it shares a transaction): each
// piece sees what was committed or written before it, and the one that fails leaves
// no trace while the others are kept.
TEST_F(SandboxStore, WorkFromManyThreadsIsCommittedAndAFailureIsUndoneAlone) {
  constexpr int kThreads = 8;
  constexpr int kFailing = 3;
  std::latch start(kThreads);
  std::vector<std::exception_ptr> errors(kThreads);
  std::vector<int> seen(kThreads, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      try {
        store_->Committed([&] {
          seen[i] = store_->Daily(kUser, kDay).questions;
          store_->AddDaily(kUser, kDay, Delta(1, 1));
          if (i == kFailing) throw sandbox::StoreError("this one fails");
        });
      } catch (...) {
        errors[i] = std::current_exception();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(errors[i] != nullptr, i == kFailing);
  }
  // Every piece that was kept saw a different count: none of them saw another's undone write twice.
  std::vector<int> kept;
  for (int i = 0; i < kThreads; ++i) {
    if (i != kFailing) kept.push_back(seen[i]);
  }
  std::sort(kept.begin(), kept.end());
  std::vector<int> expected(kThreads - 1);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(kept, expected);
  for (const char* when : {"in memory", "after reopening the file"}) {
    SCOPED_TRACE(when);
    EXPECT_EQ(store_->Daily(kUser, kDay).questions, kThreads - 1);
    Open();
  }
}

}  // namespace
}  // namespace sandbox_test
