#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/JsonReaderUtil.h"
#include "support/JsonText.h"

using nlohmann::json;
using nlohmann::ordered_json;
using ZarnGame::JsonText;

TEST(JsonTextTest, EscapesEverythingOutsidePrintableAscii) {
  struct Case {
    const char* label;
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
    if (c.text != "\xFF") {
      EXPECT_EQ(back->get<std::string>(), c.text);
    }
  }
}

TEST(JsonTextTest, WritesCompactlyInMemberOrder) {
  ordered_json value;
  value["zeta"] = 1;
  value["alpha"] = ordered_json::array({true, nullptr, 1.5, "x", ordered_json::object()});
  value["键"] = {{"b", -2}, {"a", ordered_json::array()}};
  EXPECT_EQ(JsonText::Write(value), R"({"zeta":1,"alpha":[true,null,1.5,"x",{}],"\u952E":{"b":-2,"a":[]}})");
  // An unordered tree writes its members sorted, as it holds them.
  json plain = {{"b", 1}, {"a", 2}};
  EXPECT_EQ(JsonText::Write(plain), R"({"a":2,"b":1})");
}

TEST(JsonTextTest, RoundTripsThroughTheParser) {
  ordered_json value = {{"问题", "你好😀\n\"引号\" \\ \x7F"},
                        {"n", 12345678901234LL},
                        {"u", UINT64_MAX},
                        {"f", 0.1},
                        {"list", {1, "二", {{"k", false}}}}};
  std::string text = JsonText::Write(value);
  for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
  auto back = JsonText::Parse(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, value);
  EXPECT_EQ(back->begin().key(), "问题");  // order kept
}

TEST(JsonTextTest, ParseNeverThrows) {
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
  constexpr int kDepth = 100000;
  std::string text(kDepth, '[');
  text += std::string(kDepth, ']');
  auto value = JsonText::Parse(text);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(JsonText::Write(*value), text);
}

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
  EXPECT_EQ(text, R"({"count":3,"name":"\u5C0F\u660E","tags":["a","b"]})");
  auto back = JsonReaderUtil::JsonToData<Sample>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->name, "小明");
  EXPECT_EQ(back->count, 3);
  EXPECT_THAT(back->tags, testing::ElementsAre("a", "b"));

  EXPECT_EQ(JsonReaderUtil::JsonToData<Sample>("{not json").has_value(), false);
  EXPECT_EQ(JsonReaderUtil::JsonToData<Sample>(R"({"name":1,"count":"x","tags":[]})").has_value(), false);
  EXPECT_EQ(JsonReaderUtil::JsonToData<Sample>("").has_value(), false);
}
