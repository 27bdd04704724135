/*
 * Fetches the ciphers and digests on first use, then hands out the shared pointers for the rest of
 * the process. Run resolves its cipher through the same lookup, checks the lengths, and streams
 * the input through a context of its own. Only the fetched table is shared, and nothing writes to
 * it after Init, so calls on several threads need no further lock.
 */
#include "crypto/OpenSsl.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "crypto/CryptoError.h"

namespace ZarnGame::Encryption::detail {
namespace {

struct Backend {
  // Indexed by CipherId, so the names in Init must stay in the enum's order; a null entry is a
  // failed fetch.
  EVP_CIPHER* ciphers[5] = {};
  EVP_MD* md5 = nullptr;
  EVP_MD* sha1 = nullptr;
};

std::once_flag g_once;
Backend g_backend;

// Single DES lives in the legacy provider; loading any provider by hand stops the
// default one from loading on its own, so both are loaded. Done once: fetching per
// call costs more than encrypting a request body.
void Init() {
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
  static constexpr const char* kNames[5] = {"DES-CBC", "AES-128-ECB", "AES-192-ECB", "AES-256-ECB", "AES-256-CBC"};
  for (int i = 0; i < 5; ++i) g_backend.ciphers[i] = EVP_CIPHER_fetch(nullptr, kNames[i], nullptr);
  g_backend.md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  g_backend.sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  // A failed fetch leaves reasons on this thread's error queue; they are not ours to report.
  ERR_clear_error();
}

const Backend& Get() {
  // Threads arriving during the first Init wait for it to finish.
  std::call_once(g_once, Init);
  return g_backend;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// OpenSSL takes int lengths; larger inputs go through in slices of this size
// (a multiple of every block size).
constexpr size_t kSlice = size_t{1} << 30;

[[noreturn]] void Fail(const char* what) {
  ERR_clear_error();
  throw CryptoError(what);
}

}  // namespace

const EVP_CIPHER* Cipher(CipherId id) {
  // A missing algorithm surfaces here and not in Init, so AES still works where the legacy
  // provider is absent.
  const EVP_CIPHER* c = Get().ciphers[static_cast<int>(id)];
  if (!c) {
    throw CryptoError(id == CipherId::DesCbc ? "DES-CBC is not available (OpenSSL legacy provider missing)"
                                             : "AES cipher is not available in this OpenSSL");
  }
  return c;
}

const EVP_MD* Md5() {
  const EVP_MD* md = Get().md5;
  if (!md) throw CryptoError("MD5 is not available in this OpenSSL");
  return md;
}

const EVP_MD* Sha1() {
  const EVP_MD* md = Get().sha1;
  if (!md) throw CryptoError("SHA-1 is not available in this OpenSSL");
  return md;
}

bool AesEcbFor(size_t keyBytes, CipherId* id) {
  switch (keyBytes) {
    case 16: *id = CipherId::Aes128Ecb; return true;
    case 24: *id = CipherId::Aes192Ecb; return true;
    case 32: *id = CipherId::Aes256Ecb; return true;
    default: return false;
  }
}

void Run(CipherId id, std::span<const uint8_t> key, std::span<const uint8_t> iv, bool encrypt,
         std::span<const uint8_t> input, std::string& out) {
  const EVP_CIPHER* cipher = Cipher(id);
  if (key.size() != static_cast<size_t>(EVP_CIPHER_get_key_length(cipher))) {
    throw CryptoError("wrong key length: " + std::to_string(key.size()) + " bytes, the cipher needs " +
                      std::to_string(EVP_CIPHER_get_key_length(cipher)));
  }
  // ECB modes report an IV length of 0, so the caller must pass an empty iv for them.
  const size_t ivLength = static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher));
  if (iv.size() != ivLength) throw CryptoError("wrong IV length: " + std::to_string(iv.size()) + " bytes");
  const size_t block = static_cast<size_t>(EVP_CIPHER_get_block_size(cipher));
  // PKCS7 always adds at least one byte, so even an empty text encrypts to one full block and
  // valid cipher text is never empty.
  if (!encrypt && (input.empty() || input.size() % block != 0)) {
    throw CryptoError("cipher text of " + std::to_string(input.size()) + " bytes is not a whole number of " +
                      std::to_string(block) + "-byte blocks");
  }

  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) Fail("out of memory for a cipher context");
  if (EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), ivLength ? iv.data() : nullptr, encrypt ? 1 : 0, nullptr) != 1) {
    Fail("cipher set-up failed");
  }

  const size_t start = out.size();
  // Room for the padding block: 20 bytes under AES reserve 36, Update writes 16 and Final 16, and
  // the last resize trims to 32. The input must not view out, whose buffer may move here.
  out.resize(start + input.size() + block);
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
  size_t written = 0;
  for (size_t done = 0; done < input.size();) {
    const size_t n = std::min(kSlice, input.size() - done);
    int got = 0;
    if (EVP_CipherUpdate(ctx.get(), dst + written, &got, input.data() + done, static_cast<int>(n)) != 1) {
      out.resize(start);
      Fail("cipher failed");
    }
    written += static_cast<size_t>(got);
    done += n;
  }
  int last = 0;
  if (EVP_CipherFinal_ex(ctx.get(), dst + written, &last) != 1) {
    // Update may have written decrypted blocks before the padding is checked, so they are cut off
    // ahead of the throw.
    out.resize(start);
    Fail(encrypt ? "cipher failed" : "bad padding (wrong key or damaged cipher text)");
  }
  written += static_cast<size_t>(last);
  out.resize(start + written);
}

}  // namespace ZarnGame::Encryption::detail
