/*
 * Takes one HTTP request to its answer in three steps: Dispatch times and counts it, Serve applies
 * a planned fault if there is one, and Route picks the handler by path. The answer travels back
 * through the Reply callback, which Dispatch wraps to count and Serve may wrap to distort. Faults
 * and request logging have to be set before the first request, since Serve reads them without a
 * lock; the request counts by fault name and the remembered drops change while serving and sit
 * under seenMutex_.
 */
#include "server/SandboxCore.h"

#include "server/SandboxLog.h"

namespace sandbox {

// Members are built in the order the class declares them, so the store, configuration and clock
// stand before the handlers that are given them; files_ keeps a reference to config_.
SandboxCore::SandboxCore(SandboxConfig config, const std::string& store, SandboxClock clock,
                         std::unique_ptr<Upstream> upstream)
    : config_(std::move(config)),
      clock_(std::move(clock)),
      store_(Store::Open(store)),
      upstream_(std::move(upstream)),
      api_(*store_, config_, clock_, upstream_.get()),
      moderation_(config_, clock_),
      wechat_(*store_, config_, clock_),
      files_(config_) {
  api_.SetMetrics(&m_metrics);
}

std::string SandboxCore::BaseFor(const HttpRequest& request, const std::string& fallbackBase) {
  const std::string host = request.Header("host");
  if (host.empty() || host.size() > 255) return fallbackBase;
  for (unsigned char c : host) {
    if (!std::isalnum(c) && c != '.' && c != ':' && c != '-' && c != '[' && c != ']') return fallbackBase;
  }
  return (request.Header("x-forwarded-proto") == "https" ? "https://" : "http://") + host + "/";
}

namespace {
// A path as the log shows it: printable ASCII, at most 200 characters.
std::string Printable(const std::string& path) {
  std::string out = path.substr(0, 200);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  }
  return out;
}
}  // namespace

void SandboxCore::Dispatch(const HttpRequest& request, const std::string& fallbackBase, Reply reply) {
  const auto start = std::chrono::steady_clock::now();
  // The endpoint is worked out now and kept by value, because the callback may run after the
  // request object is gone. Counting inside the callback makes the delay of a slow fault part of
  // the measured time; a dropped answer counts as status 0.
  Serve(request, fallbackBase,
        [this, start, endpoint = Metrics::EndpointOf(request.path), reply = std::move(reply)](HttpResponse response) {
          m_metrics.Count(endpoint, response.drop ? 0 : response.status, std::chrono::steady_clock::now() - start);
          reply(std::move(response));
        });
}

HttpResponse SandboxCore::Ready() {
  try {
    store_->SchemaVersion();
    return HttpResponse::Text(200, "ready\n");
  } catch (const StoreError& e) {
    m_metrics.CountStoreError();
    SandboxLog::Error(std::string("readyz: ") + e.what());
    return HttpResponse::Text(503, "the store does not answer\n");
  }
}

void SandboxCore::Serve(const HttpRequest& request, const std::string& fallbackBase, Reply reply) {
  if (faults_.Empty() && !logRequests_) return Route(request, fallbackBase, std::move(reply));
  const std::string name = FaultName(request.path);
  const Fault* fault = nullptr;
  if (!faults_.Empty() && !name.empty()) {
    // A client's network stack may send a request again by itself when its connection
    // closed before any answer: the very same bytes. That is the dropped call still,
    // not a request of its own.
    const size_t print = std::hash<std::string>()(request.method + ' ' + request.path + '?' + request.query +
                                                  '\n' + request.Header("key") + '\n' +
                                                  request.Header("authorization") + '\n' + request.body);
    int64_t nth = 0;
    {
      // Look-up and count share one hold of the lock, so parallel requests of a name get different
      // numbers. A repeat returns before the count: if request 2 is dropped, its resent copy is
      // dropped too and the next new request is still number 3.
      std::lock_guard lock(seenMutex_);
      const auto dropped = dropped_.find(name);
      if (dropped != dropped_.end() && dropped->second == print) {
        if (logRequests_) SandboxLog::Info("request " + name + " (fault drop: the dropped request again)");
        return reply(HttpResponse::Dropped());
      }
      nth = ++seen_[name];
    }
    fault = faults_.For(name, nth);
    if (fault && fault->kind == Fault::Kind::Drop) {
      std::lock_guard lock(seenMutex_);
      dropped_[name] = print;
    }
  }
  const Leg leg = LegOf(name);
  const std::string key = fault && leg == Leg::AppServer ? AppApi::RequestKey(request) : std::string();
  std::optional<HttpResponse> answer = fault ? FaultAnswer(*fault, leg, key) : std::nullopt;
  // A fault that seals needs the request's key; without one the request goes its usual way.
  if (fault && !answer && fault->kind != Fault::Kind::Slow && leg == Leg::AppServer && key.empty()) fault = nullptr;
  if (logRequests_) {
    // Pages keep their path in the log, as files do.
    const bool byPath = name.empty() || LegOf(name) == Leg::Page;
    SandboxLog::Info("request " + (byPath ? Printable(request.path) : name) +
                     (fault ? " (fault " + fault->kindText + ")" : std::string()));
  }
  if (!fault) return Route(request, fallbackBase, std::move(reply));
  if (answer) return reply(std::move(*answer));
  if (fault->kind == Fault::Kind::Slow) {
    if (!clock_.HasTimer()) {
      SandboxLog::Warn("no timer for a slow answer: answered at once");
      return Route(request, fallbackBase, std::move(reply));
    }
    // Adding 0.5 rounds to the nearest millisecond: 0.0126 s becomes 12.6, then 13.1, cut to 13.
    const auto delay = std::chrono::milliseconds(static_cast<int64_t>(fault->seconds * 1000 + 0.5));
    // The work may run after this call has returned, so it owns copies of the request and the
    // base; references would dangle.
    clock_.After(delay, [this, request, fallbackBase, reply = std::move(reply)]() mutable {
      Route(request, fallbackBase, std::move(reply));
    });
    return;
  }
  // wrongtypes: the real answer, distorted on its way out.
  Route(request, fallbackBase, [reply = std::move(reply), leg, key](HttpResponse real) {
    reply(WithWrongTypes(std::move(real), leg, key));
  });
}

void SandboxCore::Route(const HttpRequest& request, const std::string& fallbackBase, Reply reply) {
  const std::string base = BaseFor(request, fallbackBase);
  const std::string& path = request.path;
  try {
    // Size 7 means three characters after the prefix: "/v1/VEQ" is handled as "VEQ". This handler
    // gets the reply callback itself, while the others return a response.
    if (path.size() == 7 && path.rfind("/v1/", 0) == 0) return api_.Handle(request, path.substr(4), base, reply);
    if (path == "/audit/v2/syncText") return reply(moderation_.Handle(request));
    if (path == "/sns/oauth2/access_token") return reply(wechat_.AccessToken(request));
    if (path == "/sns/userinfo") return reply(wechat_.UserInfo(request, base));
    if (path == "/connect/oauth2/desktop_code") return reply(wechat_.DesktopCode(request));
    if (path == "/connect/desktop_session") return reply(wechat_.DesktopSession(request));
    if (path == "/pay/desktop_confirm") return reply(api_.PayConfirm(request));
    if (path == "/pay/notify") return reply(api_.PayNotice(request));
    if (path == "/pay/desktop_order") return reply(api_.PayOrderInfo(request));
    if (path == "/api/qrcode/code") return reply(wechat_.QrPage(request, base));
    if (path == "/api/qrcode/img") return reply(wechat_.QrImage(request));
    if (request.method == "GET" && path == "/healthz") return reply(HttpResponse::Text(200, "ok\n"));
    if (request.method == "GET" && path == "/readyz") return reply(Ready());
    if (request.method == "GET" && path == "/metrics") {
      HttpResponse r = HttpResponse::Text(200, m_metrics.Render());
      r.contentType = "text/plain; version=0.0.4; charset=utf-8";
      return reply(std::move(r));
    }
    // Files come last, so a fixed route wins over a file of the same path, and a path that neither
    // knows ends in the 404.
    if (request.method == "GET" || request.method == "HEAD") {
      if (auto file = files_.Get(path, request.Header("range"))) return reply(std::move(*file));
    }
    reply(HttpResponse::Text(404, "not found\n"));
  } catch (const std::exception& e) {
    // The client sees a plain 500; the cause goes to the log, and store failures are counted
    // apart.
    if (dynamic_cast<const StoreError*>(&e)) m_metrics.CountStoreError();
    SandboxLog::Error(path + " failed: " + e.what());
    reply(HttpResponse::Text(500, "internal error\n"));
  }
}

}  // namespace sandbox
