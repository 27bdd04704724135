/*
 * Counts requests and latencies for a metrics page and decides whether a request stays within its
 * rate limit. Count and CountRateLimited fill maps under one lock, and Render writes the same maps
 * out as text under that lock. RateLimits builds two token-bucket limiters from the configuration,
 * and its ClientOf names the address a request is taken to come from. The limiters read no clock:
 * the caller passes the time in.
 */
#include "server/Operability.h"

#include <algorithm>
#include <cstdio>

#include "server/Faults.h"
#include "server/SandboxConfig.h"

namespace sandbox {

namespace {
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}
}  // namespace

std::string Metrics::EndpointOf(const std::string& path) {
  if (path == "/healthz" || path == "/readyz" || path == "/metrics") return path.substr(1);
  if (path == "/pay/notify") return "notify";
  if (path == "/pay/desktop_order") return "desktop_order";
  if (path == "/api/qrcode/code" || path == "/api/qrcode/img") return "qrcode";
  std::string name = FaultName(path);
  return name.empty() ? "other" : name;
}

void Metrics::Count(const std::string& endpoint, int status, std::chrono::nanoseconds latency) {
  const double seconds = std::chrono::duration<double>(latency).count();
  // lower_bound finds the first bound not below the latency: 4 ms gives index 2, 6 ms gives index
  // 3, and 11 s gives index 12, the extra slot past the last bound.
  const size_t bucket = static_cast<size_t>(
      std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin());
  std::lock_guard lock(m_mutex);
  ++m_requests[{endpoint, status}];
  Histogram& h = m_latency[endpoint];
  ++h.counts[bucket];
  h.sum += seconds;
  ++h.count;
}

void Metrics::CountRateLimited(const char* scope) {
  std::lock_guard lock(m_mutex);
  ++m_rateLimited[scope];
}

std::string Metrics::Render() const {
  std::string out;
  out += "# HELP zarn_requests_total Requests answered, by endpoint and HTTP status (0: dropped).\n";
  out += "# TYPE zarn_requests_total counter\n";
  std::lock_guard lock(m_mutex);
  for (const auto& [key, count] : m_requests) {
    out += "zarn_requests_total{endpoint=\"" + key.first + "\",status=\"" + std::to_string(key.second) + "\"} " +
           std::to_string(count) + "\n";
  }
  out += "# HELP zarn_request_duration_seconds Time from a request's arrival to its answer.\n";
  out += "# TYPE zarn_request_duration_seconds histogram\n";
  for (const auto& [endpoint, h] : m_latency) {
    const std::string label = "endpoint=\"" + endpoint + "\"";
    uint64_t cumulative = 0;
    for (size_t i = 0; i < kBuckets.size(); ++i) {
      // Count puts a latency in one slot only, while the format wants each bucket to include the
      // smaller ones: slots of 3, 2 and 0 come out as 3, 5 and 5.
      cumulative += h.counts[i];
      out += "zarn_request_duration_seconds_bucket{" + label + ",le=\"" + Number(kBuckets[i]) + "\"} " +
             std::to_string(cumulative) + "\n";
    }
    out += "zarn_request_duration_seconds_bucket{" + label + ",le=\"+Inf\"} " + std::to_string(h.count) + "\n";
    out += "zarn_request_duration_seconds_sum{" + label + "} " + Number(h.sum) + "\n";
    out += "zarn_request_duration_seconds_count{" + label + "} " + std::to_string(h.count) + "\n";
  }
  out += "# HELP zarn_store_errors_total Store operations that failed.\n";
  out += "# TYPE zarn_store_errors_total counter\n";
  out += "zarn_store_errors_total " + std::to_string(m_storeErrors.load(std::memory_order_relaxed)) + "\n";
  out += "# HELP zarn_rate_limited_total Requests refused by a rate limit, by its scope.\n";
  out += "# TYPE zarn_rate_limited_total counter\n";
  for (const char* scope : {"address", "user"}) {
    // A scope without refusals is written as 0, so its series exists from the first scrape.
    const auto it = m_rateLimited.find(scope);
    out += std::string("zarn_rate_limited_total{scope=\"") + scope + "\"} " +
           std::to_string(it == m_rateLimited.end() ? 0 : it->second) + "\n";
  }
  return out;
}

bool RateLimiter::Take(const std::string& key, TimePoint now) {
  if (!Enabled()) return true;
  std::lock_guard lock(m_mutex);
  // This has to come before the lookup, as a sweep may erase the bucket that the iterator would
  // point to.
  Forget(now);
  auto [it, fresh] = m_buckets.try_emplace(key, Bucket{m_burst, now});
  Bucket& b = it->second;
  // At 100 a second with a burst of 1000, an empty bucket holds 50 tokens after half a second. If
  // the clock stands still or steps back, the bucket keeps its tokens and its time.
  if (!fresh && now > b.at) {
    b.tokens = std::min(m_burst, b.tokens + std::chrono::duration<double>(now - b.at).count() * m_perSecond);
    b.at = now;
  }
  // A refused request takes nothing, so the fraction left goes on growing towards the next token.
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

size_t RateLimiter::Keys() const {
  std::lock_guard lock(m_mutex);
  return m_buckets.size();
}

// Once per refill time, the buckets that are full again go: they would start full anyway.
void RateLimiter::Forget(TimePoint now) {
  // Take returns earlier for a rate of 0, so this never divides by it. A burst of 1000 at 100 a
  // second gives 10 seconds.
  const auto refill = std::chrono::duration<double>(m_burst / m_perSecond);
  if (now - m_lastSweep < refill) return;
  m_lastSweep = now;
  std::erase_if(m_buckets, [&](const auto& entry) {
    const Bucket& b = entry.second;
    return b.tokens + std::chrono::duration<double>(now - b.at).count() * m_perSecond >= m_burst;
  });
}

// A negative rate becomes 0, which turns that limiter off.
RateLimits::RateLimits(const SandboxConfig& config)
    : perUser(std::max(0, config.Int("/rate_limits/user_per_second", kUserPerSecond)),
              config.Int("/rate_limits/user_burst", kUserBurst)),
      perAddress(std::max(0, config.Int("/rate_limits/address_per_second", kAddressPerSecond)),
                 config.Int("/rate_limits/address_burst", kAddressBurst)) {
  const auto& proxies = config.At("/rate_limits/forwarded_from");
  if (proxies.is_array()) {
    for (const auto& p : proxies)
      if (p.is_string()) forwardedFrom.push_back(p.get<std::string>());
  }
}

std::string RateLimits::ClientOf(const HttpRequest& request) const {
  // Any client can write the header, so it counts only when the peer is on the list.
  if (std::find(forwardedFrom.begin(), forwardedFrom.end(), request.peer) == forwardedFrom.end()) return request.peer;
  std::string chain = request.Header("x-forwarded-for");
  const size_t comma = chain.rfind(',');
  std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
  last.erase(0, last.find_first_not_of(' '));
  last.erase(last.find_last_not_of(' ') + 1);
  // The length limit keeps a long header from becoming a long key.
  return last.empty() || last.size() > 64 ? request.peer : last;
}

}  // namespace sandbox
