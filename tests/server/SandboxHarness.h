#pragma once
// Runs a sandbox in-process on a free loopback port, in a thread of its own with its
// own event loop, and talks to it over real HTTP from the test's thread. The sandbox's
// clock is the harness's: tests move it instead of waiting.
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/Sandbox.h"

namespace sandbox_test {

struct RawResponse {
  int status = 0;
  bool timedOut = false;  // no answer and no close within the receive time-out
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

// One request on a new connection; status 0 when the connection failed.
// A connected socket to the loopback port with a 10 s receive time-out, or -1; from
// another loopback address (127.0.0.2) when given.
int ConnectLoopback(int port, const char* from = nullptr);
// The next answer off a keep-alive connection, reading on from what `buffer` holds and
// leaving there what follows it; status 0 when the connection closed or timed out first.
RawResponse NextResponse(int fd, std::string& buffer);
RawResponse HttpCall(int port, const std::string& method, const std::string& target,
                     const std::map<std::string, std::string>& headers = {}, const std::string& body = {});

// Percent-encoding of a form value.
std::string FormEncode(const std::string& value);

// A signed-in user as the app holds it.
struct Account {
  std::string userid;
  std::string token;
};

// An answer envelope opened with the request's key.
struct ApiReply {
  int httpStatus = 0;
  nlohmann::json json;  // null when the body did not open
  int Code() const;
  std::string Msg() const;
  const nlohmann::json& Data() const;  // an empty object when absent
};

// An app-server call to the sandbox on `port` as the app makes it (Harness::Call).
ApiReply CallAt(int port, const std::string& path, const nlohmann::json& body, const Account& as = {});

class Harness {
 public:
  // The upstream, when the configuration names one, is made on the sandbox's thread.
  // `faults` are --fault values. `store`: where the sandbox keeps its data (Store::Open),
  // by default a file of its own; several harnesses on one PostgreSQL database are
  // instances of one deployment.
  explicit Harness(const nlohmann::json& configPatch = nlohmann::json::object(),
                   const std::vector<std::string>& faults = {}, const std::string& store = {});
  ~Harness();

  int port() const { return port_; }
  const std::string& url() const { return url_; }

  // The sandbox clock. Moving it runs the delayed work that has come due, on the
  // calling thread.
  void SetNow(std::chrono::system_clock::time_point t);
  void Advance(std::chrono::milliseconds ms);
  std::chrono::system_clock::time_point Now() const;
  // Delayed work (slow answers) waiting for the clock; what is still waiting at the end
  // is dropped unrun.
  size_t PendingTimers() const;
  // Waits (10 s at most) until that many are waiting; false when they did not come.
  bool WaitForTimers(size_t count) const;

  // The sandbox's open connections (over all its listeners).
  int OpenConnections() const { return server_ ? server_->OpenConnections() : 0; }

  // Runs f on the sandbox's thread (for its store) and waits for it.
  void InServer(const std::function<void(sandbox::SandboxCore&)>& f);

  // An app-server call as the app makes it: body sealed under the request key of the
  // user id, "key" header, and "authorization" when a user id is given.
  ApiReply Call(const std::string& path, const nlohmann::json& body, const Account& as = {},
                std::optional<std::string> authorization = std::nullopt);
  // The same call's raw answer.
  RawResponse Send(const std::string& path, const nlohmann::json& body, const Account& as = {},
                   std::optional<std::string> authorization = std::nullopt);
  // The same with the form and headers given as they are (the key is still the user's).
  ApiReply CallRaw(const std::string& path, const std::string& formBody, const std::map<std::string, std::string>& headers,
                   const std::string& key);

  // Registers a new device and returns its account.
  Account Register(const std::string& deviceId = "device-1");
  static nlohmann::json VerifyInfo(const Account& a, const std::string& channel = "zarn_test");

 private:
  QThread thread_;
  QObject* context_ = nullptr;  // lives in thread_
  std::unique_ptr<sandbox::SandboxServer> server_;
  struct Timers;
  void RunDue();

  std::shared_ptr<std::atomic<int64_t>> nowMicros_;
  std::shared_ptr<Timers> timers_;
  int port_ = 0;
  std::string url_;
  std::string dbDir_;
};

}  // namespace sandbox_test
