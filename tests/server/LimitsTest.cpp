// What one client can take of the sandbox: oversized requests are refused by their
// header before their body is read, late header blocks and idle connections are closed
// on the sandbox clock while owed answers keep theirs, a resting connection gives up its
// slot when they run short, one address holds only its share, and connections past the
// cap with every slot busy get a clean 503.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/server/ServerTestSupport.h"

// The memory check reads the resident size: the address sanitizer's quarantine of freed
// memory (256 MiB by default) would count every buffer freed a moment ago.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1"; }

namespace sandbox_test {
namespace {

using namespace std::chrono_literals;

// Resident memory of this process (client and sandbox alike), in bytes.
long long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Sends what it can of the request (the server may close early) and reads the answer's
// status line; 0 when none came.
int StatusOf(int fd, const std::string& head, long long bodyBytes = 0) {
  send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  const std::string chunk(1 << 20, 'x');
  for (long long sent = 0; sent < bodyBytes;) {
    const ssize_t n = send(fd, chunk.data(), static_cast<size_t>(std::min<long long>(chunk.size(), bodyBytes - sent)),
                           MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += n;
  }
  std::string data;
  char buf[4096];
  while (data.find("\r\n") == std::string::npos) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data.rfind("HTTP/1.1 ", 0) == 0 && data.size() >= 12 ? std::stoi(data.substr(9, 3)) : 0;
}

// True once the server closed the connection (EOF or reset), within 10 s of real time.
bool ClosedByServer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 10000) <= 0) return false;
  char c;
  return recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

// Everything the server sends until it closes (10 s at most).
std::string UntilClosed(int fd) {
  std::string data;
  char buf[4096];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) data.append(buf, static_cast<size_t>(n));
  return data;
}

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(5ms);
  return done();
}

// One request on a connection kept open; the answer's status, 0 when none came.
int KeptAlive(int fd) {
  const std::string request = "GET /v1/nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return 0;
  std::string buffer;
  return NextResponse(fd, buffer).status;
}

// A connection whose request waits for its answer (a "vxd=slow:120" fault); -1 when
// the request did not get that far.
int AwaitingSlowAnswer(Harness& h) {
  const int fd = ConnectLoopback(h.port());
  const std::string body = "C=x";
  const std::string request = "POST /v1/vxd HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
      !h.WaitForTimers(1)) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string Post(const std::string& path, const std::string& extraHeaders) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extraHeaders + "\r\n";
}

TEST(SandboxLimits, OversizedRequestsAreRefusedByTheirHeaderBeforeTheBodyIsRead) {
  Harness h;
  struct Case {
    const char* why;
    std::string head;
    long long bodyBytes;
    int status;
  } cases[] = {
      {"a 100 MB body, no key needed", Post("/v1/DGG", "Content-Length: 104857600\r\n"), 100ll << 20, 413},
      {"just over the app-server limit", Post("/v1/DGG", "Content-Length: 1048577\r\n"), 1048577, 413},
      {"a large moderation text", Post("/audit/v2/syncText?a=b", "Content-Length: 200000\r\n"), 200000, 413},
      {"a body without a length", Post("/v1/DGG", "Transfer-Encoding: chunked\r\n"), 0, 411},
      {"a length that is no number", Post("/v1/DGG", "Content-Length: 12x\r\n"), 0, 400},
      {"a header block without end", Post("/v1/DGG", "X-Pad: " + std::string(64 << 10, 'p') + "\r\n"), 0, 431},
  };
  const long long before = ResidentBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(StatusOf(ConnectLoopback(h.port()), c.head, c.bodyBytes), c.status);
  }
  EXPECT_LT(ResidentBytes() - before, 16ll << 20);
  // A request within the limits on a fresh connection is still served.
  EXPECT_EQ(HttpCall(h.port(), "GET", "/v1/nothing").status, 404);
  EXPECT_TRUE(WaitUntil([&] { return h.OpenConnections() == 0; }));
}

TEST(SandboxLimits, IdleConnectionsCloseOnTheSandboxClockWhileANormalClientIsServed) {
  Harness h(nlohmann::json{{"limits", {{"max_connections_per_address", 4000}}}});
  constexpr int kIdle = 2000;
  std::vector<int> idle;
  for (int i = 0; i < kIdle; ++i) idle.push_back(ConnectLoopback(h.port()));
  ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
  // Each served once and kept alive.
  for (int fd : idle) ASSERT_EQ(KeptAlive(fd), 404);
  ASSERT_TRUE(WaitUntil([&] { return h.OpenConnections() == kIdle; })) << h.OpenConnections();

  // Held open: a normal client is served meanwhile, and 59 s later nothing has closed.
  const Account a = h.Register("device-busy");
  EXPECT_FALSE(a.userid.empty());
  h.Advance(59s);
  EXPECT_EQ(HttpCall(h.port(), "GET", "/v1/nothing").status, 404);
  EXPECT_TRUE(WaitUntil([&] { return h.OpenConnections() == kIdle; })) << h.OpenConnections();

  h.Advance(2s);
  ASSERT_TRUE(WaitUntil([&] { return h.OpenConnections() == 0; })) << h.OpenConnections();
  for (int fd : idle) {
    EXPECT_TRUE(ClosedByServer(fd));
    close(fd);
  }
  EXPECT_EQ(h.Register("device-after").userid.empty(), false);
}

TEST(SandboxLimits, ALateHeaderBlockIsClosedButASlowAnswerIsNot) {
  Harness h(nlohmann::json::object(), {"vxd=slow:120"});
  const int slowAnswer = AwaitingSlowAnswer(h);
  ASSERT_GE(slowAnswer, 0);
  const int silent = ConnectLoopback(h.port());
  const int trickle = ConnectLoopback(h.port());
  const int keptAlive = ConnectLoopback(h.port());
  ASSERT_EQ(KeptAlive(keptAlive), 404);
  ASSERT_TRUE(WaitUntil([&] { return h.OpenConnections() == 4; }));

  // One byte of header every 3 s: nothing is late before the tenth second.
  const std::string head = "GET /v1/nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (int i = 0; i < 3; ++i) {
    send(trickle, head.data() + i, 1, MSG_NOSIGNAL);
    h.Advance(3s);
  }
  send(keptAlive, head.data(), 3, MSG_NOSIGNAL);  // its next header block starts now
  h.Advance(999ms);
  std::this_thread::sleep_for(600ms);  // two sweeps
  EXPECT_EQ(h.OpenConnections(), 4);

  h.Advance(1ms);  // 10 s since the accept
  for (int fd : {silent, trickle}) EXPECT_EQ(UntilClosed(fd).rfind("HTTP/1.1 408 ", 0), 0u);
  EXPECT_TRUE(WaitUntil([&] { return h.OpenConnections() == 2; }));
  h.Advance(10s);  // the kept-alive one's next block began in the tenth second
  EXPECT_EQ(UntilClosed(keptAlive).rfind("HTTP/1.1 408 ", 0), 0u);
  EXPECT_TRUE(WaitUntil([&] { return h.OpenConnections() == 1; }));

  // The answer owed 120 s is still given.
  h.Advance(101s);
  char buf[16] = {};
  EXPECT_GT(recv(slowAnswer, buf, sizeof buf - 1, 0), 0);
  EXPECT_EQ(std::string(buf).rfind("HTTP/1.1 ", 0), 0u) << buf;
  for (int fd : {slowAnswer, silent, trickle, keptAlive}) close(fd);
}

TEST(SandboxLimits, AConnectionWithAnAnswerOwedIsNotIdle) {
  Harness h(nlohmann::json::object(), {"vxd=slow:120"});
  const int waiting = AwaitingSlowAnswer(h);
  ASSERT_GE(waiting, 0);
  const int quiet = ConnectLoopback(h.port());
  ASSERT_EQ(KeptAlive(quiet), 404);
  ASSERT_TRUE(WaitUntil([&] { return h.OpenConnections() == 2; }));

  h.Advance(90s);
  EXPECT_TRUE(ClosedByServer(quiet));  // the sweep ran ...
  EXPECT_TRUE(WaitUntil([&] { return h.OpenConnections() == 1; }));  // ... and kept the one owed an answer
  h.Advance(31s);
  char buf[16] = {};
  EXPECT_GT(recv(waiting, buf, sizeof buf - 1, 0), 0);
  EXPECT_EQ(std::string(buf).rfind("HTTP/1.1 ", 0), 0u);
  close(quiet);
  close(waiting);
}

TEST(SandboxLimits, ConnectionsPastTheCapWithEverySlotBusyGetACleanRefusal) {
  Harness h(nlohmann::json{{"limits", {{"max_connections", 3}, {"max_connections_per_address", 3}}}});
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(ConnectLoopback(h.port()));
    send(held.back(), "GET", 3, MSG_NOSIGNAL);  // a request begun
  }
  ASSERT_TRUE(WaitUntil([&] { return h.OpenConnections() == 3; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(HttpCall(h.port(), "GET", "/v1/nothing").status, 503);
  close(held.back());
  held.pop_back();
  ASSERT_TRUE(WaitUntil([&] { return h.OpenConnections() == 2; }));
  EXPECT_EQ(HttpCall(h.port(), "GET", "/v1/nothing").status, 404);
  for (int fd : held) close(fd);
}

TEST(SandboxLimits, ARestingConnectionGivesUpItsSlotToANewOne) {
  Harness h(nlohmann::json{{"limits", {{"max_connections", 3}, {"max_connections_per_address", 3}}}});
  std::vector<int> kept;
  for (int i = 0; i < 3; ++i) {
    kept.push_back(ConnectLoopback(h.port()));
    ASSERT_EQ(KeptAlive(kept.back()), 404);
    h.Advance(1s);
  }
  ASSERT_TRUE(WaitUntil([&] { return h.OpenConnections() == 3; }));
  // Full: the one resting longest goes, the new client is served.
  EXPECT_EQ(HttpCall(h.port(), "GET", "/v1/nothing").status, 404);
  EXPECT_TRUE(ClosedByServer(kept[0]));
  for (int i : {1, 2}) EXPECT_EQ(KeptAlive(kept[i]), 404) << i;
  for (int fd : kept) close(fd);
}

TEST(SandboxLimits, OneAddressHoldsOnlyItsShare) {
  Harness h(nlohmann::json{{"limits", {{"max_connections", 8}, {"max_connections_per_address", 2}}}});
  std::vector<int> busy;
  for (int i = 0; i < 2; ++i) {
    busy.push_back(ConnectLoopback(h.port()));
    send(busy.back(), "GET", 3, MSG_NOSIGNAL);
  }
  ASSERT_TRUE(WaitUntil([&] { return h.OpenConnections() == 2; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(HttpCall(h.port(), "GET", "/v1/nothing").status, 503);
  // Another client, at another address, is served.
  const int other = ConnectLoopback(h.port(), "127.0.0.2");
  ASSERT_GE(other, 0);
  EXPECT_EQ(KeptAlive(other), 404);
  for (int fd : busy) close(fd);
  close(other);
}

}  // namespace
}  // namespace sandbox_test
