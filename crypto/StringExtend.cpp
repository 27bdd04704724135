/*
 * Routes a text to the AES or DES decryptor by its type, with two ways of failing:
 * LoadEncryptionData lets the exception out, EncryptionData turns it into an empty string. Both go
 * through Decrypt. The built-in AES key is the only shared state, kept under a mutex, and must be
 * set before an AES call that names no key.
 */
#include "crypto/StringExtend.h"

#include <mutex>

#include "crypto/AESEncrypt.h"
#include "crypto/CryptoError.h"
#include "crypto/DESEncryption.h"
#include "support/Log.h"
#include "support/Utf16.h"

namespace ZarnGame {
namespace {

std::mutex g_mutex;
std::string g_builtInAesKey;

// Returns a copy, so decryption runs without the lock and a concurrent key change cannot touch the
// string in use.
std::string BuiltInAesKey() {
  std::lock_guard lock(g_mutex);
  return g_builtInAesKey;
}

std::string Decrypt(std::string_view data, EncryptionType type, std::optional<std::string_view> key) {
  using namespace Encryption;
  switch (type) {
    case EncryptionType::AES: {
      // Only an absent key falls back; one given but empty is refused below.
      const std::string aesKey = key ? std::string(*key) : BuiltInAesKey();
      if (aesKey.empty()) throw CryptoError("no AES key (the built-in key is not set up)");
      auto plain = AESEncrypt::AesDecryptor_Base64(data, aesKey);
      if (!plain) throw CryptoError("AES decryption failed (not Base64, wrong key or bad padding)");
      return std::move(*plain);
    }
    case EncryptionType::DES:
      if (!key) throw CryptoError("no DES key given");
      return DESEncryption::DESDnScript(data, *key);
  }
  // Reached only for a value outside the enumerators.
  return std::string(data);
}

}  // namespace

void StringExtend::SetBuiltInAesKey(std::string key) {
  std::lock_guard lock(g_mutex);
  g_builtInAesKey = std::move(key);
}

std::string StringExtend::LoadEncryptionData(std::string_view data, EncryptionType encryptionType,
                                             bool isLoadEncryptionData, std::optional<std::string_view> key) {
  if (!isLoadEncryptionData) return std::string(data);
  return Decrypt(data, encryptionType, key);
}

std::string StringExtend::EncryptionData(std::string_view data, EncryptionType encryptionType,
                                         std::optional<std::string_view> key) {
  try {
    return Decrypt(data, encryptionType, key);
  } catch (const Encryption::CryptoError& e) {
    Log::E(std::string("解密失败：******************  ") + e.what());
    return {};
  }
}

std::string StringExtend::SubStr0_8(std::string_view data) { return Utf16::Left(data, 8); }

}  // namespace ZarnGame
