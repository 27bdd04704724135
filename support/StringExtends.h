#pragma once
// Text helpers used across the app: white-space removal, escaped line breaks and
// random texts.
#include <string>
#include <string_view>

namespace ZarnGame {

class StringExtends {
 public:
  // Removes every white-space character, Unicode spaces and line separators included
  // (tab, line feed, vertical tab, form feed, carriage return, space, U+0085, U+00A0,
  // U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
  static std::string TrimExtend(std::string_view text);
  static bool IsWhiteSpace(char32_t c);

  // Turns each backslash followed by 'n' into a line break ("a\\nb" → "a\nb").
  static std::string ReplaceStr_Enter(std::string_view text);
  // The text on one line: its line breaks and tabs as spaces (a title, a listing's field).
  static std::string OneLine(std::string text);

  // `length` characters drawn uniformly from `custom` followed by the chosen classes
  // (digits, lower-case, upper-case ASCII letters, ASCII punctuation). `custom` may hold
  // any UTF-8 characters; each is one choice. Nothing to draw from gives "".
  static std::string GetRandomString(int length, bool useNum, bool useLow, bool useUpp, bool useSpe,
                                     std::string_view custom = {});

  static constexpr std::string_view kDigits = "0123456789";
  static constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
  static constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr std::string_view kSpecial = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
};

}  // namespace ZarnGame
