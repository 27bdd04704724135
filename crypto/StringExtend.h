#pragma once
// The decryption switch of stored and shipped texts: AES (Base64 under a Base64 key)
// or DES (hex under an 8-letter key).
#include <optional>
#include <string>
#include <string_view>

#include "crypto/EncryptionType.h"

namespace ZarnGame {

class StringExtend {
 public:
  // The AES key used when a call names none (the local data AES key, a setting).
  static void SetBuiltInAesKey(std::string key);

  // data unchanged when isLoadEncryptionData is false; otherwise AES → AesDecryptor_Base64
  // (key, or the built-in key when none), DES → DESDnScript(data, key). Throws
  // Encryption::CryptoError on any failure.
  static std::string LoadEncryptionData(std::string_view data, EncryptionType encryptionType,
                                        bool isLoadEncryptionData, std::optional<std::string_view> key = std::nullopt);
  // The same switch; a failure logs "解密失败：******************  " with the reason
  // and gives "".
  static std::string EncryptionData(std::string_view data, EncryptionType encryptionType,
                                    std::optional<std::string_view> key = std::nullopt);
  // The first 8 characters (UTF-16 units, as the text fields count); all of a shorter text.
  static std::string SubStr0_8(std::string_view data);
};

}  // namespace ZarnGame
