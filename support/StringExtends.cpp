#include "support/StringExtends.h"

#include <random>
#include <vector>

#include "support/Utf16.h"

namespace ZarnGame {

bool StringExtends::IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string StringExtends::TrimExtend(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    Utf16::CodePoint cp = Utf16::Decode(text, i);
    // Invalid bytes are not white space: they stay as they are.
    if (!cp.valid || !IsWhiteSpace(cp.value)) out.append(text.substr(i, cp.length));
    i += cp.length;
  }
  return out;
}

std::string StringExtends::ReplaceStr_Enter(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Comparing bytes is enough, since no byte of a multi-byte UTF-8 character equals an ASCII
    // one. A backslash at the very end is copied.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string StringExtends::GetRandomString(int length, bool useNum, bool useLow, bool useUpp, bool useSpe,
                                           std::string_view custom) {
  std::vector<std::string> pool;
  for (size_t i = 0; i < custom.size();) {
    Utf16::CodePoint cp = Utf16::Decode(custom, i);
    std::string one;
    // Invalid bytes enter the pool as U+FFFD. Repeats are kept as weight: "aab" draws 'a' two
    // times in three.
    Utf16::AppendUtf8(one, cp.value);
    pool.push_back(std::move(one));
    i += cp.length;
  }
  auto add = [&pool](std::string_view chars) {
    for (char c : chars) pool.emplace_back(1, c);
  };
  if (useNum) add(kDigits);
  if (useLow) add(kLower);
  if (useUpp) add(kUpper);
  if (useSpe) add(kSpecial);
  // Must precede the distribution, because pool.size() - 1 would wrap around on an empty pool.
  if (length <= 0 || pool.empty()) return {};

  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
  std::string out;
  out.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) out += pool[pick(engine)];
  return out;
}

std::string StringExtends::OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

}  // namespace ZarnGame
