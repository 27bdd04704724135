// The envelope of one request (2 KB JSON → form value) and one answer (4 KB JSON back
// from its scrambled form), each beside bare OpenSSL DES-CBC of the same bytes: the
// layers around the cipher (hex, Base64, scrambler) should cost less than the cipher.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "net/crypto/CryptoSettings.h"
#include "net/crypto/DESEncryption.h"
#include "net/crypto/Encrypt.h"
#include "net/crypto/Envelope.h"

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

BENCHMARK(BM_SealBody_2KB);
BENCHMARK(BM_BareDesEncrypt_2KB);
BENCHMARK(BM_OpenBody_4KB);
BENCHMARK(BM_BareDesDecrypt_4KB);
BENCHMARK(BM_DESEncryptHex_2KB);
BENCHMARK(BM_EncodeStr_4KBHex);
BENCHMARK(BM_DecodeStr_8KBHex);
BENCHMARK(BM_DESDnScript_4KB);
BENCHMARK(BM_ScrambleKey);

}  // namespace

BENCHMARK_MAIN();
