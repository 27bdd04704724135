#pragma once
// UTF-16 views of the app's UTF-8 text. Input limits, typing and emoji removal count
// UTF-16 code units, as the toolkit's text fields do: a character outside the Basic
// Multilingual Plane (most emoji) is two units, a surrogate pair.
//
// Invalid UTF-8 never fails: each maximal ill-formed sequence reads as one U+FFFD,
// so counts and prefixes are those of the repaired text.
#include <cstddef>
#include <string>
#include <string_view>

namespace ZarnGame {

class Utf16 {
 public:
  struct CodePoint {
    char32_t value = 0;  // U+FFFD when !valid
    size_t length = 0;   // bytes consumed, at least 1 before the end
    bool valid = false;
  };
  // Decodes the character starting at byte pos (pos < utf8.size()).
  static CodePoint Decode(std::string_view utf8, size_t pos);
  static void AppendUtf8(std::string& out, char32_t codePoint);
  // Units of one character: 2 above U+FFFF, else 1.
  static size_t UnitsOf(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

  // The text with every invalid sequence replaced by U+FFFD.
  static std::string Sanitize(std::string_view utf8);
  static bool IsValid(std::string_view utf8);

  static std::u16string FromUtf8(std::string_view utf8);
  // Lone surrogates become U+FFFD.
  static std::string ToUtf8(std::u16string_view utf16);

  static size_t CountUnits(std::string_view utf8);

  // The first `count` code units as UTF-8. When `count` ends between the two halves of
  // a pair, the text stops before that character and splitsPair is set (a typist then
  // shows the text without the half character, and the whole one a unit later).
  struct Prefix {
    std::string text;
    size_t units = 0;  // units in text
    bool splitsPair = false;
  };
  static Prefix TakeUnits(std::string_view utf8, size_t count);
  // TakeUnits(...).text: the longest prefix of at most `count` units.
  static std::string Left(std::string_view utf8, size_t count);

  // Removes every character that UTF-16 writes as a surrogate pair (emoji and other
  // characters above U+FFFF) and surrogates encoded on their own.
  static std::string RemoveSurrogates(std::string_view utf8);
  static bool HasSurrogates(std::string_view utf8);
};

}  // namespace ZarnGame
