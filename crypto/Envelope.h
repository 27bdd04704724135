#pragma once
// The app-server wire envelope, shared by the app, the reference server and the
// developer tool: a JSON body DES-encrypted under the request key (upper-case hex),
// then scrambled; the key travels scrambled in the "key" header.
#include <string>
#include <string_view>

namespace ZarnGame::Encryption {

class Envelope {
 public:
  // The first 8 digits of Md5(userId); with no user id, of Md5("").
  static std::string RequestKey(std::string_view userId);
  // The form value "C" (and an answer body): EncodeStr(DESEncrypt(json, key, false), false).
  static std::string SealBody(std::string_view json, std::string_view key);
  // The inverse of SealBody. Throws CryptoError.
  static std::string OpenBody(std::string_view body, std::string_view key);
  // The "key" header value: EncodeStr(key, true), 15 characters for an 8-letter key.
  static std::string ScrambleKey(std::string_view key);
  // The request key from the "key" header. The header lacks its last noise letter,
  // which decoding skips anyway, so any letter stands in for it. Throws CryptoError.
  static std::string UnscrambleKey(std::string_view header);
};

}  // namespace ZarnGame::Encryption
