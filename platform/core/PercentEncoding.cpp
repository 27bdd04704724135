/*
 * Escapes text byte by byte for URL queries and forms, with the caller choosing which punctuation
 * stays.
 */
#include "platform/core/PercentEncoding.h"

namespace platform {

std::string PercentEncode(std::string_view text, std::string_view keptMarks) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // No byte grows beyond three characters, so the string is allocated only once.
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       keptMarks.find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace platform
