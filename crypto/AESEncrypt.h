#pragma once
// AES for the local store and resource texts (ECB, PKCS7 unless said otherwise).
// The key length picks the cipher: 16, 24 or 32 bytes → AES-128, -192 or -256.
// Every text function returns nothing on any failure; the file functions throw.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ZarnGame::Encryption {

class AESEncrypt {
 public:
  // Key is Base64 text of the raw key (32 letters → 24 bytes → AES-192).
  // Text → Base64 of the cipher bytes.
  static std::optional<std::string> AesEncryptor_Base64(std::string_view EncryptStr, std::string_view Key);
  // Base64 cipher text → text.
  static std::optional<std::string> AesDecryptor_Base64(std::string_view DecryptStr, std::string_view Key);

  // Key is the UTF-8 bytes of key; cipher text in Base64. Empty str gives nothing.
  static std::optional<std::string> AesEncrypt(std::string_view str, std::string_view key);
  static std::optional<std::string> AesDecrypt(std::string_view str, std::string_view key);

  // Key is hex; cipher text is upper-case hex (read as StrToHexByte does). Empty str gives nothing.
  static std::optional<std::string> AesEncryptor_Hex(std::string_view str, std::string_view key);
  static std::optional<std::string> AesDecryptor_Hex(std::string_view str, std::string_view key);

  // AES-256-CBC: key = the 32 letters of GetMD532(password), IV = letters 8..23 of it.
  // Throw CryptoError on failure.
  static std::vector<uint8_t> AESEncryptFile(std::span<const uint8_t> bsFile, std::string_view password);
  static std::vector<uint8_t> AESDecryptFile(std::span<const uint8_t> bsFile, std::string_view password);

  // Spaces removed; an odd last digit is read on its own ("F" → 0x0F). Nothing when a
  // character is not a hex digit.
  static std::optional<std::vector<uint8_t>> StrToHexByte(std::string_view hexString);
  // Upper-case, two digits a byte; no bytes → "".
  static std::string ToHexString(std::span<const uint8_t> bytes);
};

}  // namespace ZarnGame::Encryption
