/*
 * Fills numbered holes in one left-to-right pass; argument text goes straight to the output and is
 * not scanned again, so braces inside it stay literal.
 */
#include "support/TextFormat.h"

namespace ZarnGame {

std::string FormatList(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '{') {
      size_t close = format.find('}', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        std::string_view num = format.substr(i + 1, close - i - 1);
        bool digits = num.find_first_not_of("0123456789") == std::string_view::npos;
        if (digits) {
          size_t index = std::stoul(std::string(num));
          if (index < args.size()) {
            out += args[index];
            i = close;
            continue;
          }
        }
      }
    }
    // For an unfilled hole only the brace is copied here; its remaining characters follow as
    // ordinary text.
    out += c;
  }
  return out;
}

}  // namespace ZarnGame
