// One pre-answer + answer round trip through SandboxCore::Dispatch on the calling
// thread, without sockets: the handler path alone (envelope, store, answerer, seal),
// as the load benchmark's clients drive it. Reports the time of one round trip.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "crypto/Envelope.h"
#include "platform/net/HttpClient.h"
#include "crypto/MD5Encrypt.h"
#include "server/Sandbox.h"

namespace {

namespace crypto = ZarnGame::Encryption;

struct User {
  std::string userid, token, key, keyHeader, auth;
};

// Builds the request as Dispatch takes it, past the HTTP parsing: lower-case header names, and the
// JSON sealed under the user's key in form field C. An anonymous user has no auth, so the
// authorization header is left out.
sandbox::HttpRequest Request(const std::string& path, const User& u, const std::string& json) {
  sandbox::HttpRequest r;
  r.method = "POST";
  r.path = path;
  r.headers["host"] = "127.0.0.1";
  r.headers["content-type"] = "application/x-www-form-urlencoded";
  r.headers["key"] = u.keyHeader;
  if (!u.auth.empty()) r.headers["authorization"] = u.auth;
  r.body = "C=" + platform::net::UrlEncode(crypto::Envelope::SealBody(json, u.key));
  return r;
}

// Dispatch answers at once without an upstream.
nlohmann::json Call(sandbox::SandboxCore& core, const sandbox::HttpRequest& request, const std::string& key) {
  // Captured by reference, which holds only because the callback runs before Dispatch returns; if
  // it has not run, or the status is not 200, the result is null.
  std::optional<sandbox::HttpResponse> response;
  core.Dispatch(request, "http://127.0.0.1/", [&](sandbox::HttpResponse r) { response = std::move(r); });
  if (!response || response->status != 200) return nullptr;
  // With exceptions off, bad JSON gives a discarded value, which the is_object() test in the loop
  // counts as an error.
  return nlohmann::json::parse(crypto::Envelope::OpenBody(response->body, key), nullptr, false);
}

nlohmann::json VerifyInfo(const User& u) { return {{"UserID", u.userid}, {"TokenID", u.token}, {"channel", "bench"}}; }

void BM_PreAnswerAndAnswer(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zarn-server-dispatch-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data()) ? pattern : std::string();
  sandbox::SandboxConfig config;
  // The handler path itself: no rate limit takes part.
  config.Merge({{"membership", {{"user_type", 1}, {"days", 365}}},
                {"rate_limits", {{"user_per_second", 0}, {"address_per_second", 0}}}});
  sandbox::SandboxCore core(std::move(config), dir + "/bench.sqlite3", sandbox::SandboxClock(), nullptr);

  User anonymous;
  anonymous.key = crypto::Envelope::RequestKey("");
  anonymous.keyHeader = crypto::Envelope::ScrambleKey(anonymous.key);
  // Registration happens once, before the timed loop, under the key for the empty user id; the
  // answer's userid and tokenid then give the key and the authorization for all later requests.
  const auto reg = Call(core, Request("/v1/DGG", anonymous, nlohmann::json{{"device_id", "bench-0"}}.dump()), anonymous.key);
  User u;
  u.userid = reg["data"]["userid"];
  u.token = reg["data"]["tokenid"];
  u.key = crypto::Envelope::RequestKey(u.userid);
  u.keyHeader = crypto::Envelope::ScrambleKey(u.key);
  u.auth = crypto::MD5Encrypt::Md5(u.userid, u.token);

  // Sealed once and sent again each time, so its building is not in the measured time. The answer
  // request below has to be built inside the loop, since it carries the chat_user and skey of the
  // slot just opened.
  const auto pre = Request("/v1/REQ", u,
                           nlohmann::json{{"verifyinfo", VerifyInfo(u)}, {"role_id", ""}, {"chatId", "bc0"},
                                          {"qa_postion", "chat"}, {"id", ""}}
                               .dump());
  int64_t errors = 0;
  for (auto _ : state) {
    const auto slot = Call(core, pre, u.key);
    const auto& d = slot["data"];
    const auto answer = Call(core,
                             Request("/v1/VEQ", u,
                                     nlohmann::json{{"verifyinfo", VerifyInfo(u)},
                                                    {"question", nlohmann::json::array({{{"user", "怎么提高工作效率？"}}})},
                                                    {"chat_user", d.value("chat_user", "")}, {"chatId", "bc0"},
                                                    {"skey", d.value("skey", "")}}
                                         .dump()),
                             u.key);
    if (!answer.is_object() || answer.value("code", -1) != 0) ++errors;
  }
  state.counters["errors"] = static_cast<double>(errors);
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

// No fixed iteration count: the library chooses one, and may call the function several times, each
// call with a folder and a user of its own.
BENCHMARK(BM_PreAnswerAndAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  // A failed load ends the program with 1 before anything is measured.
  if (!sandbox::LoadSettings({}, &error)) {
    std::fprintf(stderr, "bench_sandbox_dispatch: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
