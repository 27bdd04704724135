#pragma once
// MD5 digests as 32 lower-case hex digits.
#include <string>
#include <string_view>

namespace ZarnGame::Encryption {

class MD5Encrypt {
 public:
  static std::string Md5(std::string_view str);
  // Md5(strSource + the first 8 characters of key) — the request authorization value.
  // Throws CryptoError when key has fewer than 8 characters.
  static std::string Md5(std::string_view strSource, std::string_view key);
  static std::string GetMD532(std::string_view myString);
};

}  // namespace ZarnGame::Encryption
