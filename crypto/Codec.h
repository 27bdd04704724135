#pragma once
// Internal to crypto: hex and Base64 text of byte strings, written into a
// caller's buffer so the envelope path makes no extra copies.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ZarnGame::Encryption::detail {

// Appends two hex digits a byte.
void AppendHex(std::string& out, std::span<const uint8_t> bytes, bool upper);
// Reads pairs of hex digits (either case). With ignoreOddLast a lone final digit is
// dropped; otherwise an odd length fails. False on any other character (out unchanged).
bool DecodeHex(std::string& out, std::string_view hex, bool ignoreOddLast);

// Standard Base64 with padding.
void AppendBase64(std::string& out, std::span<const uint8_t> bytes);
// Strict: only the 64 letters, length a multiple of 4, at most two '=' at the very end,
// unused bits zero. False otherwise (out unchanged).
bool DecodeBase64(std::string& out, std::string_view text);

// Bytes to text: valid UTF-8 stays as it is, each ill-formed sequence becomes U+FFFD.
std::string Utf8Text(std::string bytes);

// Each character of text as one byte, non-ASCII ones (and each half of a UTF-16 pair)
// as '?': how the key of an "ASCII" DES key is read.
std::string AsciiBytes(std::string_view text);

}  // namespace ZarnGame::Encryption::detail
