#include "crypto/Digest.h"

#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "crypto/Codec.h"
#include "crypto/CryptoError.h"
#include "crypto/OpenSsl.h"

namespace ZarnGame::Encryption {
namespace {

template <size_t N>
std::array<uint8_t, N> RunDigest(const EVP_MD* md, std::span<const uint8_t> data) {
  std::array<uint8_t, N> out{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1 || length != N) {
    ERR_clear_error();
    throw CryptoError("digest failed");
  }
  return out;
}

Digest::Bytes ToBytes(const std::string& s) { return Digest::Bytes(s.begin(), s.end()); }

}  // namespace

std::array<uint8_t, 16> Digest::Md5(std::span<const uint8_t> data) { return RunDigest<16>(detail::Md5(), data); }
std::array<uint8_t, 16> Digest::Md5(std::string_view data) { return Md5(detail::Bytes(data)); }
std::array<uint8_t, 20> Digest::Sha1(std::span<const uint8_t> data) { return RunDigest<20>(detail::Sha1(), data); }
std::array<uint8_t, 20> Digest::Sha1(std::string_view data) { return Sha1(detail::Bytes(data)); }

std::array<uint8_t, 32> Digest::Sha256(std::string_view data) { return RunDigest<32>(EVP_sha256(), detail::Bytes(data)); }

std::array<uint8_t, 20> Digest::HmacSha1(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  std::array<uint8_t, 20> out{};
  unsigned int length = 0;
  // OpenSSL reads a null key pointer as "no key given" rather than as the empty key.
  static const uint8_t kNone = 0;
  const uint8_t* k = key.empty() ? &kNone : key.data();
  const uint8_t* d = data.empty() ? &kNone : data.data();
  if (key.size() > INT_MAX ||
      !HMAC(detail::Sha1(), k, static_cast<int>(key.size()), d, data.size(), out.data(), &length) ||
      length != out.size()) {
    ERR_clear_error();
    throw CryptoError("HMAC-SHA1 failed");
  }
  return out;
}

std::array<uint8_t, 20> Digest::HmacSha1(std::string_view key, std::string_view data) {
  return HmacSha1(detail::Bytes(key), detail::Bytes(data));
}

std::string Digest::HmacSha1Base64(std::string_view key, std::string_view data) {
  const auto mac = HmacSha1(key, data);
  return Base64Encode(std::span<const uint8_t>(mac));
}

std::string Digest::Base64Encode(std::span<const uint8_t> bytes) {
  std::string out;
  detail::AppendBase64(out, bytes);
  return out;
}

std::string Digest::Base64Encode(std::string_view bytes) { return Base64Encode(detail::Bytes(bytes)); }

std::optional<Digest::Bytes> Digest::Base64Decode(std::string_view text) {
  std::string out;
  if (!detail::DecodeBase64(out, text)) return std::nullopt;
  return ToBytes(out);
}

std::string Digest::HexLower(std::span<const uint8_t> bytes) {
  std::string out;
  detail::AppendHex(out, bytes, false);
  return out;
}

std::string Digest::HexUpper(std::span<const uint8_t> bytes) {
  std::string out;
  detail::AppendHex(out, bytes, true);
  return out;
}

std::optional<Digest::Bytes> Digest::HexDecode(std::string_view text) {
  std::string out;
  if (!detail::DecodeHex(out, text, false)) return std::nullopt;
  return ToBytes(out);
}

Digest::Bytes Digest::SecureRandom(size_t count) {
  Bytes out(count);
  for (size_t done = 0; done < count;) {
    const size_t n = std::min<size_t>(count - done, INT_MAX);
    if (RAND_bytes(out.data() + done, static_cast<int>(n)) != 1) {
      ERR_clear_error();
      throw CryptoError("the secure random generator failed");
    }
    done += n;
  }
  return out;
}

}  // namespace ZarnGame::Encryption
