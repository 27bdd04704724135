#pragma once
// Single DES in CBC with PKCS7, the cipher of the app-server envelope and of the
// shipped tables. Key and IV are 8 bytes. Failures throw CryptoError.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ZarnGame::Encryption {

class DESEncryption {
 public:
  // key = IV = the bytes of key: ASCII when isNormal (a non-ASCII character reads as
  // '?'), UTF-8 otherwise. Returns the cipher bytes as upper-case hex.
  static std::string DESEncrypt(std::string_view content, std::string_view key, bool isNormal);
  // key = IV = the ASCII bytes of skey; content is hex of either case (an odd last
  // digit is ignored). Throws on a non-hex character, a byte count that is not a
  // multiple of 8, bad padding (the wrong key) or a key that is not 8 bytes.
  static std::string DESDnScript(std::string_view content, std::string_view skey);

  // The separate key and IV of the Base64 variant (settings). False, with *error, when
  // either is not 8 bytes.
  static bool SetBase64KeyIv(std::string key, std::string iv, std::string* error = nullptr);
  // Text ↔ Base64 cipher text under that key and IV. Throws until they are set.
  static std::string DESBase64Encrypt(std::string_view strSource);
  static std::string DESBase64Decrypt(std::string_view Source);

  // Whole-file transforms; key = IV = the first 8 bytes of SHA-1 of keyString. The
  // result replaces savePath only when the transform succeeded. Throws on failure.
  static void EncryptFile(const std::string& filePath, const std::string& savePath, std::string_view keyString);
  static void DecryptFile(const std::string& filePath, const std::string& savePath, std::string_view keyString);

  // CRC-16/MODBUS (init 0xFFFF, reflected 0xA001, no final XOR), high byte first;
  // empty data gives {0, 0}.
  static std::array<uint8_t, 2> CRC16(std::span<const uint8_t> data);
  // CRC16 of the UTF-8 of content, the two bytes read back as UTF-8 text.
  static std::string ToCRC16(std::string_view content);
};

}  // namespace ZarnGame::Encryption
