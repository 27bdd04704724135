// What an operator sees and bounds: health, readiness and metrics over HTTP, and the rate
// limits per user and per address, which answer with an error envelope.
#include <regex>
#include <sstream>

#include "server/Operability.h"
#include "server/SandboxConfig.h"
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

using namespace std::chrono_literals;
using sandbox::Metrics;
using sandbox::RateLimiter;

// The value of one sample line of the metrics text, or -1 when it is absent.
double Sample(const std::string& text, const std::string& series) {
  // The newline in front ties the match to the start of a line, and the space behind ties it to
  // the end of the series, so the # HELP and # TYPE lines that name the same metric do not match.
  // A series on the very first line of the text would count as absent.
  const size_t at = text.find("\n" + series + " ");
  if (at == std::string::npos) return -1;
  // The 2 skips that newline and that space; stod then reads up to the end of the line.
  return std::stod(text.substr(at + series.size() + 2));
}

// The buckets are cumulative: each counts the calls that took at most its bound. VEQ took 3 ms, 40
// ms and 2 s, so le 0.005 holds 1, le 0.05 and le 1 hold 2, le 2.5 holds 3, and the sum is 0.003 +
// 0.04 + 2 = 2.043 seconds.
TEST(SandboxMetrics, CountsByEndpointAndStatusWithCumulativeBuckets) {
  Metrics m;
  m.Count("VEQ", 200, 3ms);
  m.Count("VEQ", 200, 40ms);
  // Status 0 gets a request series of its own, yet its duration joins the same VEQ histogram,
  // which has no status label.
  m.Count("VEQ", 0, 2s);
  m.Count("healthz", 200, 10us);
  m.CountStoreError();
  m.CountRateLimited("user");
  const std::string text = m.Render();
  struct Case {
    const char* series;
    double value;
  } cases[] = {
      {"zarn_requests_total{endpoint=\"VEQ\",status=\"200\"}", 2},
      {"zarn_requests_total{endpoint=\"VEQ\",status=\"0\"}", 1},
      {"zarn_requests_total{endpoint=\"healthz\",status=\"200\"}", 1},
      {"zarn_request_duration_seconds_bucket{endpoint=\"VEQ\",le=\"0.001\"}", 0},
      {"zarn_request_duration_seconds_bucket{endpoint=\"VEQ\",le=\"0.005\"}", 1},
      {"zarn_request_duration_seconds_bucket{endpoint=\"VEQ\",le=\"0.05\"}", 2},
      {"zarn_request_duration_seconds_bucket{endpoint=\"VEQ\",le=\"1\"}", 2},
      {"zarn_request_duration_seconds_bucket{endpoint=\"VEQ\",le=\"2.5\"}", 3},
      {"zarn_request_duration_seconds_bucket{endpoint=\"VEQ\",le=\"+Inf\"}", 3},
      {"zarn_request_duration_seconds_count{endpoint=\"VEQ\"}", 3},
      {"zarn_request_duration_seconds_sum{endpoint=\"VEQ\"}", 2.043},
      {"zarn_store_errors_total", 1},
      {"zarn_rate_limited_total{scope=\"user\"}", 1},
      {"zarn_rate_limited_total{scope=\"address\"}", 0},
  };
  // The rendered text is attached to a failure, since a missing series only shows as -1.
  for (const auto& c : cases) EXPECT_NEAR(Sample(text, c.series), c.value, 1e-9) << c.series << "\n" << text;
  // Every line is a comment or "name{labels} value", as scrapers read it.
  const std::regex line(R"((# (HELP|TYPE) .*)|([a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? [0-9.e+-]+))");
  std::istringstream lines(text);
  // regex_match must cover the whole line, so an empty line, trailing text or a value such as nan
  // fails here.
  for (std::string l; std::getline(lines, l);) EXPECT_TRUE(std::regex_match(l, line)) << l;
}

// The path is the client's choice, so a path outside the known names falls under "other" instead
// of adding a series of its own.
TEST(SandboxMetrics, EndpointLabelsAreBounded) {
  EXPECT_EQ(Metrics::EndpointOf("/v1/VEQ"), "VEQ");
  EXPECT_EQ(Metrics::EndpointOf("/healthz"), "healthz");
  EXPECT_EQ(Metrics::EndpointOf("/pay/notify"), "notify");
  EXPECT_EQ(Metrics::EndpointOf("/v1/ZZZ"), "other");
  // Copied into a label, the quote and brace in this path would end the label early and break the
  // line format.
  EXPECT_EQ(Metrics::EndpointOf("/any/thing\"}"), "other");
}

// The limiter gives 2 tokens a second and holds 3. The burst empties the bucket at t0; 400 ms
// later it holds 0.8 of a token, which is refused, and at 500 ms it holds 1.0. The refused try
// must not cost the fraction already gained, or the take at 500 ms would fail.
TEST(SandboxRateLimiter, TakesABurstThenRefillsAtItsRate) {
  RateLimiter limiter(2, 3);
  const auto t0 = std::chrono::system_clock::time_point(1000s);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("u", t0)) << i;
  EXPECT_FALSE(limiter.Take("u", t0));
  EXPECT_TRUE(limiter.Take("other", t0));  // each key has its own bucket
  EXPECT_FALSE(limiter.Take("u", t0 + 400ms));
  EXPECT_TRUE(limiter.Take("u", t0 + 500ms));  // one token back after half a second
  EXPECT_FALSE(limiter.Take("u", t0 + 500ms));
  // Full buckets are forgotten once a refill time has passed.
  EXPECT_TRUE(limiter.Take("late", t0 + 10s));
  // An empty bucket of 3 is full again after 1.5 s, so by 10 s "u" and "other" are dropped. Only
  // "late", which has just spent a token, remains.
  EXPECT_EQ(limiter.Keys(), 1u);
  // A rate and burst of zero switch the limit off instead of refusing everything.
  RateLimiter off(0, 0);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.Take("u", t0));
}

TEST(SandboxRateLimits, TheClientBehindATrustedProxyIsTheLastForwardedHop) {
  sandbox::SandboxConfig config;
  // Only peers listed here have their forwarded header believed.
  config.Merge({{"rate_limits", {{"forwarded_from", {"127.0.0.1"}}}}});
  const sandbox::RateLimits limits(config);
  struct Case {
    const char* peer;
    const char* forwarded;
    const char* client;
  } cases[] = {
      {"127.0.0.1", "203.0.113.7", "203.0.113.7"},
      {"127.0.0.1", "10.0.0.1, 203.0.113.7", "203.0.113.7"},  // what the client wrote itself comes first
      {"127.0.0.1", "", "127.0.0.1"},
      {"192.0.2.5", "203.0.113.7", "192.0.2.5"},  // not a proxy: its header is its own word
  };
  for (const auto& c : cases) {
    sandbox::HttpRequest r;
    r.peer = c.peer;
    // An empty string in the table means no header at all, not a header with an empty value.
    if (*c.forwarded) r.headers["x-forwarded-for"] = c.forwarded;
    EXPECT_EQ(limits.ClientOf(r), c.client) << c.peer << " / " << c.forwarded;
  }
}

// A forwarded scheme other than a known one falls back to http, while a host that cannot be one
// discards the pair and gives the fallback address whole.
TEST(SandboxOperability, AddressesInAnswersKeepTheSchemeTheClientCameBy) {
  struct Case {
    const char* host;
    const char* proto;
    const char* base;
  } cases[] = {
      {"127.0.0.1:8443", "https", "https://127.0.0.1:8443/"},
      {"127.0.0.1:8080", "", "http://127.0.0.1:8080/"},
      {"127.0.0.1:8080", "gopher", "http://127.0.0.1:8080/"},
      {"bad host", "https", "http://fallback:1/"},
  };
  for (const auto& c : cases) {
    sandbox::HttpRequest r;
    r.headers["host"] = c.host;
    if (*c.proto) r.headers["x-forwarded-proto"] = c.proto;
    EXPECT_EQ(sandbox::SandboxCore::BaseFor(r, "http://fallback:1/"), c.base) << c.host << " " << c.proto;
  }
}

// The exact counts rely on a fresh harness: Register makes the single DGG call, and the vxd and
// healthz calls come before the metrics are read.
TEST(SandboxOperability, HealthReadinessAndMetricsOverHttp) {
  Harness h;
  const Account a = h.Register("device-ops");
  EXPECT_EQ(h.Call("vxd", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Code(), 0);
  EXPECT_EQ(HttpCall(h.port(), "GET", "/healthz").status, 200);
  EXPECT_EQ(HttpCall(h.port(), "GET", "/readyz").status, 200);
  const RawResponse metrics = HttpCall(h.port(), "GET", "/metrics");
  ASSERT_EQ(metrics.status, 200);
  // rfind from position 0 is a prefix test, so parameters after the version are accepted.
  EXPECT_EQ(metrics.headers.at("content-type").rfind("text/plain; version=0.0.4", 0), 0u);
  EXPECT_EQ(Sample(metrics.body, "zarn_requests_total{endpoint=\"DGG\",status=\"200\"}"), 1);
  EXPECT_EQ(Sample(metrics.body, "zarn_requests_total{endpoint=\"vxd\",status=\"200\"}"), 1);
  EXPECT_EQ(Sample(metrics.body, "zarn_requests_total{endpoint=\"healthz\",status=\"200\"}"), 1);
  EXPECT_EQ(Sample(metrics.body, "zarn_request_duration_seconds_count{endpoint=\"vxd\"}"), 1);
  EXPECT_EQ(Sample(metrics.body, "zarn_store_errors_total"), 0);
}

// The harness clock stands still between calls, so user a's two tokens do not refill however
// slowly the test runs. The third call is refused, and moving the clock by 1000 ms gives back
// exactly one token.
TEST(SandboxOperability, AUserPastTheLimitGetsTheErrorEnvelopeUntilTheBucketRefills) {
  Harness h(nlohmann::json{{"rate_limits", {{"user_per_second", 1}, {"user_burst", 2}}}});
  const Account a = h.Register("device-busy");
  const Account b = h.Register("device-calm");
  const nlohmann::json asA = {{"verifyinfo", Harness::VerifyInfo(a)}};
  EXPECT_EQ(h.Call("vxd", asA, a).Code(), 0);
  EXPECT_EQ(h.Call("vxd", asA, a).Code(), 0);
  const ApiReply refused = h.Call("vxd", asA, a);
  // The refusal is told by the code in the envelope; the HTTP status stays 200.
  EXPECT_EQ(refused.httpStatus, 200);
  EXPECT_EQ(refused.Code(), 1201);
  EXPECT_EQ(refused.Msg(), "请求过于频繁，请稍后再试");
  EXPECT_EQ(h.Call("vxd", {{"verifyinfo", Harness::VerifyInfo(b)}}, b).Code(), 0);  // another user is served
  h.Advance(1000ms);
  EXPECT_EQ(h.Call("vxd", asA, a).Code(), 0);
  EXPECT_EQ(Sample(HttpCall(h.port(), "GET", "/metrics").body, "zarn_rate_limited_total{scope=\"user\"}"), 1);
}

// The two registrations use up the address's burst of 2, so the third device is refused with no
// user id involved.
TEST(SandboxOperability, AnAddressPastTheLimitIsRefusedEvenBeforeSigningIn) {
  Harness h(nlohmann::json{{"rate_limits", {{"address_per_second", 1}, {"address_burst", 2}}}});
  h.Register("device-1");
  h.Register("device-2");
  const ApiReply refused = h.Call("DGG", {{"device_id", "device-3"}, {"channel", "zarn_test"}});
  EXPECT_EQ(refused.Code(), 1201);
  EXPECT_EQ(refused.Msg(), "请求过于频繁，请稍后再试");
  h.Advance(1000ms);
  // Register itself expects code 0, so this checks that the refused device gets in with the
  // refilled token.
  h.Register("device-3");
}

}  // namespace
}  // namespace sandbox_test
