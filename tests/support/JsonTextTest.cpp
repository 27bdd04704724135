/*
 * Checks JSON text in both directions: values are written and compared character by character,
 * then read back, and malformed or overly deep text has to be refused. Nested builds the deep
 * input, and one depth bound, platform::kMaxJsonDepth, is applied to the JsonText readers, to
 * platform::ReadJson and to the settings loader. Record mapping is tried on a small struct that
 * goes to text and back. Settings are reached through static calls, so the test that loads deep
 * files into them ends by loading the defaults again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/JsonRead.h"
#include "support/JsonReaderUtil.h"
#include "support/JsonText.h"
#include "support/Settings.h"
#include "TestDirs.h"

using nlohmann::json;
using nlohmann::ordered_json;
using ZarnGame::JsonText;

// Write and Quote have to agree on every case. The emoji is U+1F600, beyond 16 bits: less 0x10000
// it is 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
TEST(JsonTextTest, EscapesEverythingOutsidePrintableAscii) {
  struct Case {
    const char* label;
    // A std::string carries its length, so the one-byte NUL case does not shrink to an empty text.
    std::string text;
    std::string written;
  } cases[] = {
      {"quote", "a\"b", R"("a\"b")"},
      {"backslash", "a\\b", R"("a\\b")"},
      {"chinese", "中", R"("\u4E2D")"},
      {"emoji as upper-case pair", "😀", R"("\uD83D\uDE00")"},
      {"control", std::string("\x01", 1), R"("\u0001")"},
      {"nul", std::string("\0", 1), R"("\u0000")"},
      {"line feed", "\n", R"("\u000A")"},
      {"del", "\x7F", R"("\u007F")"},
      {"printable ascii stays", "a/b ~", R"("a/b ~")"},
      {"invalid utf-8", "\xFF", R"("\uFFFD")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(JsonText::Write(ordered_json(c.text)), c.written);
    EXPECT_EQ(JsonText::Quote(c.text), c.written);
    auto back = JsonText::Parse(c.written);
    ASSERT_TRUE(back.has_value());
    // The invalid byte was replaced by U+FFFD when written, so reading it back cannot return the
    // original byte.
    if (c.text != "\xFF") {
      EXPECT_EQ(back->get<std::string>(), c.text);
    }
  }
}

TEST(JsonTextTest, WritesCompactlyInMemberOrder) {
  ordered_json value;
  value["zeta"] = 1;
  value["alpha"] = ordered_json::array({true, nullptr, 1.5, "x", ordered_json::object()});
  // In these braces each inner pair starts with a string, so the library builds an object, not an
  // array of arrays. The ordered type keeps b before a, which the expected text relies on.
  value["键"] = {{"b", -2}, {"a", ordered_json::array()}};
  EXPECT_EQ(JsonText::Write(value), R"({"zeta":1,"alpha":[true,null,1.5,"x",{}],"\u952E":{"b":-2,"a":[]}})");
  // An unordered tree writes its members sorted, as it holds them.
  json plain = {{"b", 1}, {"a", 2}};
  EXPECT_EQ(JsonText::Write(plain), R"({"a":2,"b":1})");
}

TEST(JsonTextTest, RoundTripsThroughTheParser) {
  // The values sit at the edges: UINT64_MAX does not fit a signed 64-bit integer, and 0.1 needs
  // enough digits to read back as the same double.
  ordered_json value = {{"问题", "你好😀\n\"引号\" \\ \x7F"},
                        {"n", 12345678901234LL},
                        {"u", UINT64_MAX},
                        {"f", 0.1},
                        {"list", {1, "二", {{"k", false}}}}};
  std::string text = JsonText::Write(value);
  // Read as unsigned, the bytes of an unescaped multi-byte character count as 128 and above and
  // fail the upper limit. DEL (0x7F) fails it too.
  for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
  auto back = JsonText::Parse(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, value);
  EXPECT_EQ(back->begin().key(), "问题");  // order kept
}

TEST(JsonTextTest, ParseNeverThrows) {
  // Besides broken syntax, the list holds a complete value followed by more text, and bytes that
  // are not valid UTF-8 both outside and inside a string.
  const char* bad[] = {"", "{", "{\"a\":1} x", "\xFF", "[1,]", "nul", "{\"a\" 1}", "\"\xC0\""};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(JsonText::Parse(text).has_value());
    EXPECT_FALSE(JsonText::ParseUnordered(text).has_value());
  }
  EXPECT_EQ(JsonText::Parse(" [] "), ordered_json::array());
  EXPECT_EQ(JsonText::ParseUnordered("{\"a\":1}"), (json{{"a", 1}}));
}

TEST(JsonTextTest, DeepNestingIsWrittenWithoutRecursion) {
  // A writer that called itself once per level would need 100000 stack frames here.
  constexpr int kDepth = 100000;
  ordered_json value = ordered_json::array();
  ordered_json* inner = &value;
  for (int i = 1; i < kDepth; ++i) {
    inner->push_back(ordered_json::array());
    // The next push_back goes into this new element and not into its parent, so the parent's
    // storage does not move and the pointer stays valid.
    inner = &inner->back();
  }
  EXPECT_EQ(JsonText::Write(value), std::string(kDepth, '[') + std::string(kDepth, ']'));
}

// Arrays and objects nested `depth` deep, alternating, with a value at the bottom.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += i % 2 ? "[" : "{\"k\":";
    // Closers go in at the front so that they mirror the openers. Depth 3 gives {"k":[{"k":1}]},
    // and depth 0 gives a bare 1.
    close.insert(0, i % 2 ? "]" : "}");
  }
  return open + "1" + close;
}

TEST(JsonTextTest, NestingIsBoundedForEveryReader) {
  const int bound = platform::kMaxJsonDepth;
  struct Case {
    // The bound itself is still read and one level more is not. The 50000 case shows that input
    // far past the bound is refused as well.
    int depth;
    bool read;
  } cases[] = {{1, true}, {bound - 1, true}, {bound, true}, {bound + 1, false}, {50000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    const std::string text = Nested(c.depth);
    EXPECT_EQ(JsonText::Parse(text).has_value(), c.read);
    EXPECT_EQ(JsonText::ParseUnordered(text).has_value(), c.read);
    // ReadJson reports failure through a discarded value, where JsonText returns an empty
    // optional.
    EXPECT_EQ(platform::ReadJson(text).is_discarded(), !c.read);
    EXPECT_EQ(platform::ReadJson<ordered_json>(text).is_discarded(), !c.read);
    if (c.read) EXPECT_EQ(JsonText::Write(*JsonText::Parse(text)), text);
  }
  // Brackets inside texts are no nesting.
  EXPECT_TRUE(JsonText::Parse("[\"" + std::string(1000, '[') + "\"]").has_value());
}

TEST(SettingsTest, AFileNestedTooDeepIsRefusedWithTheSettingsError) {
  zarn_test::TempDir dir;
  const std::string defaults = std::string(ZARN_SOURCE_DIR) + "/resources/settings/defaults.json";
  const int bound = platform::kMaxJsonDepth;
  struct Case {
    int depth;  // of the whole file, its outer object included
    bool loads;
  } cases[] = {{bound - 1, true}, {bound, true}, {bound + 1, false}, {50000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    const std::string file = dir / ("deep-" + std::to_string(c.depth) + ".json");
    // The outer object is one level, so Nested supplies one less and the file is exactly c.depth
    // deep.
    dir.Write("deep-" + std::to_string(c.depth) + ".json", "{\"deep\":" + Nested(c.depth - 1) + "}");
    std::string error;
    EXPECT_EQ(ZarnGame::Settings::Load(defaults, file, &error), c.loads);
    EXPECT_EQ(error, c.loads ? "" : "settings file is not a JSON object: " + file);
    // Nested begins with an object whose key is k, so a file that loaded has a value at this
    // pointer.
    if (c.loads) EXPECT_TRUE(ZarnGame::Settings::OverrideNames("/deep/k"));
  }
  ASSERT_TRUE(ZarnGame::Settings::Load(defaults));
}

// The macro reads members with at(), which throws on a missing key, and a value of the wrong type
// throws too. JsonToData has to turn that into an empty optional.
struct Sample {
  std::string name;
  int count = 0;
  std::vector<std::string> tags;
  NLOHMANN_DEFINE_TYPE_INTRUSIVE(Sample, name, count, tags)
};

TEST(JsonReaderUtil, MapsRecordsByMemberName) {
  using ZarnGame::JsonUtil::JsonReaderUtil;
  const Sample s{"小明", 3, {"a", "b"}};
  const std::string text = JsonReaderUtil::DataToJson(s);
  // Keys come out sorted, not in the declared order of name, count, tags.
  EXPECT_EQ(text, R"({"count":3,"name":"\u5C0F\u660E","tags":["a","b"]})");
  auto back = JsonReaderUtil::JsonToData<Sample>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->name, "小明");
  EXPECT_EQ(back->count, 3);
  EXPECT_THAT(back->tags, testing::ElementsAre("a", "b"));

  EXPECT_EQ(JsonReaderUtil::JsonToData<Sample>("{not json").has_value(), false);
  // This text is valid JSON, so the failure comes from mapping the member types and not from
  // parsing.
  EXPECT_EQ(JsonReaderUtil::JsonToData<Sample>(R"({"name":1,"count":"x","tags":[]})").has_value(), false);
  EXPECT_EQ(JsonReaderUtil::JsonToData<Sample>("").has_value(), false);
}
