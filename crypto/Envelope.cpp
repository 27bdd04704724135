/*
 * Chains the hex DES step and the scrambling step in one order to seal and in reverse to open,
 * keeping no state between calls.
 */
#include "crypto/Envelope.h"

#include "crypto/DESEncryption.h"
#include "crypto/Encrypt.h"
#include "crypto/MD5Encrypt.h"

namespace ZarnGame::Encryption {

std::string Envelope::RequestKey(std::string_view userId) { return MD5Encrypt::Md5(userId).substr(0, 8); }

std::string Envelope::SealBody(std::string_view json, std::string_view key) {
  return Encrypt::EncodeStr(DESEncryption::DESEncrypt(json, key, false), false);
}

std::string Envelope::OpenBody(std::string_view body, std::string_view key) {
  return DESEncryption::DESDnScript(Encrypt::DecodeStr(body), key);
}

std::string Envelope::ScrambleKey(std::string_view key) { return Encrypt::EncodeStr(key, true); }

std::string Envelope::UnscrambleKey(std::string_view header) {
  std::string full(header);
  // An 8-letter key arrives as 15 characters; the added letter makes 16, two for each key letter.
  full += 'A';
  return Encrypt::DecodeStr(full);
}

}  // namespace ZarnGame::Encryption
