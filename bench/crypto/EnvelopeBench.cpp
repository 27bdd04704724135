// The envelope of one request (2 KB JSON → form value) and one answer (4 KB JSON back
// from its scrambled form), each beside bare OpenSSL DES-CBC of the same bytes: the
// layers around the cipher (hex, Base64, scrambler) should cost less than the cipher.
// Then a question's whole way as the app makes it, beside bare DES of its bytes: the
// request's JSON from the body recipe, sealed under a fresh request key and form-encoded;
// the answer opened and parsed. The ratios of both pairs are printed at the end.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "account/ClientStoredServerData.h"
#include "net/SerParaAppend.h"
#include "net/WWWFormUtil.h"
#include "crypto/CryptoSettings.h"
#include "crypto/DESEncryption.h"
#include "crypto/Encrypt.h"
#include "crypto/Envelope.h"
#include "platform/core/Files.h"
#include "support/JsonText.h"

namespace {

using namespace ZarnGame::Encryption;

const std::string kKey = Envelope::RequestKey("10086");

// A JSON body of exactly `size` bytes, ASCII as the app's writer makes it (Chinese as \u escapes).
std::string Body(size_t size) {
  std::string json = R"({"verifyinfo":{"UserID":"10086","TokenID":"5f3c9a1e7b2d48c6","channel":"zarn_desktop"},"question":[)";
  const std::string turn = R"({"role":"user","content":"\u4F60\u597D\uFF0C\u8BF7\u5E2E\u6211\u5199\u4E00\u6BB5\u8BDD"},)";
  while (json.size() + turn.size() + 64 < size) json += turn;
  json.pop_back();
  json += R"(],"chatId":"","skey":")";
  json += std::string(size - json.size() - 2, 'k');
  json += "\"}";
  return json;
}

bool Setup() {
  std::ifstream in(ZARN_SOURCE_DIR "/resources/settings/defaults.json");
  std::stringstream ss;
  ss << in.rdbuf();
  return ApplyCryptoSettings(nlohmann::json::parse(ss.str()));
}
const bool kReady = Setup();

// Bare DES-CBC: cipher fetched and context made once, key = IV, PKCS7.
struct BareDes {
  EVP_CIPHER* cipher = nullptr;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  BareDes() {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    cipher = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
  }
  size_t Run(const std::string& in, std::string& out, bool encrypt) {
    const auto* key = reinterpret_cast<const unsigned char*>(kKey.data());
    out.resize(in.size() + 8);
    int n = 0, last = 0;
    EVP_CipherInit_ex2(ctx, cipher, key, key, encrypt ? 1 : 0, nullptr);
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last);
    out.resize(static_cast<size_t>(n + last));
    return out.size();
  }
};

BareDes& Bare() {
  static BareDes bare;
  return bare;
}

void BM_SealBody_2KB(benchmark::State& state) {
  const std::string body = Body(2048);
  for (auto _ : state) benchmark::DoNotOptimize(Envelope::SealBody(body, kKey));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_BareDesEncrypt_2KB(benchmark::State& state) {
  const std::string body = Body(2048);
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(Bare().Run(body, out, true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_OpenBody_4KB(benchmark::State& state) {
  const std::string answer = Body(4096);
  const std::string sealed = Envelope::SealBody(answer, kKey);
  if (Envelope::OpenBody(sealed, kKey) != answer) state.SkipWithError("the answer does not open");
  for (auto _ : state) benchmark::DoNotOptimize(Envelope::OpenBody(sealed, kKey));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}

void BM_BareDesDecrypt_4KB(benchmark::State& state) {
  const std::string answer = Body(4096);
  std::string cipher, out;
  Bare().Run(answer, cipher, true);
  for (auto _ : state) benchmark::DoNotOptimize(Bare().Run(cipher, out, false));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}

// The layers one by one, to see what the envelope spends beyond the cipher.
void BM_DESEncryptHex_2KB(benchmark::State& state) {
  const std::string body = Body(2048);
  for (auto _ : state) benchmark::DoNotOptimize(DESEncryption::DESEncrypt(body, kKey, false));
}

void BM_EncodeStr_4KBHex(benchmark::State& state) {
  const std::string hex = DESEncryption::DESEncrypt(Body(2048), kKey, false);
  for (auto _ : state) benchmark::DoNotOptimize(Encrypt::EncodeStr(hex, false));
}

void BM_DecodeStr_8KBHex(benchmark::State& state) {
  const std::string scrambled = Encrypt::EncodeStr(DESEncryption::DESEncrypt(Body(4096), kKey, false), false);
  for (auto _ : state) benchmark::DoNotOptimize(Encrypt::DecodeStr(scrambled));
}

void BM_DESDnScript_4KB(benchmark::State& state) {
  const std::string hex = DESEncryption::DESEncrypt(Body(4096), kKey, false);
  for (auto _ : state) benchmark::DoNotOptimize(DESEncryption::DESDnScript(hex, kKey));
}

void BM_ScrambleKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Envelope::ScrambleKey(kKey));
}

// ---- a question's whole way

// The conversation context a question carries (the newest three entries), about 2 KB of
// request JSON once written with its Chinese escaped.
std::string Context() {
  nlohmann::ordered_json context = nlohmann::ordered_json::array();
  std::string answer;
  while (answer.size() < 900) answer += "先把问题拆成几个小步骤，每一步都写清楚要做什么。";
  context.push_back({{"user", "怎么安排一天的学习时间？"}});
  context.push_back({{"assistant", answer}});
  context.push_back({{"user", "再详细说说第二点"}});
  return ZarnGame::JsonText::Write(context);
}

// An answer as the server sends it: about 4 KB of JSON.
std::string AnswerJson() {
  std::string text, json;
  while (json.size() < 4096) {
    text += "第一步，先确定目标；第二步，把目标拆成每天能完成的小任务。\n";
    nlohmann::ordered_json answer = {{"code", 0}, {"msg", "ok"}, {"status", 1},
                                     {"data", {{"success", 1}, {"answer", text}, {"chat_user", "u-10086"},
                                               {"chatId", "c-5f3c9a1e"}, {"type", 1}}}};
    json = ZarnGame::JsonText::Write(answer);
  }
  return json;
}

struct Question {
  std::string context = Context();
  std::string request;  // the JSON the recipe makes
  std::string answer = AnswerJson();
  std::string sealedAnswer;
  Question() {
    // The stored identity the recipe and the request key read.
    const auto dir = std::filesystem::temp_directory_path() / ("zarn-envelope-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::SetPersistentDataPath(dir.string());
    platform::SetResourceRoot(ZARN_RESOURCE_DIR);  // the project identifiers name the channel
    ZarnGame::Data::ClientStoredServerData::SetUserID("10086");
    ZarnGame::Data::ClientStoredServerData::SetTokenID("5f3c9a1e7b2d48c6");
    request = SerParaAppend::AskQuestion(context, "u-10086", "c-5f3c9a1e", "k-2b7d");
    sealedAnswer = Envelope::SealBody(answer, kKey);
  }
  static Question& Get() {
    static Question q;
    return q;
  }
};

void BM_QuestionRequest(benchmark::State& state) {
  Question& q = Question::Get();
  for (auto _ : state) {
    const std::string json = SerParaAppend::AskQuestion(q.context, "u-10086", "c-5f3c9a1e", "k-2b7d");
    benchmark::DoNotOptimize(platform::net::EncodeForm(ZarnGame::WWWFormUtil::CustomData(json)));
  }
  state.counters["json_bytes"] = static_cast<double>(q.request.size());
}

void BM_QuestionAnswer(benchmark::State& state) {
  Question& q = Question::Get();
  for (auto _ : state) {
    auto parsed = ZarnGame::JsonText::ParseUnordered(Envelope::OpenBody(q.sealedAnswer, kKey));
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["json_bytes"] = static_cast<double>(q.answer.size());
}

void BM_BareDesEncrypt_Request(benchmark::State& state) {
  const std::string& body = Question::Get().request;
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(Bare().Run(body, out, true));
}

void BM_BareDesDecrypt_Answer(benchmark::State& state) {
  std::string cipher, out;
  Bare().Run(Question::Get().answer, cipher, true);
  for (auto _ : state) benchmark::DoNotOptimize(Bare().Run(cipher, out, false));
}

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) ns_[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio(const char* what, std::initializer_list<const char*> ours, std::initializer_list<const char*> bare) {
    double a = 0, b = 0;
    for (const char* n : ours) a += Ns(n);
    for (const char* n : bare) b += Ns(n);
    if (a > 0 && b > 0) std::printf("%-58s %8.0f ns / %8.0f ns = %.2fx\n", what, a, b, a / b);
  }

 private:
  double Ns(const char* name) const {
    auto it = ns_.find(name);
    return it == ns_.end() ? 0 : it->second;
  }
  std::map<std::string, double> ns_;
};

BENCHMARK(BM_SealBody_2KB);
BENCHMARK(BM_BareDesEncrypt_2KB);
BENCHMARK(BM_OpenBody_4KB);
BENCHMARK(BM_BareDesDecrypt_4KB);
BENCHMARK(BM_DESEncryptHex_2KB);
BENCHMARK(BM_EncodeStr_4KBHex);
BENCHMARK(BM_DecodeStr_8KBHex);
BENCHMARK(BM_DESDnScript_4KB);
BENCHMARK(BM_ScrambleKey);
BENCHMARK(BM_QuestionRequest);
BENCHMARK(BM_QuestionAnswer);
BENCHMARK(BM_BareDesEncrypt_Request);
BENCHMARK(BM_BareDesDecrypt_Answer);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.PrintRatio("seal 2 KB + open 4 KB, to bare DES of the same bytes", {"BM_SealBody_2KB", "BM_OpenBody_4KB"},
                      {"BM_BareDesEncrypt_2KB", "BM_BareDesDecrypt_4KB"});
  reporter.PrintRatio("question: JSON, seal, form + open, parse, to bare DES", {"BM_QuestionRequest", "BM_QuestionAnswer"},
                      {"BM_BareDesEncrypt_Request", "BM_BareDesDecrypt_Answer"});
  benchmark::Shutdown();
  return 0;
}
