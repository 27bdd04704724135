// The question path (pre-answer + answer round trips) over HTTPS through nginx in front
// of scripts/cluster's server instances: one instance on SQLite, then one and three on
// PostgreSQL, in one run. kClients keep-alive TLS clients, each on a thread of its own and
// signed in as a user of its own, for kDuration after their sign-in; reports requests per
// second, the p50 and p99 latency, printed again at the end. Only loopback; it starts and
// stops its clusters itself, in temporary folders.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/BenchHttp.h"
#include "crypto/CryptoSettings.h"
#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "support/Settings.h"

#ifndef ZARN_BIN_DIR
#define ZARN_BIN_DIR "."
#endif

namespace {

namespace crypto = ZarnGame::Encryption;
using Clock = std::chrono::steady_clock;

constexpr const char* kServerProgram = "zarn-server";
constexpr int kClients = 32;
// ClientLoop tests this deadline only before a pre-answer, so a round trip begun just under 4 s
// still finishes and counts.
constexpr auto kDuration = std::chrono::seconds(4);

// Single-quotes s for the shell; a quote inside closes the string, adds an escaped quote and opens
// it again, so it's becomes 'it'\''s'. The paths put into the std::system commands below go
// through this.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ServerPath() { return std::string(ZARN_BIN_DIR) + "/" + kServerProgram; }

// Whether the server takes a PostgreSQL store (--store).
bool ServerHasStore() {
  // The exit status of the pipeline is grep's, so the result is 0 only when the help text names
  // --store. The lone -- keeps grep from reading the pattern as an option of its own.
  const std::string command = Quote(ServerPath()) + " --help 2>/dev/null | grep -q -- --store";
  return std::system(command.c_str()) == 0;
}

// scripts/cluster in a temporary folder, stopped when this goes.
class Cluster {
 public:
  Cluster(bool postgresql, int instances) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-cluster-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern holds the real folder afterwards. m_dir is
    // set only on success, which tells the destructor whether there is anything to undo; on
    // failure port() stays 0.
    if (!mkdtemp(pattern.data())) return;
    m_dir = pattern;
    // Run as root, PostgreSQL and nginx run as a user of their own, who must enter it.
    std::filesystem::permissions(m_dir, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    // Members ask without limit and nothing is rate-limited: the load is the one client
    // address of nginx.
    std::ofstream(m_dir + "/bench.json") << R"({"membership": {"user_type": 1, "days": 365},
      "rate_limits": {"user_per_second": 0, "address_per_second": 0, "forwarded_from": ["127.0.0.1"]}})";
    std::mt19937 random(std::random_device{}());
    // The port is drawn blind and may be taken, so a failed start is tried again with another one,
    // three times at most. Each try overwrites start.log, so StartLog() shows the last failure.
    for (int attempt = 0; attempt < 3 && m_port == 0; ++attempt) {
      const int port = std::uniform_int_distribution<int>(20000, 60999)(random);
      const std::string command = Script() + " start --dir " + Quote(m_dir + "/cluster") + " --instances " +
                                  std::to_string(instances) + " --store " + (postgresql ? "postgresql" : "sqlite") +
                                  " --port " + std::to_string(port) + " --bin " + Quote(ServerPath()) + " --config " +
                                  Quote(m_dir + "/bench.json") + " >" + Quote(m_dir + "/start.log") + " 2>&1";
      if (std::system(command.c_str()) == 0) m_port = port;
    }
  }
  // The script needs the folder to stop the cluster, so the removal has to wait for it. The stop
  // also runs when no start succeeded, to end what a failed one may have left behind.
  ~Cluster() {
    if (m_dir.empty()) return;
    const std::string command = Script() + " stop --dir " + Quote(m_dir + "/cluster") + " >/dev/null 2>&1";
    [[maybe_unused]] const int rc = std::system(command.c_str());
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  int port() const { return m_port; }
  std::string ca() const { return m_dir + "/cluster/tls/ca.pem"; }
  std::string StartLog() const {
    std::ifstream in(m_dir + "/start.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static std::string Script() { return Quote(std::string(ZARN_SOURCE_DIR) + "/scripts/cluster"); }
  std::string m_dir;
  int m_port = 0;
};

// One kept-alive HTTPS connection that verifies nginx's certificate against the cluster's CA.
class TlsConnection {
 public:
  // The caller tests ok(), since a failed connect or handshake leaves m_ssl null. The context is
  // borrowed and has to outlive the connection.
  TlsConnection(SSL_CTX* context, int port) : m_context(context), m_port(port) { Open(); }
  ~TlsConnection() { Close(); }
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;
  bool ok() const { return m_ssl != nullptr; }

  // One request and the body of its answer; nothing when the connection failed. A
  // connection nginx closes after an answer (keepalive_requests) is opened again first.
  std::optional<std::string> Exchange(const std::string& request) {
    // The reopening falls inside the caller's timing, so a request after a close carries the cost
    // of a new TCP and TLS handshake in its latency.
    if (m_closing) {
      Close();
      Open();
    }
    if (!m_ssl || SSL_write(m_ssl, request.data(), static_cast<int>(request.size())) <= 0) return std::nullopt;
    char chunk[65536];
    while (true) {
      const size_t head = m_in.find("\r\n\r\n");
      if (head != std::string::npos) {
        std::string lower = m_in.substr(0, head);
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Read before TakeResponse, which removes the header from m_in. The leading CRLF ties the
        // match to the start of a header line.
        const bool closing = lower.find("\r\nconnection: close") != std::string::npos;
        if (auto body = bench::TakeResponse(m_in)) {
          m_closing = closing;
          return body;
        }
      }
      const int n = SSL_read(m_ssl, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      m_in.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  void Open() {
    m_in.clear();
    m_closing = false;
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(m_port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_ssl = SSL_new(m_context);
    // Has to be set before the handshake: with SSL_VERIFY_PEER on the context, SSL_connect then
    // also fails when the certificate is not issued for the address 127.0.0.1.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), "127.0.0.1");
    SSL_set_fd(m_ssl, m_fd);
    if (SSL_connect(m_ssl) != 1) {
      SSL_free(m_ssl);
      m_ssl = nullptr;
    }
  }
  void Close() {
    if (m_ssl) {
      SSL_shutdown(m_ssl);
      SSL_free(m_ssl);
      m_ssl = nullptr;
    }
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

  SSL_CTX* m_context;
  int m_port;
  bool m_closing = false;
  int m_fd = -1;
  SSL* m_ssl = nullptr;
  std::string m_in;
};

// One client's credentials. keyHeader is the scrambled form of key, sent beside each sealed body,
// and auth is the MD5 over userid and token.
struct User {
  std::string userid, token, key, keyHeader, auth;
};

nlohmann::json VerifyInfo(const User& u) { return {{"UserID", u.userid}, {"TokenID", u.token}, {"channel", "bench"}}; }

// The answer envelope opened, or null.
nlohmann::json Open(const std::optional<std::string>& body, const std::string& key) {
  if (!body) return nullptr;
  // A body that cannot be opened or parsed becomes null and so counts as an error; an exception
  // leaving a client thread would end the whole program.
  try {
    return nlohmann::json::parse(crypto::Envelope::OpenBody(*body, key));
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The object test comes first because value() throws on null; a missing code reads as -1 and
// fails.
bool Succeeded(const nlohmann::json& envelope) { return envelope.is_object() && envelope.value("code", -1) == 0; }

struct ClientResult {
  uint64_t requests = 0;
  uint64_t errors = 0;
  bool signedIn = false;
  std::string firstError;
  std::vector<double> latencies;  // milliseconds
};

// Signs in, waits for the common start, then repeats pre-answer and answer until the deadline. The
// chat_user and skey of each pre-answer go into the answer request that follows it, so the two
// cannot be reordered.
void ClientLoop(SSL_CTX* context, int port, int index, std::atomic<int>* ready, const Clock::time_point* start,
                std::atomic<bool>* go, ClientResult* out) {
  TlsConnection connection(context, port);
  User u;
  if (connection.ok()) {
    User anonymous;
    anonymous.key = crypto::Envelope::RequestKey("");
    anonymous.keyHeader = crypto::Envelope::ScrambleKey(anonymous.key);
    // Registration runs under the key for the empty user id, and its answer is opened with that
    // same key; the returned userid then gives the key for later requests.
    const nlohmann::json registered = Open(
        connection.Exchange(bench::ApiRequest("/v1/DGG", "127.0.0.1", anonymous.key, anonymous.keyHeader, "",
                                              nlohmann::json{{"device_id", "bench-" + std::to_string(index)}}.dump())),
        anonymous.key);
    if (Succeeded(registered)) {
      u.userid = registered["data"].value("userid", "");
      u.token = registered["data"].value("tokenid", "");
      u.key = crypto::Envelope::RequestKey(u.userid);
      u.keyHeader = crypto::Envelope::ScrambleKey(u.key);
      u.auth = crypto::MD5Encrypt::Md5(u.userid, u.token);
      out->signedIn = true;
    }
  }
  // Counted even when the sign-in failed; otherwise the benchmark would wait for kClients forever.
  ready->fetch_add(1);
  while (!go->load()) std::this_thread::yield();
  if (!out->signedIn) return;
  // start is a plain value that the benchmark writes before it sets go, so it may be read only
  // after the wait above.
  const Clock::time_point deadline = *start + kDuration;
  const std::string chatId = "bc" + std::to_string(index);
  // Measures the exchange and the opening of its envelope; the request was sealed before the call,
  // so that work is left out.
  auto timed = [&](const std::string& request) {
    const auto sent = Clock::now();
    nlohmann::json envelope = Open(connection.Exchange(request), u.key);
    out->latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    ++out->requests;
    if (!Succeeded(envelope)) {
      if (out->errors++ == 0) out->firstError = envelope.is_null() ? "no answer" : envelope.dump();
    }
    return envelope;
  };
  while (Clock::now() < deadline) {
    const nlohmann::json slot = timed(bench::ApiRequest(
        "/v1/REQ", "127.0.0.1", u.key, u.keyHeader, u.auth,
        nlohmann::json{{"verifyinfo", VerifyInfo(u)}, {"role_id", ""}, {"chatId", chatId}, {"qa_postion", "chat"}, {"id", ""}}
            .dump()));
    // Without a slot there is nothing to answer, so the client ends here for the rest of the run,
    // while a failed answer is only counted and the loop goes on.
    if (!Succeeded(slot)) break;
    const auto& d = slot["data"];
    const nlohmann::json answer = timed(bench::ApiRequest(
        "/v1/VEQ", "127.0.0.1", u.key, u.keyHeader, u.auth,
        nlohmann::json{{"verifyinfo", VerifyInfo(u)},
                       {"question", nlohmann::json::array({{{"user", "怎么提高工作效率？"}}})},
                       {"chat_user", d.value("chat_user", "")}, {"chatId", chatId}, {"skey", d.value("skey", "")}}
            .dump()));
    // An envelope with code 0 can still carry a success other than 1, which counts as an error but
    // leaves firstError alone.
    if (Succeeded(answer) && answer["data"].value("success", 0) != 1) ++out->errors;
  }
}

struct Row {
  double requestsPerSecond = 0, p50 = 0, p99 = 0, errors = 0;
};
// Sorted by name in the closing table: 1 instance on PostgreSQL, 1 instance on SQLite, 3 instances
// on PostgreSQL. A skipped run leaves no row.
std::map<std::string, Row> g_rows;

void BM_ClusterQuestionPath(benchmark::State& state) {
  const bool postgresql = state.range(0) != 0;
  const int instances = static_cast<int>(state.range(1));
  const std::string name = std::to_string(instances) + " instance" + (instances == 1 ? "" : "s") + " on " +
                           (postgresql ? "PostgreSQL" : "SQLite");
  if (postgresql && !ServerHasStore()) {
    state.SkipWithError("skipped: the server has no --store option yet, so there is no PostgreSQL store to measure");
    return;
  }
  Cluster cluster(postgresql, instances);
  if (cluster.port() == 0) {
    state.SkipWithError(("the cluster did not start: " + cluster.StartLog()).c_str());
    return;
  }
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_load_verify_locations(context, cluster.ca().c_str(), nullptr) != 1) {
    SSL_CTX_free(context);
    state.SkipWithError("cannot read the cluster's CA");
    return;
  }
  for (auto _ : state) {
    std::vector<ClientResult> results(kClients);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point start;
    for (int i = 0; i < kClients; ++i)
      threads.emplace_back(ClientLoop, context, cluster.port(), i, &ready, &start, &go, &results[i]);
    while (ready.load() < kClients) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Taken once all clients are past their sign-in, so registration and the first handshakes stay
    // out of the measured time.
    start = Clock::now();
    go.store(true);
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    Row row;
    int signedIn = 0;
    uint64_t requests = 0;
    for (const auto& r : results) {
      requests += r.requests;
      row.errors += static_cast<double>(r.errors);
      signedIn += r.signedIn ? 1 : 0;
      all.insert(all.end(), r.latencies.begin(), r.latencies.end());
    }
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
      // The nearest sample, not interpolated: with 200 latencies the indexes are 100 and 198.
      row.p50 = all[all.size() / 2];
      row.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    row.requestsPerSecond = static_cast<double>(requests) / seconds;
    // A client that could not sign in made no timed request, so it is added here as one error: 30
    // of 32 signed in adds 2.
    row.errors += kClients - signedIn;
    for (const auto& r : results) {
      if (r.firstError.empty()) continue;
      std::fprintf(stderr, "bench_server_cluster: %s: the first error: %s\n", name.c_str(), r.firstError.c_str());
      break;
    }
    g_rows[name] = row;
    state.counters["instances"] = instances;
    state.counters["clients"] = kClients;
    state.counters["requests_per_s"] = row.requestsPerSecond;
    state.counters["p50_ms"] = row.p50;
    state.counters["p99_ms"] = row.p99;
    state.counters["errors"] = row.errors;
  }
  SSL_CTX_free(context);
}

// One iteration, because a single pass already runs for kDuration; real time, because the work is
// done on other threads and in other processes. The arguments are a PostgreSQL flag and the
// instance count.
BENCHMARK(BM_ClusterQuestionPath)
    ->ArgNames({"postgresql", "instances"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 3})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::string defaults = std::string(ZARN_RESOURCE_DIR) + "/settings/defaults.json";
  if (!std::filesystem::exists(defaults)) defaults = ZARN_SOURCE_DIR "/resources/settings/defaults.json";
  // The crypto settings are applied before any client seals a request. A failure ends the program
  // with 1 before a cluster is started.
  if (!ZarnGame::Settings::Load(defaults, {}, &error) ||
      !crypto::ApplyCryptoSettings(ZarnGame::Settings::All(), &error)) {
    std::fprintf(stderr, "bench_server_cluster: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nthe question path over HTTPS through nginx (%d clients, %lld s each):\n", kClients,
              static_cast<long long>(kDuration.count()));
  for (const auto& [name, row] : g_rows)
    std::printf("  %-26s %9.0f requests/s   p50 %7.2f ms   p99 %7.2f ms   errors %.0f\n", name.c_str(),
                row.requestsPerSecond, row.p50, row.p99, row.errors);
  benchmark::Shutdown();
  return 0;
}
