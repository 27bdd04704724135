#pragma once
// What an operator watches and bounds of a running sandbox, free of Qt: the request
// metrics in the Prometheus text format and the rate limits per user and per address.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/HttpTypes.h"
#include "server/SpinLock.h"

namespace sandbox {

class SandboxConfig;

// Requests by endpoint and HTTP status, latency histograms by endpoint, store errors and
// refusals by rate limit. Any thread.
class Metrics {
 public:
  // Upper bounds of the latency buckets, in seconds (then +Inf).
  static constexpr std::array<double, 12> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,   0.25,   0.5,   1,    2.5,   10};

  // `status` 0: the connection was dropped without an answer.
  void Count(const std::string& endpoint, int status, std::chrono::nanoseconds latency);
  void CountStoreError() { m_storeErrors.fetch_add(1, std::memory_order_relaxed); }
  void CountRateLimited(const char* scope);
  // The text GET /metrics answers (text/plain; version=0.0.4).
  std::string Render() const;

  // The label a request is counted under: an app-server path after v1/ (VEQ), a known
  // service path, or "other", so that no client can add labels without end.
  static std::string EndpointOf(const std::string& path);

 private:
  struct Histogram {
    std::array<uint64_t, kBuckets.size() + 1> counts{};  // the last one: above every bound
    double sum = 0;
    uint64_t count = 0;
  };

  mutable SpinLock m_mutex;
  std::map<std::pair<std::string, int>, uint64_t> m_requests;
  std::map<std::string, Histogram> m_latency;
  std::map<std::string, uint64_t> m_rateLimited;
  std::atomic<uint64_t> m_storeErrors{0};
};

// A token bucket per key on the sandbox clock: `perSecond` requests a second on average,
// `burst` at once after a quiet spell. A rate of 0 lets everything through. Keys that
// have filled their bucket again are forgotten, so the table stays small.
class RateLimiter {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  RateLimiter(double perSecond, double burst) : m_perSecond(perSecond), m_burst(std::max(1.0, burst)) {}

  // True when the request may go on (and takes a token).
  bool Take(const std::string& key, TimePoint now);
  bool Enabled() const { return m_perSecond > 0; }
  size_t Keys() const;

 private:
  struct Bucket {
    double tokens;
    TimePoint at;
  };
  void Forget(TimePoint now);

  const double m_perSecond;
  const double m_burst;
  mutable SpinLock m_mutex;
  std::unordered_map<std::string, Bucket> m_buckets;
  TimePoint m_lastSweep{};
};

// The configuration's "rate_limits" object: "user_per_second" and "user_burst" (by
// signed-in user), "address_per_second" and "address_burst" (by client address), 0 for
// none; "forwarded_from": proxy addresses whose X-Forwarded-For names the client.
struct RateLimits {
  static constexpr int kUserPerSecond = 100;
  static constexpr int kUserBurst = 1000;
  static constexpr int kAddressPerSecond = 2000;
  static constexpr int kAddressBurst = 20000;

  explicit RateLimits(const SandboxConfig& config);

  // The client's address: the peer, or the last hop of X-Forwarded-For when the peer is
  // a trusted proxy.
  std::string ClientOf(const HttpRequest& request) const;

  RateLimiter perUser;
  RateLimiter perAddress;
  std::vector<std::string> forwardedFrom;
};

}  // namespace sandbox
