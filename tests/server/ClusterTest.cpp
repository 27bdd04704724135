// Three sandboxes on one PostgreSQL database, as instances behind a load balancer: a
// user's requests land on any of them, at once, and every count comes out exact. The
// instances run in this process, each with its own listeners, connections and clock
// (all at the same time of day); the last test kills a built program mid-load.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/Store.h"
#include "tests/server/ScratchPostgres.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/server/WeChatSteps.h"

namespace sandbox_test {
namespace {

// Puts several server instances on one database and checks that simultaneous requests leave one
// consistent result. Cluster holds three Harness objects with the same settings, AtOnce fires
// calls from many threads at the same moment, and the tests then compare the replies, log in on
// each instance and in places count rows directly in the database. The last part runs the built
// program instead, kills it under load, and asks a second process for the rows that replies had
// confirmed.
struct Cluster {
  explicit Cluster(const std::string& store, const nlohmann::json& config = nlohmann::json::object()) {
    for (int i = 0; i < 3; ++i)
      instances.push_back(std::make_unique<Harness>(config, std::vector<std::string>{}, store));
  }
  // Wraps around, so a thread number can serve as an index: c[4] is instance 1. Calls with
  // consecutive numbers are thus spread over the instances.
  Harness& operator[](size_t i) { return *instances[i % instances.size()]; }
  std::vector<std::unique_ptr<Harness>> instances;
};

// Runs `call` for 0..count-1 on as many threads, released together.
template <class F>
auto AtOnce(int count, F call) {
  // Sized beforehand so that each thread writes its own element without a lock. That would not
  // hold for a `call` returning bool, because vector<bool> packs its elements together.
  std::vector<decltype(call(0))> results(static_cast<size_t>(count));
  // Opens when the last thread has arrived, so the time spent creating threads does not space out
  // the calls.
  std::latch start(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    // The index is copied because the loop goes on changing it. Everything else is shared by
    // reference, so `call` must bear running on several threads at once.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[static_cast<size_t>(i)] = call(i);
    });
  }
  // The threads refer to locals of this function, so they must end before it returns.
  for (auto& t : threads) t.join();
  return results;
}

TEST(SandboxCluster, TwoHundredQuestionsWithFiveLeftGetFiveAnswers) {
  ZARN_NEW_PG_DATABASE(store);
  Cluster c(store);
  const Account a = c[0].Register("device-many");
  constexpr int kQuestions = 200;
  const auto opened = AtOnce(kQuestions, [&](int i) { return PreAnswer(c[i], a, "Many" + std::to_string(i)); });
  // Each question goes to the instance after the one that opened its slot: slot 4 is opened on
  // instance 1 and asked on instance 2. An instance must therefore find slots it did not create.
  const auto replies = AtOnce(kQuestions, [&](int i) {
    return Ask(c[i + 1], a, opened[static_cast<size_t>(i)], Context({{"user", "为什么天空是蓝色的"}}));
  });
  int answered = 0, refused = 0;
  for (const auto& r : replies) {
    // Counted only with a success flag and a text. Together with the refusals this must account
    // for all 200 replies, 5 and 195, so a reply with some other error fails the test too.
    if (r.Code() == 0 && r.Data().value("success", 0) == 1 && !r.Data().value("answer", "").empty()) ++answered;
    if (r.Code() == 2001) ++refused;
  }
  EXPECT_EQ(answered, 5);
  EXPECT_EQ(refused, kQuestions - 5);
  // Asked of each instance, because a count kept in one instance's memory would differ from the
  // others.
  for (int i = 0; i < 3; ++i) {
    const ApiReply login = c[i].Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
    EXPECT_EQ(login.Data()["DailyQaCount"], 5);
    EXPECT_EQ(login.Data()["subscribe_daily_num"], 0);
  }
}

TEST(SandboxCluster, ARegistrationSentToEveryInstanceAtOnceGetsOneAccountAndSession) {
  ZARN_NEW_PG_DATABASE(store);
  Cluster c(store);
  // Device and time are the same in all nine copies, which makes them one request sent again and
  // not new registrations that would each start a session.
  const nlohmann::json registration = {{"device_id", "device-resent"},
                                       {"client_os", "1"},
                                       {"channel", "zarn_test"},
                                       {"device", "desktop"},
                                       {"time", "1715000000123"}};
  // Nine calls put three copies on each instance, so they compete within an instance as well as
  // between instances.
  const auto replies = AtOnce(9, [&](int i) { return c[i].Call("DGG", registration); });
  const Account first{replies[0].Data().value("userid", ""), replies[0].Data().value("tokenid", "")};
  // Without this check, nine replies with no account would compare equal and pass the loop below.
  ASSERT_FALSE(first.token.empty()) << replies[0].Msg();
  for (const auto& r : replies) {
    EXPECT_EQ(r.Data().value("userid", ""), first.userid);
    EXPECT_EQ(r.Data().value("tokenid", ""), first.token);
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(c[i].Call("DSA", {{"verifyinfo", Harness::VerifyInfo(first)}}, first).Code(), 0);
}

TEST(SandboxCluster, TwoAccountsBindingOneWeChatAccountAtOnceShareOneAccount) {
  ZARN_NEW_PG_DATABASE(store);
  Cluster c(store);
  const Account first = c[0].Register("device-bind-1"), second = c[1].Register("device-bind-2");
  // Two separate codes for the same WeChat user, each issued and used on a different instance, so
  // only the database can show that they belong together.
  const WeChatUser one = SignInToWeChat(c[0], IssueCode(c[0], "shared")),
                   two = SignInToWeChat(c[1], IssueCode(c[1], "shared"));
  const auto bound = AtOnce(2, [&](int i) { return i == 0 ? Bind(c[0], first, one) : Bind(c[1], second, two); });
  ASSERT_EQ(bound[0].Code(), 0) << bound[0].Msg();
  ASSERT_EQ(bound[1].Code(), 0) << bound[1].Msg();
  // Both calls succeed, and both must name the same surviving account, whichever binding came
  // first.
  EXPECT_EQ(bound[0].Data()["userid"], bound[1].Data()["userid"]);
  // Read straight from the database, so a second bound row would show even if no instance ever
  // returned it.
  EXPECT_EQ(ScratchPostgres::Query(store, "SELECT COUNT(*) FROM users WHERE bind_weixin = 1"), "1");
}

TEST(SandboxCluster, FiftyNoticesOfOneOrderExtendTheMembershipOnce) {
  ZARN_NEW_PG_DATABASE(store);
  Cluster c(store);
  const Account a = c[0].Register("device-notices");
  // Signed in to WeChat on one instance, bound on another, ordered on the third.
  ASSERT_EQ(Bind(c[1], a, SignInToWeChat(c[0], IssueCode(c[0], "manynotices"))).Code(), 0);
  const ApiReply order = NewOrder(c[2], a, "1");
  ASSERT_EQ(order.Code(), 0) << order.Msg();
  const std::string tradeNo = order.Data()["out_trade_no"];
  // The openid is that of the user who signed in above, and out_trade_no is the order's own. The
  // fixed transaction_id makes the fifty notices reports of one payment.
  nlohmann::json notice = {{"return_code", "SUCCESS"},
                           {"result_code", "SUCCESS"},
                           {"appid", ZarnGame::Settings::Text("/wechat/app_id")},
                           {"openid", sandbox::WeChatApi::OpenidOf("manynotices")},
                           {"trade_type", "APP"},
                           {"out_trade_no", tradeNo},
                           {"transaction_id", "4200000000000050"},
                           {"total_fee", 5800},
                           {"nonce_str", "n50"}};
  const std::string key = PayKey(c[0]);
  // WeChat Pay sending the notice again and again, as it does until one is acknowledged.
  const auto answers = AtOnce(50, [&](int i) { return Notify(c[i], notice, key); });
  // Duplicates must be acknowledged as well, otherwise WeChat Pay would go on sending them.
  for (const auto& r : answers) EXPECT_EQ(r.value("return_code", ""), "SUCCESS") << r.dump();
  for (int i = 0; i < 3; ++i) {
    const ApiReply paid = Query(c[i], a, tradeNo);
    EXPECT_EQ(paid.Data()["order_status"], "paid");
    // Thirty days counted from 2024-05-06. A second extension would show 2024-07-05.
    EXPECT_EQ(paid.Data()["subscribe_end_day"], "2024-06-05");  // 30 days, once
  }
  EXPECT_EQ(ScratchPostgres::Query(store, "SELECT COUNT(*) FROM subscriptions"), "1");
  EXPECT_EQ(ScratchPostgres::Query(store, "SELECT COUNT(*) FROM pay_notices"), "1");
}

TEST(SandboxCluster, ARewardClaimedAtOnceOnTwoInstancesIsGrantedOnce) {
  ZARN_NEW_PG_DATABASE(store);
  // No free questions, so whatever the account has at the end comes from rewards.
  Cluster c(store, {{"allowance", {{"free_questions", 0}, {"reward_videos", 3}, {"questions_per_video", 2}}}});
  const std::string sign = ZarnGame::Settings::Text("/ad_sign");
  const Account a = c[0].Register("device-claims");
  // The play starts on instance 0, its verify report goes to instance 1, and the claims go to
  // instances 1 and 2. The skey is what ties them together.
  const Play play = StartPlay(c[0], a);
  ASSERT_EQ(play.code, 0);
  ASSERT_EQ(
      c[1].Call("QW1", {{"verifyinfo", Harness::VerifyInfo(a)}, {"key", "ad-key"}, {"skey", play.skey}}, a).Code(), 0);
  // The first round has one winner. The later rounds show that the reward stays claimed and that
  // further attempts get 3003 on either instance.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const auto claims = AtOnce(2, [&](int i) { return Claim(c[i + 1], a, play.skey, sign); });
    int granted = 0;
    for (const auto& r : claims) {
      if (r.Code() == 0)
        ++granted;
      else
        EXPECT_EQ(r.Code(), 3003) << r.Msg();
    }
    EXPECT_EQ(granted, round == 0 ? 1 : 0);
  }
  const ApiReply login = c[0].Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  // One grant adds the two questions of a video, and one of three videos is used up, which leaves
  // two. A double grant would give 4 and 1.
  EXPECT_EQ(login.Data()["subscribe_daily_num"], 2);
  EXPECT_EQ(login.Data()["reward_daily_remain"], 2);
}

TEST(SandboxCluster, AClaimWaitsForAVerifyReportThatReachesAnotherInstance) {
  ZARN_NEW_PG_DATABASE(store);
  Cluster c(store,
            {{"allowance", {{"free_questions", 0}, {"questions_per_video", 2}}}, {"ads", {{"verify_wait_ms", 5000}}}});
  const std::string sign = ZarnGame::Settings::Text("/ad_sign");
  const Account a = c[0].Register("device-elsewhere");
  const Play play = StartPlay(c[0], a);
  // The claim blocks until the report is found or the bound passes, so it needs a thread of its
  // own while this one moves the clock.
  auto claim = std::async(std::launch::async, [&] { return Claim(c[0], a, play.skey, sign); });
  // Moving the clock before the timers are set would pass them by, and the claim would then wait
  // for a moment later than the test intends.
  ASSERT_TRUE(c[0].WaitForTimers(2));  // the bound and the first look again
  c[0].Advance(std::chrono::milliseconds(200));
  // The first look has found no report, and the claim must keep waiting instead of being refused.
  EXPECT_EQ(claim.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // The SDK's report reaches the second instance; the first finds it on its next look,
  // well within the bound.
  ASSERT_EQ(
      c[1].Call("QW1", {{"verifyinfo", Harness::VerifyInfo(a)}, {"key", "ad-key"}, {"skey", play.skey}}, a).Code(), 0);
  // At most 20 steps of 200 ms, with the 200 ms above, move the clock 4200 ms. That stays below
  // the 5000 ms bound, so the claim ends because it found the report. The 50 ms of real time in
  // each step let the claim's thread act before the clock moves again.
  for (int step = 0; step < 20 && claim.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++step) {
    c[0].Advance(std::chrono::milliseconds(200));
  }
  ASSERT_EQ(claim.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const ApiReply granted = claim.get();
  EXPECT_EQ(granted.Code(), 0) << granted.Msg();
  EXPECT_EQ(granted.Data()["Ae"], 2);
}

// ---- The built program, killed ----

const std::string kProgram = std::string(ZARN_BIN_DIR) + "/zarn-server";

// A port of 0 means that the program printed no address; the tests check for it before they send
// anything.
struct Instance {
  pid_t pid = -1;
  int port = 0;
};

// Starts the built program on the given database and returns once it has printed its address, so a
// caller can connect at once. Only standard output is piped; the log goes where the test's own
// errors go.
Instance StartProgram(const std::string& store) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // The argument list is variadic, so its end must be passed as a char pointer; a bare nullptr
    // has another type.
    execl(kProgram.c_str(), kProgram.c_str(), "--store", store.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[256] = {0};
  // Blocks until the line arrives. If the program ends first, the pipe closes, the read fails and
  // the port stays 0.
  const bool read = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  int port = 0;
  if (read) std::sscanf(line, "listening on http://127.0.0.1:%d/", &port);
  return Instance{pid, port};
}

TEST(SandboxCluster, AnInstanceKilledMidLoadLosesNoCommittedRow) {
  ZARN_NEW_PG_DATABASE(store);
  std::string error;
  // This test builds no Harness, so it loads the settings into its own process before it uses the
  // helpers.
  ASSERT_TRUE(sandbox::LoadSettings({}, &error)) << error;
  const Instance doomed = StartProgram(store);
  ASSERT_GT(doomed.port, 0);
  // Registrations and questions on many connections until the instance dies under them.
  struct Done {
    Account account;
    int answered = 0;
  };
  // Guards `committed`, which eight threads append to. The two atomics need no lock.
  std::mutex mutex;
  std::vector<Done> committed;
  std::atomic<int> replies{0};
  std::atomic<bool> dead{false};
  std::vector<std::thread> load;
  for (int t = 0; t < 8; ++t) {
    load.emplace_back([&, t] {
      for (int i = 0; !dead; ++i) {
        const ApiReply r = CallAt(doomed.port, "DGG",
                                  {{"device_id", "kill-" + std::to_string(t) + "-" + std::to_string(i)},
                                   {"client_os", "1"},
                                   {"channel", "zarn_test"},
                                   {"device", "desktop"}});
        // A registration without a good reply is not recorded: its row may or may not have been
        // written, so nothing can be demanded of it later.
        if (r.Code() != 0) continue;
        Done d{{r.Data().value("userid", ""), r.Data().value("tokenid", "")}, 0};
        const ApiReply pre = CallAt(doomed.port, "REQ",
                                    {{"verifyinfo", Harness::VerifyInfo(d.account)},
                                     {"chatId", "K" + std::to_string(i)},
                                     {"qa_postion", "chat"},
                                     {"role_id", ""},
                                     {"id", ""}},
                                    d.account);
        // If this step or the answer fails, the account is still recorded, with answered left at
        // 0, because its registration was confirmed.
        if (pre.Code() == 0) {
          const ApiReply answer = CallAt(doomed.port, "VEQ",
                                         {{"verifyinfo", Harness::VerifyInfo(d.account)},
                                          {"question", Context({{"user", "你好"}})},
                                          {"chat_user", pre.Data().value("chat_user", "")},
                                          {"chatId", pre.Data().value("chatId", "")},
                                          {"skey", pre.Data().value("skey", "")}},
                                         d.account);
          if (answer.Code() == 0) d.answered = 1;
        }
        // Counted just before the entry is added, so the vector may lag behind for a moment. It is
        // read only after the threads have been joined.
        ++replies;
        std::lock_guard lock(mutex);
        committed.push_back(d);
      }
    });
  }
  // Killed once the load is well under way, with requests in flight.
  while (replies < 60) std::this_thread::yield();
  // SIGKILL cannot be caught, so the program gets no chance to finish requests or write anything
  // out.
  kill(doomed.pid, SIGKILL);
  int status = 0;
  waitpid(doomed.pid, &status, 0);
  // Set only after the process is gone, so the threads keep sending right through the kill.
  dead = true;
  for (auto& t : load) t.join();
  EXPECT_TRUE(WIFSIGNALED(status));

  // Another instance on the same database has every row a reply confirmed.
  const Instance after = StartProgram(store);
  ASSERT_GT(after.port, 0);
  ASSERT_GE(committed.size(), 60u);
  int missing = 0, miscounted = 0;
  for (const auto& d : committed) {
    const ApiReply login = CallAt(after.port, "DSA", {{"verifyinfo", Harness::VerifyInfo(d.account)}}, d.account);
    // A failed login means that the account row is lost. The count is checked with `<` because an
    // answer may have been stored while its reply was lost in the kill: a count of 1 against
    // answered 0 is fine. A reply without the field yields -1 and counts as wrong.
    if (login.Code() != 0)
      ++missing;
    else if (login.Data().value("DailyQaCount", -1) < d.answered)
      ++miscounted;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(miscounted, 0);
  kill(after.pid, SIGTERM);
  // Collects the second program, so that no process outlives the test.
  waitpid(after.pid, &status, 0);
}

}  // namespace
}  // namespace sandbox_test
