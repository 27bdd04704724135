#include "crypto/DESEncryption.h"

#include <mutex>

#include "crypto/Codec.h"
#include "crypto/CryptoError.h"
#include "crypto/Digest.h"
#include "crypto/OpenSsl.h"
#include "platform/core/Files.h"

namespace ZarnGame::Encryption {
namespace {

using detail::Bytes;

constexpr size_t kKeyBytes = 8;

void CheckKey(std::string_view key) {
  if (key.size() != kKeyBytes) {
    throw CryptoError("a DES key must be 8 bytes, this one has " + std::to_string(key.size()));
  }
}

struct Base64KeyIv {
  std::mutex mutex;
  std::string key;
  std::string iv;
};

Base64KeyIv& Base64Settings() {
  static Base64KeyIv settings;
  return settings;
}

std::pair<std::string, std::string> CurrentBase64KeyIv() {
  auto& s = Base64Settings();
  std::lock_guard lock(s.mutex);
  if (s.key.empty()) throw CryptoError("the DES Base64 key and IV are not set up");
  return {s.key, s.iv};
}

void TransformFile(const std::string& filePath, const std::string& savePath, std::string_view keyString,
                   bool encrypt) {
  const auto digest = Digest::Sha1(keyString);
  const std::span<const uint8_t> key(digest.data(), kKeyBytes);
  auto input = platform::Files::ReadBytes(filePath);
  if (!input) throw CryptoError("cannot read " + filePath);
  std::string out;
  detail::Run(detail::CipherId::DesCbc, key, key, encrypt, *input, out);
  std::string error;
  if (!platform::Files::WriteBytes(savePath, std::vector<uint8_t>(out.begin(), out.end()), &error)) {
    throw CryptoError("cannot write " + savePath + (error.empty() ? "" : ": " + error));
  }
}

}  // namespace

std::string DESEncryption::DESEncrypt(std::string_view content, std::string_view key, bool isNormal) {
  const std::string keyBytes = isNormal ? detail::AsciiBytes(key) : std::string(key);
  CheckKey(keyBytes);
  std::string cipher;
  cipher.reserve(content.size() + kKeyBytes);
  detail::Run(detail::CipherId::DesCbc, Bytes(keyBytes), Bytes(keyBytes), true, Bytes(content), cipher);
  std::string hex;
  hex.reserve(cipher.size() * 2);
  detail::AppendHex(hex, Bytes(cipher), true);
  return hex;
}

std::string DESEncryption::DESDnScript(std::string_view content, std::string_view skey) {
  const std::string keyBytes = detail::AsciiBytes(skey);
  CheckKey(keyBytes);
  std::string cipher;
  if (!detail::DecodeHex(cipher, content, true)) throw CryptoError("DES cipher text is not hex");
  std::string plain;
  detail::Run(detail::CipherId::DesCbc, Bytes(keyBytes), Bytes(keyBytes), false, Bytes(cipher), plain);
  return detail::Utf8Text(std::move(plain));
}

bool DESEncryption::SetBase64KeyIv(std::string key, std::string iv, std::string* error) {
  if (key.size() != kKeyBytes || iv.size() != kKeyBytes) {
    if (error) *error = "the DES Base64 key and IV must be 8 bytes each";
    return false;
  }
  auto& s = Base64Settings();
  std::lock_guard lock(s.mutex);
  s.key = std::move(key);
  s.iv = std::move(iv);
  return true;
}

std::string DESEncryption::DESBase64Encrypt(std::string_view strSource) {
  const auto [key, iv] = CurrentBase64KeyIv();
  std::string cipher;
  detail::Run(detail::CipherId::DesCbc, Bytes(key), Bytes(iv), true, Bytes(strSource), cipher);
  std::string out;
  detail::AppendBase64(out, Bytes(cipher));
  return out;
}

std::string DESEncryption::DESBase64Decrypt(std::string_view Source) {
  const auto [key, iv] = CurrentBase64KeyIv();
  std::string cipher;
  if (!detail::DecodeBase64(cipher, Source)) throw CryptoError("DES cipher text is not Base64");
  std::string plain;
  detail::Run(detail::CipherId::DesCbc, Bytes(key), Bytes(iv), false, Bytes(cipher), plain);
  return detail::Utf8Text(std::move(plain));
}

void DESEncryption::EncryptFile(const std::string& filePath, const std::string& savePath,
                                std::string_view keyString) {
  TransformFile(filePath, savePath, keyString, true);
}

void DESEncryption::DecryptFile(const std::string& filePath, const std::string& savePath,
                                std::string_view keyString) {
  TransformFile(filePath, savePath, keyString, false);
}

std::array<uint8_t, 2> DESEncryption::CRC16(std::span<const uint8_t> data) {
  if (data.empty()) return {0, 0};
  uint16_t crc = 0xFFFF;
  for (uint8_t b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc & 0xFF)};
}

std::string DESEncryption::ToCRC16(std::string_view content) {
  const auto crc = CRC16(Bytes(content));
  return detail::Utf8Text(std::string(crc.begin(), crc.end()));
}

}  // namespace ZarnGame::Encryption
