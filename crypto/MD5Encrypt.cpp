#include "crypto/MD5Encrypt.h"

#include "crypto/Codec.h"
#include "crypto/CryptoError.h"
#include "crypto/Digest.h"
#include "support/Utf16.h"

namespace ZarnGame::Encryption {

std::string MD5Encrypt::Md5(std::string_view str) {
  const auto digest = Digest::Md5(str);
  std::string out;
  detail::AppendHex(out, digest, false);
  return out;
}

std::string MD5Encrypt::Md5(std::string_view strSource, std::string_view key) {
  // Characters are counted as the app's text fields count them (UTF-16 units).
  if (Utf16::CountUnits(key) < 8) throw CryptoError("the authorization key has fewer than 8 characters");
  const auto prefix = Utf16::TakeUnits(key, 8);
  std::string text(strSource);
  text += prefix.text;
  // Eight units ending inside a pair keep half a character, which UTF-8 writes as U+FFFD.
  if (prefix.splitsPair) text += "\xEF\xBF\xBD";
  return Md5(text);
}

std::string MD5Encrypt::GetMD532(std::string_view myString) { return Md5(myString); }

}  // namespace ZarnGame::Encryption
