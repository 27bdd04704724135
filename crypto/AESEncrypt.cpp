/*
 * Converts texts and files between plain and encrypted form. The text methods decode key and input
 * from their notation, run AES through Ecb, then encode the cipher bytes or hand the plain bytes
 * to Utf8Text; a missing result from one step ends the call with an empty optional. The file
 * methods share FileCipher, which derives key and IV from the password and lets cipher errors
 * escape as exceptions. No state is kept between calls.
 */
#include "crypto/AESEncrypt.h"

#include "crypto/Codec.h"
#include "crypto/CryptoError.h"
#include "crypto/MD5Encrypt.h"
#include "crypto/OpenSsl.h"

namespace ZarnGame::Encryption {
namespace {

using detail::Bytes;

// ECB under a raw key; nothing for a key of another length or any cipher failure.
std::optional<std::string> Ecb(std::string_view key, bool encrypt, std::string_view input) {
  detail::CipherId id;
  // The key is neither padded nor hashed to fit: 16 bytes select AES-128, while 10 bytes give
  // nothing.
  if (!detail::AesEcbFor(key.size(), &id)) return std::nullopt;
  std::string out;
  try {
    detail::Run(id, Bytes(key), {}, encrypt, Bytes(input), out);
  } catch (const CryptoError&) {
    // Turns the cipher's exception into the empty result the text methods promise; output written
    // before the failure is discarded.
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> Base64Bytes(std::string_view text) {
  std::string out;
  if (!detail::DecodeBase64(out, text)) return std::nullopt;
  return out;
}

std::string ToBase64(const std::string& bytes) {
  std::string out;
  detail::AppendBase64(out, Bytes(bytes));
  return out;
}

std::optional<std::string> HexBytes(std::string_view hex) {
  auto bytes = AESEncrypt::StrToHexByte(hex);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::vector<uint8_t> FileCipher(std::span<const uint8_t> data, std::string_view password, bool encrypt) {
  const std::string hex = MD5Encrypt::GetMD532(password);
  // The hash letters themselves serve as bytes, 32 for the key and 16 for the IV, and are not
  // decoded from hex. The IV is a view into hex, which must live until Run returns. Decryption
  // needs nothing but the password, since both values come from it.
  const std::string_view iv = std::string_view(hex).substr(8, 16);
  std::string out;
  detail::Run(detail::CipherId::Aes256Cbc, Bytes(hex), Bytes(iv), encrypt, data, out);
  return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace

// Empty text is not turned away here, unlike in AesEncrypt: padding makes it one 16-byte block,
// which is 24 Base64 characters.
std::optional<std::string> AESEncrypt::AesEncryptor_Base64(std::string_view EncryptStr, std::string_view Key) {
  auto key = Base64Bytes(Key);
  if (!key) return std::nullopt;
  auto cipher = Ecb(*key, true, EncryptStr);
  if (!cipher) return std::nullopt;
  return ToBase64(*cipher);
}

std::optional<std::string> AESEncrypt::AesDecryptor_Base64(std::string_view DecryptStr, std::string_view Key) {
  auto key = Base64Bytes(Key);
  auto cipher = Base64Bytes(DecryptStr);
  if (!key || !cipher) return std::nullopt;
  auto plain = Ecb(*key, false, *cipher);
  if (!plain) return std::nullopt;
  return detail::Utf8Text(std::move(*plain));
}

// The key's length counts in bytes, not characters, so a letter outside ASCII takes more than one.
std::optional<std::string> AESEncrypt::AesEncrypt(std::string_view str, std::string_view key) {
  if (str.empty()) return std::nullopt;
  auto cipher = Ecb(key, true, str);
  if (!cipher) return std::nullopt;
  return ToBase64(*cipher);
}

std::optional<std::string> AESEncrypt::AesDecrypt(std::string_view str, std::string_view key) {
  if (str.empty()) return std::nullopt;
  auto cipher = Base64Bytes(str);
  if (!cipher) return std::nullopt;
  auto plain = Ecb(key, false, *cipher);
  if (!plain) return std::nullopt;
  return detail::Utf8Text(std::move(*plain));
}

std::optional<std::string> AESEncrypt::AesEncryptor_Hex(std::string_view str, std::string_view key) {
  if (str.empty()) return std::nullopt;
  // The hex key has two digits a byte, so 32 digits give 16 bytes and AES-128. Spaces between them
  // are ignored.
  auto rawKey = HexBytes(key);
  if (!rawKey) return std::nullopt;
  auto cipher = Ecb(*rawKey, true, str);
  if (!cipher) return std::nullopt;
  std::string out;
  detail::AppendHex(out, Bytes(*cipher), true);
  return out;
}

std::optional<std::string> AESEncrypt::AesDecryptor_Hex(std::string_view str, std::string_view key) {
  if (str.empty()) return std::nullopt;
  auto rawKey = HexBytes(key);
  auto cipher = HexBytes(str);
  if (!rawKey || !cipher) return std::nullopt;
  auto plain = Ecb(*rawKey, false, *cipher);
  if (!plain) return std::nullopt;
  return detail::Utf8Text(std::move(*plain));
}

std::vector<uint8_t> AESEncrypt::AESEncryptFile(std::span<const uint8_t> bsFile, std::string_view password) {
  return FileCipher(bsFile, password, true);
}

// Must be given the password used for encryption; a padding failure under another one surfaces as
// CryptoError.
std::vector<uint8_t> AESEncrypt::AESDecryptFile(std::span<const uint8_t> bsFile, std::string_view password) {
  return FileCipher(bsFile, password, false);
}

std::optional<std::vector<uint8_t>> AESEncrypt::StrToHexByte(std::string_view hexString) {
  std::string digits;
  // The extra place is for the zero inserted when the count is odd. "A BC" becomes "ABC", then
  // "AB0C", and is read as AB and 0C.
  digits.reserve(hexString.size() + 1);
  for (char c : hexString) {
    if (c != ' ') digits += c;
  }
  // A lone last digit is its own byte.
  if (digits.size() % 2 != 0) digits.insert(digits.end() - 1, '0');
  std::string bytes;
  if (!detail::DecodeHex(bytes, digits, false)) return std::nullopt;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// StrToHexByte reads this form back unchanged: the bytes 0F and A0 become "0FA0" and return as the
// same two bytes.
std::string AESEncrypt::ToHexString(std::span<const uint8_t> bytes) {
  std::string out;
  detail::AppendHex(out, bytes, true);
  return out;
}

}  // namespace ZarnGame::Encryption
