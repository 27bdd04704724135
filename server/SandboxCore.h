#pragma once
// Everything the sandbox answers, behind one dispatch call that knows nothing of Qt's
// listener: the app-server API, the moderation and WeChat stand-ins and the files.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/AppApi.h"
#include "server/Faults.h"
#include "server/HttpTypes.h"
#include "server/Moderation.h"
#include "server/Operability.h"
#include "server/SandboxClock.h"
#include "server/SandboxConfig.h"
#include "server/StaticContent.h"
#include "server/Store.h"
#include "server/Upstream.h"
#include "server/WeChatApi.h"

namespace sandbox {

class SandboxCore {
 public:
  // `store`: an SQLite file or a PostgreSQL database (Store::Open). Throws StoreError when
  // it cannot be opened. The upstream may be null.
  SandboxCore(SandboxConfig config, const std::string& store, SandboxClock clock, std::unique_ptr<Upstream> upstream);

  // `fallbackBase` is the listener's own address, used when the request names no usable
  // host. Every answer is counted in metrics(). Any thread; several at once.
  void Dispatch(const HttpRequest& request, const std::string& fallbackBase, Reply reply);

  // Before the first request: the faults to answer with (Faults.h), and one log line
  // per request naming its endpoint ("request VEQ", "request VEQ (fault drop)", or the
  // path of any other request; never its query or body).
  void SetFaults(FaultPlan plan) { faults_ = std::move(plan); }
  void LogRequests(bool on) { logRequests_ = on; }

  Store& store() { return *store_; }
  const SandboxConfig& config() const { return config_; }
  AppApi& api() { return api_; }
  SandboxClock& clock() { return clock_; }
  Metrics& metrics() { return m_metrics; }

  // "http://<Host header>/" when the header is a plain host[:port], else the fallback;
  // "https://" behind a proxy that terminated TLS (X-Forwarded-Proto: https), so that the
  // addresses in answers are ones the client can reach.
  static std::string BaseFor(const HttpRequest& request, const std::string& fallbackBase);

 private:
  void Serve(const HttpRequest& request, const std::string& fallbackBase, Reply reply);
  void Route(const HttpRequest& request, const std::string& fallbackBase, Reply reply);
  // GET /readyz: 200 when the store answers a trivial query, else 503.
  HttpResponse Ready();

  SandboxConfig config_;
  SandboxClock clock_;
  Metrics m_metrics;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Upstream> upstream_;
  AppApi api_;
  Moderation moderation_;
  WeChatApi wechat_;
  StaticContent files_;
  FaultPlan faults_;
  bool logRequests_ = false;
  std::mutex seenMutex_;
  std::unordered_map<std::string, int64_t> seen_;  // requests so far, by fault name
  std::unordered_map<std::string, size_t> dropped_;  // the last dropped request of a name, hashed
};

}  // namespace sandbox
