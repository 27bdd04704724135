// One connection's request stream and the shared slots, driven with bytes and instants:
// when a header block is late, when a connection rests, and which connection gives up its
// slot to a new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/ConnectionPolicy.h"
#include "server/SandboxConfig.h"

namespace sandbox_test {
namespace {

using namespace std::chrono_literals;
using sandbox::ConnectionLimits;
using sandbox::ConnectionSlots;
using sandbox::RequestStream;
using State = ConnectionSlots::State;

const sandbox::TimePoint kT0 = sandbox::TimePoint(std::chrono::seconds(1'700'000'000));

TEST(RequestStream, HeaderBlocksMustArriveInTime) {
  const ConnectionLimits limits;  // 10 s
  const std::string get = "GET /v1/x HTTP/1.1\r\nHost: a\r\n\r\n";
  struct Step {
    std::chrono::milliseconds at;
    std::string bytes;  // empty: nothing arrives
    enum { kNone, kOwe, kPaid } answer = kNone;
  };
  struct Case {
    const char* why;
    std::vector<Step> steps;
    std::chrono::milliseconds checkAt;
    bool late;
  } cases[] = {
      {"nothing sent since the accept", {}, 10s, true},
      {"nearly 10 s of silence", {}, 9999ms, false},
      {"a trickle of one byte a second", {{1s, "G"}, {2s, "E"}, {3s, "T"}, {9s, " "}}, 10s, true},
      {"a request in time", {{9s, get}}, 30s, false},
      {"the first bytes late in the time", {{9s, "GET / HTTP/1.1\r\n"}}, 10s, true},
      // Kept alive: the next header block counts from its own first byte.
      {"the next request begun and stalled", {{1s, get, Step::kOwe}, {2s, "", Step::kPaid}, {40s, "GE"}}, 49s, false},
      {"the next request stalled 10 s", {{1s, get, Step::kOwe}, {2s, "", Step::kPaid}, {40s, "GE"}}, 50s, true},
      {"a blank line trickle between requests",
       {{1s, get, Step::kOwe}, {2s, "", Step::kPaid}, {30s, "\r\n"}}, 40s, true},
      {"resting after an answer", {{1s, get, Step::kOwe}, {2s, "", Step::kPaid}}, 59s, false},
      // A slow answer is not a slow client: the time stops while one is owed.
      {"a 120 s answer", {{1s, get, Step::kOwe}}, 121s, false},
      {"a pipelined request behind a 120 s answer",
       {{1s, get + "GET /v1/y HTTP/1.1\r\n", Step::kOwe}, {121s, "", Step::kPaid}}, 130s, false},
      {"that pipelined request still unfinished 10 s after the answer",
       {{1s, get + "GET /v1/y HTTP/1.1\r\n", Step::kOwe}, {121s, "", Step::kPaid}}, 131s, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    RequestStream stream(limits, kT0);
    for (const auto& step : c.steps) {
      if (!step.bytes.empty()) {
        EXPECT_FALSE(stream.Feed(step.bytes, kT0 + step.at));
      }
      if (step.answer == Step::kOwe) stream.Owe(kT0 + step.at);
      if (step.answer == Step::kPaid) stream.Paid(kT0 + step.at);
    }
    EXPECT_EQ(stream.HeaderLate(kT0 + c.checkAt), c.late);
  }
}

TEST(RequestStream, RestsOnlyBetweenRequestsWithNothingOwed) {
  RequestStream stream(ConnectionLimits{}, kT0);
  EXPECT_TRUE(stream.Resting());
  EXPECT_FALSE(stream.Served());
  EXPECT_FALSE(stream.Feed("POST /v1/x HTTP/1.1\r\nContent-Length: 4\r\n\r\nab", kT0));
  EXPECT_FALSE(stream.Resting());  // half the body
  EXPECT_FALSE(stream.Feed("cd", kT0 + 1s));
  EXPECT_FALSE(stream.Resting());  // read, not yet answered
  stream.Owe(kT0 + 1s);
  stream.Paid(kT0 + 2s);
  EXPECT_TRUE(stream.Resting());
  EXPECT_TRUE(stream.Served());
  EXPECT_FALSE(stream.Feed("G", kT0 + 3s));
  EXPECT_FALSE(stream.Resting());
  EXPECT_FALSE(stream.Idle(kT0 + 62s));
  EXPECT_TRUE(stream.Idle(kT0 + 63s));
}

TEST(RequestStream, OversizedRequestsAreRefusedByTheirHeader) {
  ConnectionLimits limits;
  limits.maxHeaderBytes = 1024;
  struct Case {
    const char* why;
    std::string bytes;
    int status;  // 0: accepted
  } cases[] = {
      {"a plain request", "GET / HTTP/1.1\r\n\r\n", 0},
      {"a body just within the limit", "POST /v1/x HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n", 0},
      {"a body over it", "POST /v1/x HTTP/1.1\r\nContent-length: 1048577\r\n\r\n", 413},
      {"a moderation body over its own", "POST /audit/v2/syncText HTTP/1.1\r\nContent-Length: 70000\r\n\r\n", 413},
      {"chunked", "POST /v1/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
      {"a length that is no number", "POST /v1/x HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n", 400},
      {"a header block without end", "GET / HTTP/1.1\r\nX: " + std::string(2000, 'x'), 431},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    RequestStream stream(limits, kT0);
    const auto refusal = stream.Feed(c.bytes, kT0);
    EXPECT_EQ(refusal ? refusal->status : 0, c.status);
    if (refusal) {
      EXPECT_FALSE(stream.HeaderLate(kT0 + 1h));  // refused: closing anyway
    }
  }
}

// A table of connections and what became of them.
struct Slots {
  explicit Slots(int max, int perAddress) : table(max, perAddress) {}
  ConnectionSlots::Id Open(const std::string& address, std::chrono::seconds at) {
    const auto index = closed.size();
    closed.push_back(false);
    return table.Admit(address, kT0 + at, [this, index] { closed[index] = true; }).id;
  }
  ConnectionSlots table;
  std::vector<bool> closed;  // by the order they were opened
};

TEST(ConnectionSlots, ANewConnectionTakesTheSlotOfTheOneRestingLongest) {
  Slots s(4, 4);
  const auto a = s.Open("10.0.0.1", 0s);
  const auto b = s.Open("10.0.0.2", 1s);
  const auto c = s.Open("10.0.0.3", 2s);
  const auto d = s.Open("10.0.0.4", 3s);
  s.table.Set(a, State::Busy, kT0 + 4s);     // a request in progress
  s.table.Set(b, State::Resting, kT0 + 9s);  // kept alive since 9 s
  s.table.Set(c, State::Resting, kT0 + 5s);  // since 5 s
  // d never sent anything; the kept-alive ones go before it.
  EXPECT_NE(s.Open("10.0.0.5", 10s), 0u);
  EXPECT_EQ(s.closed, (std::vector<bool>{false, false, true, false, false}));
  EXPECT_NE(s.Open("10.0.0.5", 11s), 0u);
  EXPECT_EQ(s.closed, (std::vector<bool>{false, true, true, false, false, false}));
  // Then the silent one opened first; the busy one keeps its slot.
  EXPECT_NE(s.Open("10.0.0.6", 12s), 0u);
  EXPECT_TRUE(s.closed[3]);
  EXPECT_FALSE(s.closed[0]);
  EXPECT_EQ(s.table.Open(), 4);
  s.table.Release(d);  // already gone: nothing
  s.table.Release(b);
  EXPECT_EQ(s.table.Open(), 4);
}

TEST(ConnectionSlots, EveryOneBusyRefusesTheNewConnection) {
  Slots s(2, 2);
  s.table.Set(s.Open("10.0.0.1", 0s), State::Busy, kT0);
  const auto b = s.Open("10.0.0.2", 0s);
  s.table.Set(b, State::Busy, kT0);
  const auto refused = s.table.Admit("10.0.0.3", kT0 + 1s, [] {});
  EXPECT_EQ(refused.id, 0u);
  EXPECT_STREQ(refused.refusal, "too many connections\n");
  s.table.Release(b);
  EXPECT_NE(s.Open("10.0.0.3", 2s), 0u);
  EXPECT_EQ(s.closed, (std::vector<bool>{false, false, false}));
}

TEST(ConnectionSlots, OneAddressHoldsAtMostItsShare) {
  Slots s(8, 2);
  const auto a = s.Open("127.0.0.1", 0s);
  const auto b = s.Open("127.0.0.1", 1s);
  s.table.Set(a, State::Busy, kT0 + 1s);
  // Its third takes the slot of its own silent one, not another address's.
  const auto other = s.Open("127.0.0.2", 1s);
  EXPECT_NE(s.Open("127.0.0.1", 2s), 0u);
  EXPECT_EQ(s.closed, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(s.table.OpenFrom("127.0.0.1"), 2);
  s.table.Set(s.Open("127.0.0.1", 3s), State::Busy, kT0 + 3s);  // takes the 2 s one's slot
  // All its slots busy: refused, though others are free.
  const auto refused = s.table.Admit("127.0.0.1", kT0 + 4s, [] {});
  EXPECT_EQ(refused.id, 0u);
  EXPECT_STREQ(refused.refusal, "too many connections from this address\n");
  EXPECT_EQ(s.table.OpenFrom("127.0.0.1"), 2);
  EXPECT_NE(s.Open("127.0.0.3", 4s), 0u);
  EXPECT_FALSE(s.closed[2]);
  s.table.Release(a);
  s.table.Release(b);
  s.table.Release(other);
  EXPECT_NE(s.Open("127.0.0.1", 5s), 0u);
}

TEST(ConnectionSlots, TheShareDefaultsToAQuarterOfTheSlots) {
  sandbox::SandboxConfig config;
  auto limits = ConnectionLimits::From(config);
  EXPECT_EQ(limits.headerSeconds, 10);
  EXPECT_EQ(limits.maxConnections, 4000);
  EXPECT_EQ(limits.maxPerAddress, 1000);
  config.Merge({{"limits", {{"max_connections", 400}, {"header_seconds", 1}}}});
  limits = ConnectionLimits::From(config);
  EXPECT_EQ(limits.headerSeconds, 1);
  EXPECT_EQ(limits.maxPerAddress, 100);
  config.Merge({{"limits", {{"max_connections_per_address", 400}}}});
  EXPECT_EQ(ConnectionLimits::From(config).maxPerAddress, 400);
}

}  // namespace
}  // namespace sandbox_test
