// The built sandbox under a connection flood from loopback, on the real clock with a 1 s
// header time: silent sockets from several addresses more than fill the slots, slow
// trickles of header bytes hold what they can, and a client at another address keeps
// asking for the plan list. It is answered every time, promptly; each trickle is closed
// with 408 once its time is up; no address holds more than its share.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "tests/server/SandboxHarness.h"

namespace sandbox_test {
namespace {

namespace crypto = ZarnGame::Encryption;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSlots = 400;        // a quarter each address: 100
constexpr int kShare = kSlots / 4;
constexpr int kSilentPerAddress = 150;
constexpr int kOpenedPerRound = 10;
constexpr int kTrickles = 40;
constexpr auto kTrickleEvery = 250ms;
constexpr auto kFlood = 6s;
constexpr auto kAnswerBound = 2s;
const char* const kFlooders[] = {"127.0.0.1", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
const char* const kClient = "127.0.0.2";

// True once the server has closed (or reset) the connection.
bool Closed(int fd) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Whatever is left to read, without waiting.
std::string Drain(int fd) {
  std::string out;
  char buf[512];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

// One request on a new connection from `from`.
RawResponse Exchange(const char* from, int port, const std::string& request) {
  const int fd = ConnectLoopback(port, from);
  if (fd < 0) return {};
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string buffer;
  RawResponse r = NextResponse(fd, buffer);
  close(fd);
  return r;
}

// An app-server call as the app seals it.
std::string ApiRequest(const std::string& path, const nlohmann::json& body, const std::string& userid = {},
                       const std::string& token = {}) {
  const std::string key = crypto::Envelope::RequestKey(userid);
  const std::string form = "C=" + FormEncode(crypto::Envelope::SealBody(body.dump(), key));
  std::string r = "POST /v1/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nkey: " + crypto::Envelope::ScrambleKey(key) + "\r\n";
  if (!userid.empty()) r += "authorization: " + crypto::MD5Encrypt::Md5(userid, token) + "\r\n";
  return r + "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
}

nlohmann::json Opened(const RawResponse& a, const std::string& userid) {
  if (a.status != 200) return nullptr;
  return nlohmann::json::parse(crypto::Envelope::OpenBody(a.body, crypto::Envelope::RequestKey(userid)), nullptr, false);
}

class Sandbox {
 public:
  explicit Sandbox(const nlohmann::json& config) {
    dir_ = std::filesystem::temp_directory_path() / ("zarn-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "config.json") << config.dump();
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      const std::string program = std::string(ZARN_BIN_DIR) + "/zarn-server";
      const std::string configPath = (dir_ / "config.json").string();
      const std::string db = (dir_ / "sandbox.sqlite3").string();
      execl(program.c_str(), program.c_str(), "--config", configPath.c_str(), "--db", db.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[256] = {};
    if (in && fgets(line, sizeof line, in)) {
      const std::string s(line);
      const size_t colon = s.rfind(':');
      if (s.rfind("listening on http://127.0.0.1:", 0) == 0 && colon != std::string::npos) port_ = std::stoi(s.substr(colon + 1));
    }
    if (in) fclose(in);
  }
  ~Sandbox() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  int port() const { return port_; }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Trickle {
  int fd = -1;
  Clock::time_point opened, lastByte, closed;
  std::string answer;
};

TEST(SandboxLoad, ANormalClientIsServedThroughAFloodOfSilentAndSlowConnections) {
  std::string error;
  ASSERT_TRUE(sandbox::LoadSettings({}, &error)) << error;
  Sandbox sandbox(nlohmann::json{{"limits", {{"header_seconds", 1}, {"max_connections", kSlots}}}});
  const int port = sandbox.port();
  ASSERT_GT(port, 0);

  const auto reg = Opened(Exchange(kClient, port, ApiRequest("DGG", {{"device_id", "device-load"}, {"client_os", "1"},
                                                                      {"channel", "zarn_test"}, {"oaid", "oaid-1"},
                                                                      {"device", "desktop"}, {"device_model", "pc"}})),
                          "");
  ASSERT_TRUE(reg.is_object() && reg["code"] == 0) << reg.dump();
  const std::string userid = reg["data"]["userid"], token = reg["data"]["tokenid"];
  const std::string plans = ApiRequest(
      "bbc", {{"verifyinfo", Harness::VerifyInfo({userid, token})}}, userid, token);

  // The normal client, on its own thread, for as long as the flood lasts.
  std::atomic<bool> flooding{true};
  struct Served {
    int status;
    int code;
    std::chrono::milliseconds took;
  };
  std::vector<Served> served;
  std::thread client([&] {
    while (flooding.load()) {
      const auto start = Clock::now();
      const RawResponse a = Exchange(kClient, port, plans);
      const auto reply = Opened(a, userid);
      served.push_back({a.status, reply.is_object() ? reply.value("code", -1) : -1,
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)});
      std::this_thread::sleep_for(50ms);
    }
  });

  // The flood: trickles first, so that they hold slots before the silent ones come, then
  // silent sockets reopened as the sandbox closes them.
  std::vector<Trickle> trickles(kTrickles);
  std::vector<Trickle> done;
  const std::string header = "GET /v1/bbc HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
  auto openTrickle = [&](Trickle& t) {
    t = Trickle{ConnectLoopback(port, kFlooders[0]), Clock::now(), Clock::now(), {}, {}};
    if (t.fd >= 0) send(t.fd, header.data(), header.size(), MSG_NOSIGNAL);
  };
  for (auto& t : trickles) openTrickle(t);
  std::vector<std::vector<int>> silent(std::size(kFlooders));
  int refusedConnects = 0, silentOpened = 0;
  const auto end = Clock::now() + kFlood;
  while (Clock::now() < end) {
    for (size_t a = 0; a < silent.size(); ++a) {
      auto& fds = silent[a];
      std::erase_if(fds, [](int fd) { return Closed(fd) ? (close(fd), true) : false; });
      // A bounded number a round, so the flood stays within the test's means.
      for (int opened = 0; fds.size() < kSilentPerAddress && opened < kOpenedPerRound; ++opened) {
        const int fd = ConnectLoopback(port, kFlooders[a]);
        if (fd < 0) {
          ++refusedConnects;
          break;
        }
        fds.push_back(fd);
        ++silentOpened;
      }
    }
    const auto now = Clock::now();
    for (auto& t : trickles) {
      if (t.fd < 0) continue;
      if (Closed(t.fd)) {
        t.closed = now;
        t.answer = Drain(t.fd);
        close(t.fd);
        done.push_back(t);
        openTrickle(t);
      } else if (now - t.lastByte >= kTrickleEvery) {
        send(t.fd, "x", 1, MSG_NOSIGNAL);  // one more byte of a header the client never finishes; the server closes it at its deadline
        t.lastByte = now;
      }
    }
    std::this_thread::sleep_for(20ms);
  }

  // The share: what one address still holds once the sandbox has caught up.
  std::this_thread::sleep_for(200ms);
  int heldByFirst = 0;
  for (int fd : silent[0]) heldByFirst += !Closed(fd);
  for (const auto& t : trickles) heldByFirst += t.fd >= 0 && !Closed(t.fd);
  flooding = false;
  client.join();

  std::chrono::milliseconds slowest{0};
  for (const auto& s : served) slowest = std::max(slowest, s.took);
  std::printf("flood: %d silent connections opened, %zu trickles closed, %d held by %s; %zu requests served, "
              "the slowest in %lld ms\n",
              silentOpened, done.size(), heldByFirst, kFlooders[0], served.size(),
              static_cast<long long>(slowest.count()));
  EXPECT_EQ(refusedConnects, 0);
  EXPECT_LE(heldByFirst, kShare);
  EXPECT_GT(heldByFirst, kShare / 2);

  ASSERT_GE(served.size(), 20u);
  for (size_t i = 0; i < served.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    EXPECT_EQ(served[i].status, 200);
    EXPECT_EQ(served[i].code, 0);
    EXPECT_LT(served[i].took, kAnswerBound);
  }

  // Every trickle that ended was closed by its header time, not before it.
  ASSERT_GE(done.size(), static_cast<size_t>(kTrickles) * 2);
  for (const auto& t : done) {
    const auto lived = std::chrono::duration_cast<std::chrono::milliseconds>(t.closed - t.opened);
    EXPECT_GE(lived, 900ms);
    EXPECT_LT(lived, 3s);
    EXPECT_EQ(t.answer.rfind("HTTP/1.1 408 ", 0), 0u) << t.answer;
  }
  for (auto& fds : silent)
    for (int fd : fds) close(fd);
  for (auto& t : trickles)
    if (t.fd >= 0) close(t.fd);
}

}  // namespace
}  // namespace sandbox_test
