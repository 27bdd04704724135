// Concurrent keep-alive clients on loopback: a bare Qt HttpServer echo and the sandbox
// doing pre-answer + answer round trips, each on the same number of listener threads with
// connections dealt out in turn the way the sandbox deals them, run turn about several
// times. 50 clients on one thread and on the sandbox's default, then 200 clients on the
// default; reports requests per second, the p50 and p99 latency, and the sandbox/echo
// ratio, printed again at the end with what each side does per request.
// Only loopback; bounded in time; it stops by itself.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "platform/net/HttpClient.h"
#include "bench/server/BenchHttp.h"
#include "server/Sandbox.h"

namespace {

namespace crypto = ZarnGame::Encryption;
using Clock = std::chrono::steady_clock;

// RunLoad splits the connections among these: 50 clients become 12, 12, 12 and 14, and 200 become
// 50 each.
constexpr int kClientThreads = 4;
constexpr int kRounds = 3;  // echo and sandbox turn about this many times
// For one turn of one side; a configuration takes 3 rounds of 2 turns, so about 18 s of load.
constexpr auto kDuration = std::chrono::seconds(3);

// A QObject world of its own: a thread with an event loop that owns one server.
class ServerThread {
 public:
  // Runs start on the new thread and waits for its port, so objects made in it belong to that
  // thread, and what it captured by reference is still alive. From the thread itself the blocking
  // call would deadlock.
  explicit ServerThread(std::function<int()> start) {
    thread_.start();
    context_ = new QObject;
    context_->moveToThread(&thread_);
    QMetaObject::invokeMethod(context_, [&] { port_ = start(); }, Qt::BlockingQueuedConnection);
  }
  // Runs on the thread and waits for it.
  void Run(const std::function<void()>& work) {
    QMetaObject::invokeMethod(context_, [&] { work(); }, Qt::BlockingQueuedConnection);
  }
  // The server and the context are destroyed on the thread that owns them, while its event loop
  // still runs; only then is the loop ended. Has to be called before destruction, since a QThread
  // must not be destroyed while running.
  void Stop(std::function<void()> stop) {
    QMetaObject::invokeMethod(context_, [&] { stop(); delete context_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  int port() const { return port_; }

 private:
  QThread thread_;
  QObject* context_ = nullptr;
  int port_ = 0;
};

// A listening socket that hands accepted connections to another thread's server, which
// takes them as if it had accepted them itself: the sandbox's arrangement, for the echo.
class DealingServer final : public QTcpServer {
 public:
  using Route = std::function<bool(qintptr)>;
  using QTcpServer::QTcpServer;
  // Read without a lock in incomingConnection, so it has to be set on this server's own thread, as
  // EchoServers does through Run.
  void SetRoute(Route route) { route_ = std::move(route); }
  // Goes past the route, so a connection that was dealt out is not dealt a second time.
  void Take(qintptr handle) { QTcpServer::incomingConnection(handle); }

 protected:
  void incomingConnection(qintptr handle) override {
    // A route that returns true has taken the handle over; false leaves the connection to this
    // server.
    if (route_ && route_(handle)) return;
    QTcpServer::incomingConnection(handle);
  }

 private:
  Route route_;
};

// The echo on `count` threads: the first accepts every connection and deals them out in turn.
class EchoServers {
 public:
  explicit EchoServers(int count) {
    auto listening = std::make_shared<int>(-1);  // the first server's socket, duplicated for the others
    for (int i = 0; i < count; ++i) {
      // Filled in on the server's thread; the ServerThread constructor waits for that, so both
      // pointers can be stored below.
      auto http = std::make_shared<QHttpServer*>(nullptr);
      auto tcp = std::make_shared<DealingServer*>(nullptr);
      threads_.push_back(std::make_unique<ServerThread>([http, tcp, i, listening]() -> int {
        *http = new QHttpServer;
        (*http)->route("/echo", [](const QHttpServerRequest& request) {
          return QHttpServerResponse(QByteArray("text/plain"), request.body());
        });
        *tcp = new DealingServer(*http);
        if (i == 0) {
          if (!(*tcp)->listen(QHostAddress::LocalHost, 0)) return 0;
          *listening = static_cast<int>((*tcp)->socketDescriptor());
        } else {
          // The duplicate puts this server into the listening state that bind expects and gives it
          // a descriptor of its own to close. Accepting is paused, or it would compete with the
          // first server for connections on the shared socket.
          const int fd = fcntl(*listening, F_DUPFD_CLOEXEC, 0);
          if (fd < 0 || !(*tcp)->setSocketDescriptor(fd)) return 0;
          (*tcp)->pauseAccepting();
        }
        (*http)->bind(*tcp);
        return (*tcp)->serverPort();
      }));
      http_.push_back(*http);
      tcp_.push_back(*tcp);
      if (threads_.back()->port() <= 0) return;
    }
    port_ = threads_[0]->port();
    if (count > 1) {
      std::vector<DealingServer*> targets = tcp_;
      threads_[0]->Run([&] {
        // Three servers are dealt connections in the order 0, 1, 2, 0: the first keeps its own by
        // returning false, the others get theirs queued, so accepting never waits for them. next
        // is touched only on the first server's thread and needs no lock.
        tcp_[0]->SetRoute([targets, next = size_t{0}](qintptr handle) mutable {
          DealingServer* target = targets[next];
          next = (next + 1) % targets.size();
          if (target == targets.front()) return false;
          QMetaObject::invokeMethod(target, [target, handle] { target->Take(handle); }, Qt::QueuedConnection);
          return true;
        });
      });
    }
  }
  ~EchoServers() {
    // The route goes first, since the first server may still accept while the others are taken
    // down from the last to the first; with no route it keeps such connections. Deleting each
    // QHttpServer also deletes the DealingServer that is its child.
    threads_[0]->Run([&] { tcp_[0]->SetRoute(nullptr); });
    for (size_t i = threads_.size(); i-- > 0;) threads_[i]->Stop([&] { delete http_[i]; });
  }
  int port() const { return port_; }

 private:
  std::vector<std::unique_ptr<ServerThread>> threads_;
  std::vector<QHttpServer*> http_;
  std::vector<DealingServer*> tcp_;
  int port_ = 0;
};

struct User {
  std::string userid, token, key, keyHeader, auth;
};

std::string Request(const std::string& path, const User& u, const std::string& json) {
  return bench::ApiRequest(path, "127.0.0.1", u.key, u.keyHeader, u.auth, json);
}

// Returns -1 when the connection fails. TCP_NODELAY sends small requests at once instead of
// holding them back, which would show up as latency.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

using bench::TakeResponse;

// One blocking exchange (set-up only).
std::string Exchange(int port, const std::string& request) {
  const int fd = Connect(port);
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string buf;
  char chunk[65536];
  std::optional<std::string> body;
  // Ends on a whole answer or on a closed or failed connection, which gives an empty string.
  while (!body) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    buf.append(chunk, static_cast<size_t>(n));
    body = TakeResponse(buf);
  }
  close(fd);
  return body.value_or("");
}

// ClientLoop fills in all but p50 and p99; those are set only in the total, from the latencies of
// all threads together.
struct LoadResult {
  uint64_t requests = 0;
  uint64_t errors = 0;
  uint64_t sentBytes = 0, answerBytes = 0;  // whole requests sent, answer bodies taken
  double seconds = 0;
  double p50 = 0, p99 = 0;  // milliseconds
};

enum class Mode { Echo, Sandbox };

// One connection with at most one request under way: sent is the time of that request, and in
// holds the part of its answer read so far.
struct Conn {
  int fd = -1;
  User user;
  int phase = 0;  // sandbox: 0 pre-answer, 1 answer
  std::string in;
  Clock::time_point sent;
  std::string chatId;
};

nlohmann::json VerifyInfo(const User& u) { return {{"UserID", u.userid}, {"TokenID", u.token}, {"channel", "bench"}}; }

// Sealed anew for each question; sendNext takes the time afterwards, so this work is not in the
// latency.
std::string PreAnswerRequest(const Conn& c) {
  return Request("/v1/REQ", c.user,
                 nlohmann::json{{"verifyinfo", VerifyInfo(c.user)}, {"role_id", ""}, {"chatId", c.chatId},
                                {"qa_postion", "chat"}, {"id", ""}}
                     .dump());
}

// Drives all its connections from one thread through epoll, sending the next request when an
// answer is complete. In sandbox mode a connection alternates between pre-answer and answer. users
// must not be empty, since the echo body is built from the first one.
void ClientLoop(Mode mode, int port, std::vector<User> users, Clock::time_point deadline, LoadResult* out,
                std::vector<double>* latencies) {
  const int ep = epoll_create1(0);
  std::vector<Conn> conns(users.size());
  const std::string echoBody = Request("/echo", users[0],
                                       nlohmann::json{{"verifyinfo", VerifyInfo(users[0])}, {"role_id", ""},
                                                      {"chatId", "bench1"}, {"qa_postion", "chat"}, {"id", ""}}
                                           .dump());
  auto sendNext = [&](Conn& c) {
    // The empty string is not reached: sendNext serves the sandbox only in phase 0, because the
    // answer request is built in next.
    const std::string req = mode == Mode::Echo ? echoBody : c.phase == 0 ? PreAnswerRequest(c) : std::string();
    c.sent = Clock::now();
    out->sentBytes += req.size();
    send(c.fd, req.data(), req.size(), MSG_NOSIGNAL);
  };
  for (size_t i = 0; i < users.size(); ++i) {
    Conn& c = conns[i];
    c.user = users[i];
    c.chatId = "bc" + std::to_string(i);
    c.fd = Connect(port);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = i;
    epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
    sendNext(c);
  }
  size_t open = conns.size();
  const auto start = Clock::now();
  epoll_event events[64];
  char chunk[65536];
  while (open > 0) {
    // The timeout of 1 s wakes the loop without events, so the give-up test is reached even when
    // the server sends nothing.
    const int n = epoll_wait(ep, events, 64, 1000);
    if (n <= 0 && Clock::now() > deadline + std::chrono::seconds(5)) break;  // a stuck server: give up
    for (int k = 0; k < n; ++k) {
      Conn& c = conns[events[k].data.u64];
      // Takes at most 64 KiB; epoll is level-triggered here, so bytes left over raise another
      // event. A close or error counts as one error and drops the connection, which is not
      // reopened.
      const ssize_t got = recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got <= 0) {
        ++out->errors;
        epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        --open;
        continue;
      }
      c.in.append(chunk, static_cast<size_t>(got));
      auto body = TakeResponse(c.in);
      if (!body) continue;
      // Taken before the envelope is opened, so the latency ends with the arrival of the body.
      const auto now = Clock::now();
      latencies->push_back(std::chrono::duration<double, std::milli>(now - c.sent).count());
      ++out->requests;
      out->answerBytes += body->size();
      std::string next;
      if (mode == Mode::Sandbox) {
        nlohmann::json envelope;
        try {
          envelope = nlohmann::json::parse(crypto::Envelope::OpenBody(*body, c.user.key));
        } catch (const std::exception&) {
          envelope = nullptr;
        }
        const bool ok = envelope.is_object() && envelope.value("code", -1) == 0;
        if (!ok) ++out->errors;
        // A good pre-answer leads to the answer request with its chat_user and skey; everything
        // else, a failed pre-answer included, returns to phase 0 and so to a new pre-answer.
        if (c.phase == 0 && ok) {
          const auto& d = envelope["data"];
          next = Request("/v1/VEQ", c.user,
                         nlohmann::json{{"verifyinfo", VerifyInfo(c.user)},
                                        {"question", nlohmann::json::array({{{"user", "怎么提高工作效率？"}}})},
                                        {"chat_user", d.value("chat_user", "")}, {"chatId", c.chatId},
                                        {"skey", d.value("skey", "")}}
                             .dump());
          c.phase = 1;
        } else {
          // Code 0 with a success other than 1 counts as an error too; a failing code was already
          // counted above.
          if (c.phase == 1 && ok && envelope["data"].value("success", 0) != 1) ++out->errors;
          c.phase = 0;
        }
      }
      // Tested after the answer is counted, so a connection finishes the request it has under way
      // and no new one is sent.
      if (now >= deadline) {
        epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        --open;
        continue;
      }
      if (!next.empty()) {
        c.sent = Clock::now();
        out->sentBytes += next.size();
        send(c.fd, next.data(), next.size(), MSG_NOSIGNAL);
      } else {
        sendNext(c);
      }
    }
  }
  out->seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(ep);
}

// All threads share one deadline, fixed before they connect, so the time for connecting is part of
// kDuration.
LoadResult RunLoad(Mode mode, int port, const std::vector<User>& users) {
  const auto deadline = Clock::now() + kDuration;
  std::vector<LoadResult> results(kClientThreads);
  std::vector<std::vector<double>> latencies(kClientThreads);
  std::vector<std::thread> threads;
  const size_t per = users.size() / kClientThreads;
  for (int t = 0; t < kClientThreads; ++t) {
    std::vector<User> mine(users.begin() + static_cast<long>(t * per),
                           t + 1 == kClientThreads ? users.end() : users.begin() + static_cast<long>((t + 1) * per));
    threads.emplace_back(ClientLoop, mode, port, std::move(mine), deadline, &results[t], &latencies[t]);
  }
  for (auto& th : threads) th.join();
  LoadResult total;
  std::vector<double> all;
  for (int t = 0; t < kClientThreads; ++t) {
    total.requests += results[t].requests;
    total.errors += results[t].errors;
    total.sentBytes += results[t].sentBytes;
    total.answerBytes += results[t].answerBytes;
    // The threads run side by side, so the longest time, not the sum, is what the requests are
    // divided by.
    total.seconds = std::max(total.seconds, results[t].seconds);
    all.insert(all.end(), latencies[t].begin(), latencies[t].end());
  }
  std::sort(all.begin(), all.end());
  if (!all.empty()) {
    // The nearest sample without interpolation: for 200 latencies the indexes are 100 and 198.
    total.p50 = all[all.size() / 2];
    total.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return total;
}

// Users for the echo, which checks nothing: they get the key for the empty user id to seal with,
// but no id, token or auth. Their number sets the number of connections.
std::vector<User> Users(int n) {
  std::vector<User> users(n);
  for (auto& u : users) {
    u.key = crypto::Envelope::RequestKey("");
    u.keyHeader = crypto::Envelope::ScrambleKey(u.key);
  }
  return users;
}

// The sandbox on `threads` listener threads, with `clients` registered users.
class SandboxInstance {
 public:
  SandboxInstance(int threads, int clients) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-server-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) ? pattern : std::string();
    // The core and the server are made on the thread that runs their event loop, and destroyed
    // there too by the destructor's Stop.
    thread_ = std::make_unique<ServerThread>([this, threads] {
      sandbox::SandboxConfig config;
      // Members ask without limit, so the allowance never stops a client.
      // All clients come from one address: no rate limit stands in their way.
      config.Merge({{"membership", {{"user_type", 1}, {"days", 365}}},
                    {"rate_limits", {{"user_per_second", 0}, {"address_per_second", 0}}}});
      server_ = std::make_unique<sandbox::SandboxServer>(std::make_unique<sandbox::SandboxCore>(
          std::move(config), dir_ + "/bench.sqlite3", sandbox::SandboxClock(), nullptr));
      server_->SetThreadCount(threads);
      std::string e;
      return server_->Listen("127.0.0.1", 0, &e) ? server_->Port() : 0;
    });
    users_.resize(clients);
    // Registers over HTTP, one connection per user, before any load. When the server did not
    // start, the loop is skipped and the caller sees port() at 0.
    for (int i = 0; i < clients && port() > 0; ++i) {
      User anonymous;
      anonymous.key = crypto::Envelope::RequestKey("");
      anonymous.keyHeader = crypto::Envelope::ScrambleKey(anonymous.key);
      const std::string body = Exchange(
          port(), Request("/v1/DGG", anonymous, nlohmann::json{{"device_id", "bench-" + std::to_string(i)}}.dump()));
      const auto envelope = nlohmann::json::parse(crypto::Envelope::OpenBody(body, anonymous.key));
      User& u = users_[i];
      u.userid = envelope["data"]["userid"];
      u.token = envelope["data"]["tokenid"];
      u.key = crypto::Envelope::RequestKey(u.userid);
      u.keyHeader = crypto::Envelope::ScrambleKey(u.key);
      u.auth = crypto::MD5Encrypt::Md5(u.userid, u.token);
    }
  }
  ~SandboxInstance() {
    thread_->Stop([&] { server_.reset(); });
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  int port() const { return thread_->port(); }
  const std::vector<User>& users() const { return users_; }

 private:
  std::string dir_;
  std::unique_ptr<ServerThread> thread_;
  std::unique_ptr<sandbox::SandboxServer> server_;
  std::vector<User> users_;
};

// Works on a copy, so the caller's order stays. Of 3 values it takes the second; of an even count,
// the upper of the middle two.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Medians over the turns, except errors, which is the sum over both sides.
struct Row {
  double echoRps = 0, sandboxRps = 0, echoP50 = 0, sandboxP50 = 0, echoP99 = 0, sandboxP99 = 0, errors = 0;
};
// Bytes per request over every turn: the whole request sent, the answer's body.
struct Sizes {
  uint64_t requests = 0, sent = 0, answers = 0;
  void Add(const LoadResult& r) {
    requests += r.requests;
    sent += r.sentBytes;
    answers += r.answerBytes;
  }
  // The test for zero covers a run in which a filter left every benchmark out; 3000 bytes over 4
  // requests give 750.
  double Sent() const { return requests ? static_cast<double>(sent) / requests : 0; }
  double Answer() const { return requests ? static_cast<double>(answers) / requests : 0; }
};
// Summed over all configurations, unlike g_rows, which keeps one row for each pair of clients and
// threads.
Sizes g_echoSizes, g_sandboxSizes;
std::map<std::pair<int, int>, Row> g_rows;  // (clients, threads) -> medians

void BM_SandboxBesideEcho(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const int clients = static_cast<int>(state.range(1));
  EchoServers echo(threads);
  SandboxInstance sandbox(threads, clients);
  if (echo.port() <= 0 || sandbox.port() <= 0) {
    state.SkipWithError("a server did not start");
    return;
  }
  const auto echoUsers = Users(clients);
  for (auto _ : state) {
    std::vector<double> echoRps, sandboxRps, echoP50, sandboxP50, echoP99, sandboxP99;
    double errors = 0;
    for (int round = 0; round < kRounds; ++round) {
      // Turn about, so neither always runs on a machine the other has just warmed.
      for (int k = 0; k < 2; ++k) {
        // Round 0 runs echo then sandbox, round 1 sandbox then echo, round 2 echo first again.
        const bool echoTurn = (round + k) % 2 == 0;
        const LoadResult r = echoTurn ? RunLoad(Mode::Echo, echo.port(), echoUsers)
                                      : RunLoad(Mode::Sandbox, sandbox.port(), sandbox.users());
        (echoTurn ? echoRps : sandboxRps).push_back(r.requests / r.seconds);
        (echoTurn ? g_echoSizes : g_sandboxSizes).Add(r);
        (echoTurn ? echoP50 : sandboxP50).push_back(r.p50);
        (echoTurn ? echoP99 : sandboxP99).push_back(r.p99);
        errors += static_cast<double>(r.errors);
      }
    }
    // The quotient of the two medians, not the median of the quotients per round.
    const double ratio = Median(sandboxRps) / Median(echoRps);
    g_rows[{clients, threads}] = {Median(echoRps), Median(sandboxRps), Median(echoP50), Median(sandboxP50),
                                  Median(echoP99), Median(sandboxP99), errors};
    state.counters["threads"] = threads;
    state.counters["clients"] = clients;
    state.counters["echo_requests_per_s"] = Median(echoRps);
    state.counters["sandbox_requests_per_s"] = Median(sandboxRps);
    state.counters["echo_p99_ms"] = Median(echoP99);
    state.counters["sandbox_p99_ms"] = Median(sandboxP99);
    state.counters["errors"] = errors;
    state.counters["ratio_to_echo"] = ratio;
  }
}

// With Iterations(1) one pass already holds all rounds; real time is used because the load runs on
// other threads.
BENCHMARK(BM_SandboxBesideEcho)
    ->ArgNames({"threads", "clients"})
    ->Args({1, 50})
    ->Args({sandbox::SandboxServer::DefaultThreadCount(), 50})
    ->Args({sandbox::SandboxServer::DefaultThreadCount(), 200})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before the Qt servers. Its own event loop is never entered, as each server runs
  // on the loop of its ServerThread.
  QCoreApplication app(argc, argv);
  std::string error;
  if (!sandbox::LoadSettings({}, &error)) {
    std::fprintf(stderr, "bench_sandbox_load: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf(
      "\nper request, echo: Qt HttpServer routes POST /echo (the sealed form of a pre-answer) and answers\n"
      "  its body as text/plain; nothing is parsed, opened or stored. %.0f bytes sent, %.0f answered.\n"
      "per request, sandbox: the same HTTP and its own connection limits, then the form field opened\n"
      "  (scramble, hex, DES), the JSON parsed, the user and its MD5 authorization checked, and the\n"
      "  answer's JSON sealed again; a pre-answer (/v1/REQ) opens an answer slot, an answer (/v1/VEQ)\n"
      "  takes it, composes the demo answer and counts the question in one SQLite transaction (WAL).\n"
      "  %.0f bytes sent, %.0f answered, on average over both.\n",
      g_echoSizes.Sent(), g_echoSizes.Answer(), g_sandboxSizes.Sent(), g_sandboxSizes.Answer());
  std::printf("\nsandbox beside echo (medians of %d turns of %lld s each):\n", kRounds,
              static_cast<long long>(kDuration.count()));
  std::printf("  %-7s %-17s %10s %13s %6s %15s %15s\n", "clients", "listener threads", "echo req/s", "sandbox req/s",
              "ratio", "echo p50/p99 ms", "sandbox p50/p99");
  for (const auto& [key, row] : g_rows) {
    const auto [clients, threads] = key;
    const std::string shown =
        std::to_string(threads) + (threads == sandbox::SandboxServer::DefaultThreadCount() ? " (the default)" : "");
    std::printf("  %-7d %-17s %10.0f %13.0f %6.3f %7.2f /%6.2f %7.2f /%6.2f%s\n", clients, shown.c_str(), row.echoRps,
                row.sandboxRps, row.sandboxRps / row.echoRps, row.echoP50, row.echoP99, row.sandboxP50, row.sandboxP99,
                row.errors > 0 ? "  (errors)" : "");
  }
  benchmark::Shutdown();
  return 0;
}
