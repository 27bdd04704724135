#pragma once
// The digests and codecs the rest of the app needs beside the named ciphers: SHA-1,
// HMAC-SHA1 (the moderation service's request signature), Base64, hex and secure
// random bytes. All on OpenSSL.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ZarnGame::Encryption {

class Digest {
 public:
  using Bytes = std::vector<uint8_t>;

  static std::array<uint8_t, 16> Md5(std::span<const uint8_t> data);
  static std::array<uint8_t, 16> Md5(std::string_view data);
  static std::array<uint8_t, 20> Sha1(std::span<const uint8_t> data);
  static std::array<uint8_t, 20> Sha1(std::string_view data);
  // SHA-256 (the checksum the server gives for a download).
  static std::array<uint8_t, 32> Sha256(std::string_view data);
  static std::array<uint8_t, 20> HmacSha1(std::span<const uint8_t> key, std::span<const uint8_t> data);
  static std::array<uint8_t, 20> HmacSha1(std::string_view key, std::string_view data);
  // Base64 of the 20-byte HMAC-SHA1, as signed requests carry it.
  static std::string HmacSha1Base64(std::string_view key, std::string_view data);

  // Standard alphabet with '=' padding.
  static std::string Base64Encode(std::span<const uint8_t> bytes);
  static std::string Base64Encode(std::string_view bytes);
  // Strict: nothing for white space, letters outside the alphabet, a length that is not
  // a multiple of 4, misplaced '=' or non-zero unused bits. "" decodes to no bytes.
  static std::optional<Bytes> Base64Decode(std::string_view text);

  static std::string HexLower(std::span<const uint8_t> bytes);
  static std::string HexUpper(std::span<const uint8_t> bytes);
  // Even-length hex of either case; nothing otherwise.
  static std::optional<Bytes> HexDecode(std::string_view text);

  // Bytes from the operating system's secure generator; throws CryptoError when it fails.
  static Bytes SecureRandom(size_t count);
};

}  // namespace ZarnGame::Encryption
