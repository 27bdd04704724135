/*
 * Starts a sandbox server on a thread of its own and plays its client from the test's thread over
 * blocking sockets. The constructor fixes the clock, makes a data folder and builds the server on
 * that thread; the destructor takes it down there before the thread ends. A call seals its JSON
 * under a key derived from the user id, posts it as a form and opens the answer with the same key.
 * The clock value and the list of delayed work are shared between both threads, and moving the
 * clock runs the due work on the caller's thread.
 */
#include "tests/server/SandboxHarness.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "platform/net/HttpClient.h"

namespace sandbox_test {

namespace crypto = ZarnGame::Encryption;

// The caller owns the returned descriptor and must close it; on the failure paths it is closed
// here.
int ConnectLoopback(int port, const char* from) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // With this limit a silent server makes recv fail with EAGAIN after 10 s instead of hanging the
  // test.
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (from) {
    // The port stays 0, so the system picks one and only the source address is fixed.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, from, &local.sin_addr) != 1 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The buffer is examined before each read, so an answer that arrived together with the previous
// one is returned without touching the socket. The headers map is left empty here.
RawResponse NextResponse(int fd, std::string& buffer) {
  RawResponse out;
  char chunk[65536];
  for (;;) {
    const size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      // Only this copy of the head is lower-cased, which makes the header search ignore case and
      // leaves the body as it came.
      std::string head = buffer.substr(0, end);
      for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const size_t at = head.find("\r\ncontent-length:");
      // Without a Content-Length the end of an answer on an open connection cannot be told, so it
      // gives status 0. "HTTP/1.1 200" is 12 characters, with the status at offset 9.
      if (head.rfind("http/1.", 0) != 0 || head.size() < 12 || at == std::string::npos) return out;
      // 17 is the length of the line break plus "content-length:"; stoul skips the space after it.
      const size_t length = std::stoul(head.substr(at + 17));
      if (buffer.size() >= end + 4 + length) {
        out.status = std::stoi(head.substr(9, 3));
        out.body = buffer.substr(end + 4, length);
        // What follows this answer stays in the buffer for the next call.
        buffer.erase(0, end + 4 + length);
        return out;
      }
    }
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    // A read of 0 means the peer closed; only a time-out sets the flag.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) out.timedOut = true;
    if (n <= 0) return out;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

RawResponse HttpCall(int port, const std::string& method, const std::string& target,
                     const std::map<std::string, std::string>& headers, const std::string& body) {
  RawResponse out;
  const int fd = ConnectLoopback(port);
  if (fd < 0) return out;
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const auto& [k, v] : headers) request += k + ": " + v + "\r\n";
  // A POST with an empty body still states its length as 0, so the server does not have to guess
  // whether a body follows.
  if (!body.empty() || method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "Connection: close\r\n\r\n";
  request += body;
  for (size_t sent = 0; sent < request.size();) {
    // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error instead of a SIGPIPE that would end the test program.
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer before reading everything
    sent += static_cast<size_t>(n);
  }
  std::string data;
  char buf[65536];
  size_t headerEnd = std::string::npos;
  size_t contentLength = std::string::npos;
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) out.timedOut = true;
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (headerEnd == std::string::npos) {
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        std::string head = data.substr(0, headerEnd);
        for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = head.find("\r\ncontent-length:");
        if (at != std::string::npos) contentLength = std::stoul(head.substr(at + 17));
      }
    }
    // Reading stops at the stated length, or at the close when no length was given, so a server
    // that keeps the connection open does not cost a time-out.
    if (headerEnd != std::string::npos && contentLength != std::string::npos &&
        data.size() >= headerEnd + 4 + contentLength) {
      break;
    }
  }
  close(fd);
  if (headerEnd == std::string::npos) return out;
  const std::string head = data.substr(0, headerEnd);
  if (head.rfind("HTTP/1.", 0) != 0 || head.size() < 12) return out;
  out.status = std::stoi(head.substr(9, 3));
  size_t lineStart = head.find("\r\n");
  while (lineStart != std::string::npos) {
    const size_t next = head.find("\r\n", lineStart + 2);
    // lineStart is the line break before the header, hence the 2 to skip. The first one ends the
    // status line, so that line never enters the map.
    const std::string line = head.substr(lineStart + 2, next == std::string::npos ? std::string::npos : next - lineStart - 2);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    lineStart = next;
  }
  out.body = data.substr(headerEnd + 4);
  // Bytes past the stated length are cut off; a body that ended early stays short.
  if (contentLength != std::string::npos && out.body.size() > contentLength) out.body.resize(contentLength);
  return out;
}

// Form values as the app writes them.
std::string FormEncode(const std::string& value) { return platform::net::UrlEncode(value); }

// -1 stands for an answer without a code, including one that did not open.
int ApiReply::Code() const { return json.is_object() && json.contains("code") ? json["code"].get<int>() : -1; }
std::string ApiReply::Msg() const {
  return json.is_object() && json.contains("msg") ? json["msg"].get<std::string>() : std::string();
}
const nlohmann::json& ApiReply::Data() const {
  // Static, because a reference is returned. In the other case the reference points into this
  // reply, so the reply must outlive its use.
  static const nlohmann::json kEmpty = nlohmann::json::object();
  return json.is_object() && json.contains("data") ? json["data"] : kEmpty;
}

// The sandbox's clock adds entries and RunDue takes them out, possibly on different threads, so
// the list is touched only under the mutex.
struct Harness::Timers {
  struct Entry {
    int64_t dueMicros;
    std::function<void()> work;
  };
  mutable std::mutex mutex;
  mutable std::condition_variable added;
  std::vector<Entry> entries;
};

Harness::Harness(const nlohmann::json& configPatch, const std::vector<std::string>& faults, const std::string& store)
    : nowMicros_(std::make_shared<std::atomic<int64_t>>()), timers_(std::make_shared<Timers>()) {
  std::string error;
  // ADD_FAILURE records the problem and goes on; the ASSERT macros return from the function, which
  // a constructor does not allow.
  if (!sandbox::LoadSettings({}, &error)) ADD_FAILURE() << error;
  // A fixed local noon keeps the day from changing under a test.
  tm noon{};
  // tm counts years from 1900 and months from 0, so this is 6 May 2024. The -1 below lets mktime
  // work out daylight saving time itself.
  noon.tm_year = 2024 - 1900;
  noon.tm_mon = 4;
  noon.tm_mday = 6;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  nowMicros_->store(static_cast<int64_t>(mktime(&noon)) * 1000000);

  std::string pattern = (std::filesystem::temp_directory_path() / "zarn-server-test-XXXXXX").string();
  // mkdtemp writes the chosen name into the pattern. The fallback is a shared folder, which the
  // destructor must recognise and leave in place.
  dbDir_ = mkdtemp(pattern.data()) ? pattern : std::string("/tmp");

  thread_.start();
  context_ = new QObject;
  // Calls queued to this object run on the thread it belongs to, which is how work gets onto the
  // sandbox's thread.
  context_->moveToThread(&thread_);
  sandbox::SandboxConfig config;
  if (!configPatch.is_null()) config.Merge(configPatch);  // {} as an argument is null
  sandbox::FaultPlan plan;
  for (const auto& f : faults) {
    if (!plan.Add(f, &error)) ADD_FAILURE() << error;
  }
  // The clock's functions hold their own shares of the time and the list, so both live as long as
  // the clock does, whatever happens to the harness.
  auto now = nowMicros_;
  auto timers = timers_;
  sandbox::SandboxClock clock(
      [now] { return std::chrono::system_clock::time_point(std::chrono::microseconds(now->load())); },
      [now, timers](std::chrono::milliseconds delay, std::function<void()> work) {
        std::lock_guard lock(timers->mutex);
        // The due time is taken from the harness clock: a delay of 300 ms is due 300000
        // microseconds after the current value.
        timers->entries.push_back({now->load() + delay.count() * 1000, std::move(work)});
        timers->added.notify_all();
      });
  // The server must be made on the thread whose event loop serves it. The call blocks until it is
  // done, so capturing locals by reference is sound and the port is known on return.
  QMetaObject::invokeMethod(
      context_,
      [&] {
        // The upstream reads the configuration, so it comes before the move into the core.
        auto upstream = sandbox::MakeUpstream(config);
        auto core = std::make_unique<sandbox::SandboxCore>(std::move(config), store.empty() ? dbDir_ + "/sandbox.sqlite3" : store,
                                                           std::move(clock), std::move(upstream));
        core->SetFaults(std::move(plan));
        server_ = std::make_unique<sandbox::SandboxServer>(std::move(core));
        // Port 0 asks the system for a free port, so several harnesses can run at once; the real
        // one is read back below.
        if (!server_->Listen("127.0.0.1", 0, &error)) ADD_FAILURE() << error;
        port_ = server_->Port();
        url_ = server_->Url();
      },
      Qt::BlockingQueuedConnection);
}

Harness::~Harness() {
  // The server is destroyed on its own thread, and this must come before quit, as a blocking call
  // needs a running event loop to answer it.
  QMetaObject::invokeMethod(
      context_,
      [this] {
        server_.reset();
        delete context_;
      },
      Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  std::error_code ec;
  if (dbDir_ != "/tmp") std::filesystem::remove_all(dbDir_, ec);
}

void Harness::SetNow(std::chrono::system_clock::time_point t) {
  nowMicros_->store(std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count());
  RunDue();
}
void Harness::Advance(std::chrono::milliseconds ms) {
  nowMicros_->fetch_add(static_cast<int64_t>(ms.count()) * 1000);
  RunDue();
}
size_t Harness::PendingTimers() const {
  std::lock_guard lock(timers_->mutex);
  return timers_->entries.size();
}
// Counts the entries waiting at one moment, not those ever added. The 10 s are real time, since
// the harness clock does not move by itself.
bool Harness::WaitForTimers(size_t count) const {
  std::unique_lock lock(timers_->mutex);
  return timers_->added.wait_for(lock, std::chrono::seconds(10), [&] { return timers_->entries.size() >= count; });
}
void Harness::RunDue() {
  std::vector<Timers::Entry> due;
  {
    std::lock_guard lock(timers_->mutex);
    auto& all = timers_->entries;
    // A stable sort runs work due at the same instant in the order it was scheduled.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.dueMicros < b.dueMicros; });
    const int64_t now = nowMicros_->load();
    // Work due exactly now is included: at 5000 entries due at 4000 and 5000 run, and one due at
    // 6000 stays.
    const auto end = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.dueMicros > now; });
    due.assign(std::make_move_iterator(all.begin()), std::make_move_iterator(end));
    all.erase(all.begin(), end);
  }
  // The work runs after the lock is released, because it may schedule more through the clock,
  // which takes the same mutex. Such new entries wait for the next move of the clock, even when
  // already due.
  for (auto& e : due) e.work();
}
std::chrono::system_clock::time_point Harness::Now() const {
  return std::chrono::system_clock::time_point(std::chrono::microseconds(nowMicros_->load()));
}

// Must not be called from the sandbox's own thread, where a blocking queued call would wait for
// itself.
void Harness::InServer(const std::function<void(sandbox::SandboxCore&)>& f) {
  QMetaObject::invokeMethod(
      context_,
      [&] { f(server_->core()); },
      Qt::BlockingQueuedConnection);
}

namespace {
// Any status but 200, or a body that fails to open or parse, leaves the JSON null, so Code() gives
// -1 and the test fails on its expectation rather than on an exception.
ApiReply Opened(const RawResponse& r, const std::string& key) {
  ApiReply e;
  e.httpStatus = r.status;
  if (r.status == 200) {
    try {
      e.json = nlohmann::json::parse(crypto::Envelope::OpenBody(r.body, key));
    } catch (const std::exception&) {
      e.json = nullptr;
    }
  }
  return e;
}
}  // namespace

ApiReply Harness::CallRaw(const std::string& path, const std::string& formBody,
                          const std::map<std::string, std::string>& headers, const std::string& key) {
  return Opened(HttpCall(port_, "POST", "/v1/" + path, headers, formBody), key);
}

ApiReply Harness::Call(const std::string& path, const nlohmann::json& body, const Account& as,
                       std::optional<std::string> authorization) {
  return Opened(Send(path, body, as, std::move(authorization)), crypto::Envelope::RequestKey(as.userid));
}

namespace {
RawResponse SendTo(int port, const std::string& path, const nlohmann::json& body, const Account& as,
                   const std::optional<std::string>& authorization) {
  const std::string key = crypto::Envelope::RequestKey(as.userid);
  std::map<std::string, std::string> headers = {
      {"Content-Type", "application/x-www-form-urlencoded"},
      {"key", crypto::Envelope::ScrambleKey(key)},
  };
  // There are three cases: no value signs with the user id and token, an empty string sends no
  // header even for a signed-in user, and any other text is sent as it is.
  if (authorization) {
    if (!authorization->empty()) headers["authorization"] = *authorization;
  } else if (!as.userid.empty()) {
    headers["authorization"] = crypto::MD5Encrypt::Md5(as.userid, as.token);
  }
  // The JSON is sealed first and percent-encoded last, so no character of the sealed text can be
  // taken for form syntax.
  const std::string form = "C=" + FormEncode(crypto::Envelope::SealBody(body.dump(), key));
  return HttpCall(port, "POST", "/v1/" + path, headers, form);
}
}  // namespace

RawResponse Harness::Send(const std::string& path, const nlohmann::json& body, const Account& as,
                          std::optional<std::string> authorization) {
  return SendTo(port_, path, body, as, authorization);
}

ApiReply CallAt(int port, const std::string& path, const nlohmann::json& body, const Account& as) {
  return Opened(SendTo(port, path, body, as, std::nullopt), crypto::Envelope::RequestKey(as.userid));
}

nlohmann::json Harness::VerifyInfo(const Account& a, const std::string& channel) {
  nlohmann::json vi = nlohmann::json::object();
  vi["UserID"] = a.userid;
  vi["TokenID"] = a.token;
  vi["channel"] = channel;
  return vi;
}

// Called without an account, so no authorization header goes out. A failed registration is
// recorded, but the test continues, and missing fields come back as empty strings.
Account Harness::Register(const std::string& deviceId) {
  const ApiReply e = Call("DGG", {{"device_id", deviceId}, {"client_os", "1"}, {"channel", "zarn_test"},
                                  {"oaid", "oaid-1"}, {"device", "desktop"}, {"device_model", "pc"}});
  EXPECT_EQ(e.Code(), 0) << e.Msg();
  return Account{e.Data().value("userid", std::string()), e.Data().value("tokenid", std::string())};
}

}  // namespace sandbox_test
