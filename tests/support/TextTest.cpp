/*
 * Checks helpers on UTF-8 strings: StringExtends strips white space, turns written line-break
 * marks into real ones and draws random strings, while Utf16 counts, cuts, converts and filters by
 * UTF-16 code units. A character outside the basic plane takes two units, a surrogate pair, and
 * the Utf16 tests guard against cutting between its halves. Broken bytes become U+FFFD in Utf16's
 * text results, while TrimExtend passes them through.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/StringExtends.h"
#include "support/Utf16.h"

using ZarnGame::StringExtends;
using ZarnGame::Utf16;

TEST(StringExtendsTest, TrimExtendRemovesEveryWhiteSpace) {
  // The literal "a\xFF" "b" is split in two because a hex escape takes in all hex digits after it,
  // and b is one.
  struct Case {
    const char* label;
    std::string in, out;
  } cases[] = {
      {"ascii", " a\tb\nc\rd\v\fe ", "abcde"},
      {"chinese with spaces", " 你 好 世界 ", "你好世界"},
      {"full-width space", "你\u3000好", "你好"},
      {"no-break and narrow spaces", "a\u00A0b\u202Fc\u2007d", "abcd"},
      {"line and paragraph separators", "a\u2028b\u2029c\u0085d", "abcd"},
      {"ogham, medium math, en quad..hair", "\u1680a\u205F\u2000\u200Ab", "ab"},
      {"zero-width space is no white space", "a\u200Bb", "a\u200Bb"},
      {"emoji kept", "😀 😀", "😀😀"},
      {"invalid bytes kept", "a \xFF b", "a\xFF" "b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(StringExtends::TrimExtend(c.in), c.out);
  }
}

TEST(StringExtendsTest, ReplaceStrEnterTurnsBackslashNIntoLineBreaks) {
  // In these C++ literals "\\n" is two characters, a backslash and the letter n. Just that pair is
  // replaced: "\\t" and a backslash at the end stay as they are.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"第一行\\n第二行", "第一行\n第二行"},
      {"\\n\\n", "\n\n"},
      {"a\\\\nb", "a\\\nb"},  // the second backslash pairs with n
      {"a\\tb", "a\\tb"},
      {"ends with \\", "ends with \\"},
      {"already\nbroken", "already\nbroken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(StringExtends::ReplaceStr_Enter(c.in), c.out);
  }
}

TEST(StringExtendsTest, RandomStringsDrawFromEveryChosenCharacter) {
  // The first flag alone selects digits, the last alone the special characters. With 2000 even
  // draws a given digit is missing with a chance of 0.9^2000, below 10^-91, so the check for ten
  // digits does not fail by bad luck.
  std::string digits = StringExtends::GetRandomString(2000, true, false, false, false);
  ASSERT_EQ(digits.size(), 2000u);
  std::set<char> seen(digits.begin(), digits.end());
  EXPECT_EQ(seen.size(), 10u);  // the last character of the pool ('9') is drawn too

  std::string id = StringExtends::GetRandomString(6, true, true, true, false);
  ASSERT_EQ(id.size(), 6u);
  // The cast is needed because isalnum is undefined for negative values, which a plain char may
  // hold.
  for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;

  std::string special = StringExtends::GetRandomString(50, false, false, false, true);
  for (char c : special) EXPECT_NE(StringExtends::kSpecial.find(c), std::string_view::npos) << c;
}

TEST(StringExtendsTest, RandomStringsTakeCustomCharactersWhole) {
  std::string text = StringExtends::GetRandomString(30, false, false, false, false, "甲乙");
  EXPECT_EQ(Utf16::CountUnits(text), 30u);
  // Each of the two characters takes three bytes, so 30 characters are 90 bytes read in steps of
  // three. A draw by single bytes would show up here as broken pieces.
  for (size_t i = 0; i < text.size(); i += 3) {
    std::string one = text.substr(i, 3);
    EXPECT_TRUE(one == "甲" || one == "乙") << one;
  }
  // No character class and no custom characters leave nothing to draw from, so the requested
  // length is ignored. Zero and negative lengths also give an empty text.
  EXPECT_EQ(StringExtends::GetRandomString(5, false, false, false, false), "");
  EXPECT_EQ(StringExtends::GetRandomString(0, true, true, true, true), "");
  EXPECT_EQ(StringExtends::GetRandomString(-3, true, true, true, true), "");
}

TEST(Utf16Test, CountsCodeUnits) {
  // A sequence that starts well but is cut off counts as one unit: E4 BD gives 1, as does F0 9F
  // 98. Bytes that can never belong together count singly: C0 starts no valid sequence, so C0 AF
  // gives 2, and ED may not be followed by A0, so ED A0 BD gives 3.
  struct Case {
    const char* label;
    std::string text;
    size_t units;
  } cases[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"chinese", "你好", 2},
      {"emoji is a pair", "😀", 2},
      {"mixed", "a😀b你", 5},
      {"skin tone modifier is a pair too", "👍🏻", 4},
      {"invalid byte", "\xFF", 1},
      {"truncated three-byte", "\xE4\xBD", 1},
      {"truncated emoji", "\xF0\x9F\x98", 1},
      {"overlong slash", "\xC0\xAF", 2},
      {"encoded surrogate", "\xED\xA0\xBD", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf16::CountUnits(c.text), c.units);
    // Counting and converting must agree on broken input too, or lengths checked with one would
    // not fit the other.
    EXPECT_EQ(Utf16::FromUtf8(c.text).size(), c.units);
  }
}

TEST(Utf16Test, PrefixesNeverSplitAPair) {
  const std::string text = "a😀b";
  // The units of the text are a, high half, low half, b. A count of 2 would end between the
  // halves, so the cut falls back to "a" with 1 unit and reports the split. A count of 99 simply
  // gives all 4 units.
  struct Case {
    size_t count;
    std::string text;
    size_t units;
    bool splits;
  } cases[] = {
      {0, "", 0, false}, {1, "a", 1, false},      {2, "a", 1, true},
      {3, "a😀", 3, false}, {4, "a😀b", 4, false}, {99, "a😀b", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Utf16::Prefix prefix = Utf16::TakeUnits(text, c.count);
    EXPECT_EQ(prefix.text, c.text);
    EXPECT_EQ(prefix.units, c.units);
    EXPECT_EQ(prefix.splitsPair, c.splits);
    EXPECT_EQ(Utf16::Left(text, c.count), c.text);
  }
  // The limit applies to the repaired text: two Chinese characters and the U+FFFD for the bad byte
  // make three units.
  EXPECT_EQ(Utf16::Left("你好\xFF世界", 3), "你好\uFFFD");
}

TEST(Utf16Test, ConvertsBothWaysAndRepairs) {
  const std::string text = "Zarn 助手 😀";
  EXPECT_EQ(Utf16::ToUtf8(Utf16::FromUtf8(text)), text);
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00.
  EXPECT_EQ(Utf16::FromUtf8("😀"), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16::ToUtf8(std::u16string{u'a', 0xD83D}), "a\uFFFD");    // lone high surrogate
  EXPECT_EQ(Utf16::ToUtf8(std::u16string{0xDE00, u'b'}), "\uFFFDb");    // lone low surrogate
  // The three bytes of the cut-off emoji become a single U+FFFD, and the "!" that interrupts them
  // must survive.
  EXPECT_EQ(Utf16::Sanitize("ok\xF0\x9F\x98!"), "ok\uFFFD!");
  EXPECT_EQ(Utf16::Sanitize("\xC0\xAF"), "\uFFFD\uFFFD");
  EXPECT_TRUE(Utf16::IsValid(text));
  // These bytes would decode to U+D800, a surrogate, which UTF-8 does not allow.
  EXPECT_FALSE(Utf16::IsValid("\xED\xA0\x80"));
}

TEST(Utf16Test, RemovesSurrogates) {
  // Halves encoded one by one count as surrogates here and vanish, although CountUnits treats such
  // bytes as broken. Other bad bytes are replaced by U+FFFD, which is no surrogate, so the flag
  // stays false even though the text changes.
  struct Case {
    std::string in, out;
    bool had;
  } cases[] = {
      {"你好😀👍🏻!", "你好!", true},
      {"no emoji ❤", "no emoji ❤", false},  // U+2764 is in the basic plane
      {"half \xED\xA0\xBD\xED\xB8\x80 pair", "half  pair", true},  // halves encoded one by one
      {"bad \xC0 byte", "bad \uFFFD byte", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Utf16::RemoveSurrogates(c.in), c.out);
    EXPECT_EQ(Utf16::HasSurrogates(c.in), c.had);
  }
}
