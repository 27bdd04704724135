// What the server relies on from its store, on both back ends: counted things change
// once however many threads (and, on PostgreSQL, instances) try at once, what is rolled
// back is gone, the rows that live minutes are there for every instance, and instances
// that start together migrate the schema once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <libpq-fe.h>

#include "server/PgStore.h"
#include "server/Store.h"
#include "tests/server/SandboxHarness.h"
#include "tests/server/ScratchPostgres.h"

namespace sandbox_test {
namespace {

using sandbox::Store;

enum class Backend { Sqlite, Postgres };

std::string NameOf(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

class StoreBackends : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Sqlite) {
      std::string pattern = (std::filesystem::temp_directory_path() / "zarn-store-XXXXXX").string();
      ASSERT_NE(mkdtemp(pattern.data()), nullptr);
      m_dir = pattern;
      m_location = m_dir + "/store.sqlite3";
    } else {
      m_location = ScratchPostgres::Get().NewDatabase();
      if (m_location.empty()) GTEST_SKIP() << "no PostgreSQL: " << ScratchPostgres::Get().Reason();
    }
    m_first = Store::Open(m_location);
    // On PostgreSQL a second instance on the same database; a file has one owner.
    m_second = GetParam() == Backend::Postgres ? Store::Open(m_location) : nullptr;
  }
  void TearDown() override {
    m_second.reset();
    m_first.reset();
    if (!m_dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(m_dir, ec);
    }
  }
  // The stores that requests may reach, in turn.
  Store& Instance(int i) { return (i % 2 == 1 && m_second) ? *m_second : *m_first; }

  // Runs `attempt` on `threads` threads released together; how many returned true.
  int AtOnce(int threads, const std::function<bool(Store&, int)>& attempt) {
    std::latch start(threads);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
      running.emplace_back([&, i] {
        start.arrive_and_wait();
        if (attempt(Instance(i), i)) ++succeeded;
      });
    }
    for (auto& t : running) t.join();
    return succeeded.load();
  }

  std::string m_dir;
  std::string m_location;
  std::unique_ptr<Store> m_first;
  std::unique_ptr<Store> m_second;
};

constexpr const char* kUser = "10000001";
constexpr const char* kDay = "2024-05-06";

sandbox::UserRow User(const std::string& id) {
  sandbox::UserRow u;
  u.userid = id;
  u.token = "token-" + id;
  u.created = 1;
  return u;
}

TEST_P(StoreBackends, CountedThingsChangeOnceHoweverManyTryAtOnce) {
  constexpr int kThreads = 48;
  m_first->InsertUser(User(kUser));
  m_first->InsertPlay(sandbox::PlayRow{"play-1", kUser, "ad", 1, false, true, false});
  m_first->InsertOrder(sandbox::OrderRow{"order-1", kUser, "1", "wx1", "open", 1});
  sandbox::SlotRow slot;
  slot.skey = "slot-1";
  slot.userid = kUser;
  slot.created = 1;
  m_first->InsertSlot(slot);

  // Questions inside a transaction, as an answer takes them.
  const int answered = AtOnce(kThreads, [](Store& s, int) {
    bool took = false;
    s.Committed([&] { took = s.TakeQuestion(kUser, kDay, 5, false).has_value(); });
    return took;
  });
  EXPECT_EQ(answered, 5);
  EXPECT_EQ(m_first->Daily(kUser, kDay).freeUsed, 5);
  EXPECT_EQ(m_first->Daily(kUser, kDay).questions, 5);
  // A member is not counted against the free ones.
  EXPECT_EQ(AtOnce(8, [](Store& s, int) { return s.TakeQuestion(kUser, kDay, 5, true).has_value(); }), 8);
  EXPECT_EQ(m_first->Daily(kUser, kDay).freeUsed, 5);
  EXPECT_EQ(m_first->Daily(kUser, kDay).questions, 13);

  struct Case {
    const char* what;
    int once;  // how many may succeed
    std::function<bool(Store&, int)> attempt;
  } cases[] = {
      {"rewarded videos of a day, at most 3", 3,
       [](Store& s, int) { return s.TakeVideo(kUser, kDay, 3, 2).has_value(); }},
      {"a play's claim", 1, [](Store& s, int) { return s.ClaimPlay("play-1"); }},
      {"an order's payment", 1, [](Store& s, int) { return s.MoveOrder("order-1", "open", "paid"); }},
      {"a transaction's notice", 1,
       [](Store& s, int i) {
         return s.InsertPayNotice({"4200001", "order-1", "o" + std::to_string(i), 1});
       }},
      {"a WeChat code's grant", 1,
       [](Store& s, int i) {
         return s.InsertWxGrant({"code-1", "openid", "unionid", "at-" + std::to_string(i), "rt", 1});
       }},
      {"an answer slot's use", 1, [](Store& s, int) { return s.UseSlot("slot-1"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AtOnce(kThreads, c.attempt), c.once);
  }
  EXPECT_EQ(m_first->Daily(kUser, kDay).videos, 3);
  EXPECT_EQ(m_first->Daily(kUser, kDay).bonus, 6);
  EXPECT_EQ(m_first->FindOrder("order-1")->status, "paid");
}

TEST_P(StoreBackends, AHeldUserIsChangedByOneTransactionAtATime) {
  m_first->InsertUser(User(kUser));
  m_first->SetMembership(kUser, 1, "2024-05-06", 1);
  // Each adds a day to the end day it read: none may read what another is changing.
  constexpr int kThreads = 24;
  AtOnce(kThreads, [](Store& s, int) {
    s.Committed([&] {
      const auto user = s.LockUser(kUser);
      const int day = std::stoi(user->subscribeEndDay.substr(8));
      const std::string next = user->subscribeEndDay.substr(0, 8) + (day + 1 < 10 ? "0" : "") + std::to_string(day + 1);
      s.SetMembership(kUser, 1, next, 1);
    });
    return true;
  });
  EXPECT_EQ(m_first->FindUser(kUser)->subscribeEndDay, "2024-05-30");
  // A lapse read before a payment does not end the membership the payment extended.
  m_first->EndMembership(kUser, "2024-05-06");
  EXPECT_EQ(Instance(1).FindUser(kUser)->userType, 1);
  m_first->EndMembership(kUser, "2024-05-30");
  EXPECT_EQ(Instance(1).FindUser(kUser)->userType, 0);
}

TEST_P(StoreBackends, WhatARequestRollsBackIsGoneAndWhatItCommitsIsEverywhere) {
  {
    Store::Transaction tx(*m_first);
    m_first->InsertUser(User("10000002"));
    m_first->AddDaily("10000002", kDay, sandbox::DailyRow{1, 0, 0, 1});
    EXPECT_TRUE(m_first->FindUser("10000002").has_value());  // its own writes
  }
  EXPECT_THROW(m_first->Committed([&] {
    m_first->InsertUser(User("10000003"));
    throw sandbox::StoreError("this one fails");
  }),
               sandbox::StoreError);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Instance(i).FindUser("10000002").has_value());
    EXPECT_FALSE(Instance(i).FindUser("10000003").has_value());
    EXPECT_EQ(Instance(i).Daily("10000002", kDay).questions, 0);
  }
  {
    Store::Transaction tx(*m_first);
    m_first->InsertUser(User("10000004"));
    m_first->AddDaily("10000004", kDay, sandbox::DailyRow{1, 0, 0, 1});
    tx.Commit();
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Instance(i).FindUser("10000004")->token, "token-10000004");
    EXPECT_EQ(Instance(i).Daily("10000004", kDay).questions, 1);
  }
}

TEST_P(StoreBackends, SlotsRegistrationsAndConversationsReachEveryInstance) {
  sandbox::SlotRow slot;
  slot.skey = "slot-a";
  slot.userid = kUser;
  slot.chatId = "chat-1";
  slot.position = "chat";
  slot.created = 1000;
  slot.requestId = "req-1";
  EXPECT_EQ(Instance(0).OpenSlot(slot, 900).skey, "slot-a");
  // The same request again, on the other instance: the slot it opened.
  sandbox::SlotRow again = slot;
  again.skey = "slot-b";
  again.created = 1010;
  EXPECT_EQ(Instance(1).OpenSlot(again, 910).skey, "slot-a");
  // Too late to be a repeat, or for another chat: a new slot.
  again.created = 2000;
  EXPECT_EQ(Instance(1).OpenSlot(again, 1900).skey, "slot-b");
  EXPECT_TRUE(Instance(0).FindSlot("slot-b").has_value());
  EXPECT_TRUE(Instance(1).UseSlot("slot-a"));
  EXPECT_TRUE(Instance(0).FindSlot("slot-a")->used);
  // Copies of one request arriving at once on both: one slot for all of them.
  std::mutex mutex;
  std::set<std::string> keys;
  AtOnce(16, [&](Store& s, int i) {
    sandbox::SlotRow copy = slot;
    copy.requestId = "req-2";
    copy.skey = "copy-" + std::to_string(i);
    copy.created = 3000;
    const std::string got = s.OpenSlot(copy, 2900).skey;
    std::lock_guard lock(mutex);
    keys.insert(got);
    return true;
  });
  EXPECT_EQ(keys.size(), 1u);

  Instance(0).RememberRegistration("device-1", "t1", {kUser, "tok", 1000});
  EXPECT_EQ(Instance(1).FindRegistration("device-1", "t1", 900)->token, "tok");
  EXPECT_FALSE(Instance(1).FindRegistration("device-1", "t1", 1001).has_value());

  Instance(0).SaveConversation(kUser, "chat-1", "chat", {"topic", "the whole answer", 5}, 1000);
  const auto c = Instance(1).FindConversation(kUser, "chat-1", "chat");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->full, "the whole answer");
  EXPECT_EQ(c->offset, 5);
}

TEST_P(StoreBackends, TheSchemaIsMigratedOnceAndKeptOnReopening) {
  EXPECT_EQ(m_first->SchemaVersion(), 1);
  m_second.reset();
  m_first.reset();
  if (GetParam() == Backend::Postgres) {
    // Several instances starting at once on a database none has seen.
    const std::string fresh = ScratchPostgres::Get().NewDatabase();
    ASSERT_FALSE(fresh.empty());
    std::vector<std::unique_ptr<Store>> opened(6);
    std::latch start(static_cast<int>(opened.size()));
    std::vector<std::thread> threads;
    for (auto& slot : opened) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        slot = Store::Open(fresh);
      });
    }
    for (auto& t : threads) t.join();
    for (auto& s : opened) EXPECT_EQ(s->SchemaVersion(), 1);
    EXPECT_EQ(ScratchPostgres::Query(fresh, "SELECT COUNT(*) FROM schema_version"), "1");
  }
  m_first = Store::Open(m_location);
  EXPECT_EQ(m_first->SchemaVersion(), 1);
}

// The server restarted under running instances: each pooled connection is gone, and the
// next statements open new ones instead of failing.
TEST(PgStore, ServesAgainOnceItsServerHasRestarted) {
  ZARN_NEW_PG_DATABASE(location);
  sandbox::PgStore store(location);
  store.InsertUser(User(kUser));
  std::vector<std::thread> readers;
  for (int round = 0; round < 2; ++round) {
    std::atomic<int> found{0};
    // Many at once, so the pool holds many connections.
    std::latch start(16);
    for (int i = 0; i < 16; ++i) {
      readers.emplace_back([&] {
        start.arrive_and_wait();
        try {
          if (store.FindUser(kUser)) ++found;
        } catch (const sandbox::StoreError&) {
        }
      });
    }
    for (auto& t : readers) t.join();
    readers.clear();
    EXPECT_EQ(found, 16) << (round == 0 ? "before" : "after") << " the restart";
    if (round == 0 && !ScratchPostgres::Get().Restart()) GTEST_SKIP() << "the server is not this test's to restart";
  }
}

// The same server's maintenance database, for changes to a test's database that cannot be
// made from inside it.
std::string MaintenanceDatabaseOf(const std::string& location) {
  PQconninfoOption* options = PQconninfoParse(location.c_str(), nullptr);
  std::string conninfo;
  for (PQconninfoOption* o = options; o && o->keyword; ++o) {
    if (!o->val || !*o->val || std::string(o->keyword) == "dbname") continue;
    conninfo += std::string(o->keyword) + "='" + o->val + "' ";
  }
  PQconninfoFree(options);
  return conninfo + "dbname=postgres";
}

// Readiness is the store's: 503 while its database takes no connections, 200 once it does
// again; the process itself stays healthy throughout.
TEST(PgStore, ReadinessFollowsTheDatabase) {
  ZARN_NEW_PG_DATABASE(location);
  Harness h(nlohmann::json::object(), {}, location);
  ASSERT_EQ(HttpCall(h.port(), "GET", "/readyz").status, 200);
  const std::string name = ScratchPostgres::Query(location, "SELECT current_database()");
  ASSERT_FALSE(name.empty());
  const std::string maintenance = MaintenanceDatabaseOf(location);
  ScratchPostgres::Query(maintenance, "ALTER DATABASE " + name + " ALLOW_CONNECTIONS false");
  ScratchPostgres::Query(maintenance, "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" +
                                          name + "' AND pid <> pg_backend_pid()");
  EXPECT_EQ(HttpCall(h.port(), "GET", "/readyz").status, 503);
  EXPECT_EQ(HttpCall(h.port(), "GET", "/healthz").status, 200);
  ScratchPostgres::Query(maintenance, "ALTER DATABASE " + name + " ALLOW_CONNECTIONS true");
  EXPECT_EQ(HttpCall(h.port(), "GET", "/readyz").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Both, StoreBackends, testing::Values(Backend::Sqlite, Backend::Postgres), NameOf);

}  // namespace
}  // namespace sandbox_test
