#include "crypto/Codec.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "support/Utf16.h"

namespace ZarnGame::Encryption::detail {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

constexpr std::array<int8_t, 256> MakeHexTable() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<int8_t>(c - 'A' + 10);
  return t;
}
constexpr auto kHex = MakeHexTable();

constexpr std::array<int8_t, 256> MakeBase64Table() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < letters.size(); ++i) t[static_cast<unsigned char>(letters[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kBase64 = MakeBase64Table();

// OpenSSL's block functions take int lengths; slices keep whole 3-byte groups and
// whole 4-letter quads.
constexpr size_t kEncodeSlice = size_t{3} << 28;
constexpr size_t kDecodeSlice = size_t{4} << 28;

// The app's JSON writer and the hex layers give pure ASCII, so that is checked first,
// eight bytes at a time.
bool IsAscii(std::string_view s) {
  size_t i = 0;
  uint64_t high = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    high |= word;
  }
  for (; i < s.size(); ++i) high |= static_cast<unsigned char>(s[i]);
  return (high & 0x8080808080808080ULL) == 0;
}

}  // namespace

void AppendHex(std::string& out, std::span<const uint8_t> bytes, bool upper) {
  const char* digits = upper ? kUpperDigits : kLowerDigits;
  const size_t start = out.size();
  out.resize(start + bytes.size() * 2);
  char* p = out.data() + start;
  for (uint8_t b : bytes) {
    *p++ = digits[b >> 4];
    *p++ = digits[b & 0x0F];
  }
}

bool DecodeHex(std::string& out, std::string_view hex, bool ignoreOddLast) {
  if (hex.size() % 2 != 0) {
    if (!ignoreOddLast) return false;
    hex.remove_suffix(1);
  }
  const size_t start = out.size();
  out.resize(start + hex.size() / 2);
  char* p = out.data() + start;
  // Bad digits are collected and judged once at the end: no branch in the loop.
  int bad = 0;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = kHex[static_cast<unsigned char>(hex[i])];
    const int lo = kHex[static_cast<unsigned char>(hex[i + 1])];
    bad |= hi | lo;
    *p++ = static_cast<char>(((hi & 0x0F) << 4) | (lo & 0x0F));
  }
  if (bad < 0) {
    out.resize(start);
    return false;
  }
  return true;
}

void AppendBase64(std::string& out, std::span<const uint8_t> bytes) {
  const size_t start = out.size();
  // EVP_EncodeBlock writes a terminating NUL after the letters.
  out.resize(start + (bytes.size() + 2) / 3 * 4 + 1);
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
  size_t written = 0;
  for (size_t done = 0; done < bytes.size();) {
    const size_t n = std::min(kEncodeSlice, bytes.size() - done);
    written += static_cast<size_t>(EVP_EncodeBlock(dst + written, bytes.data() + done, static_cast<int>(n)));
    done += n;
  }
  out.resize(start + written);
}

bool DecodeBase64(std::string& out, std::string_view text) {
  if (text.size() % 4 != 0) return false;
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  const size_t body = text.size() - pad;
  // Range tests rather than the table, so the compiler can check 16 letters at a time.
  uint8_t letters = 1;
  for (size_t i = 0; i < body; ++i) {
    const auto u = static_cast<uint8_t>(text[i]);
    letters &= static_cast<uint8_t>((static_cast<uint8_t>(u - 'A') < 26) | (static_cast<uint8_t>(u - 'a') < 26) |
                                    (static_cast<uint8_t>(u - '0') < 10) | (u == '+') | (u == '/'));
  }
  if (!letters) return false;
  // The bits after the last byte must be zero, so every byte string has one Base64 text.
  if (pad == 1 && (kBase64[static_cast<unsigned char>(text[body - 1])] & 0x03) != 0) return false;
  if (pad == 2 && (kBase64[static_cast<unsigned char>(text[body - 1])] & 0x0F) != 0) return false;

  const size_t start = out.size();
  out.resize(start + text.size() / 4 * 3);
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
  const auto* src = reinterpret_cast<const unsigned char*>(text.data());
  size_t written = 0;
  for (size_t done = 0; done < text.size();) {
    const size_t n = std::min(kDecodeSlice, text.size() - done);
    const int got = EVP_DecodeBlock(dst + written, src + done, static_cast<int>(n));
    if (got < 0) {
      out.resize(start);
      return false;
    }
    written += static_cast<size_t>(got);
    done += n;
  }
  // EVP_DecodeBlock counts the padding as zero bytes.
  out.resize(start + written - pad);
  return true;
}

std::string Utf8Text(std::string bytes) {
  if (IsAscii(bytes) || Utf16::IsValid(bytes)) return bytes;
  return Utf16::Sanitize(bytes);
}

std::string AsciiBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const auto cp = Utf16::Decode(text, pos);
    if (cp.valid && cp.value < 0x80) {
      out += static_cast<char>(cp.value);
    } else {
      out.append(cp.valid ? Utf16::UnitsOf(cp.value) : 1, '?');
    }
    pos += cp.length;
  }
  return out;
}

}  // namespace ZarnGame::Encryption::detail
