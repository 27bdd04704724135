/*
 * Checks how ExtendUtil turns loosely typed values into an int, a float or a text. The conversion
 * goes through the text form: a JSON value is written as text first, and the number is then parsed
 * from that text, so the JSON number 12 and the string "12" read alike. Input that cannot be read
 * gives 0 or an empty text. The first test walks a table of JSON values, the second covers absent
 * input, and the third passes plain strings without JSON.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/ExtendUtil.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// One input with the result expected from each of the three readers. The readers are judged
// separately, so one value may fail as an int and still give a float: 12.5 gives 0 and 12.5f.
struct ValueCase {
  const char* label;
  json value;
  int asInt;
  float asFloat;
  const char* asText;
};

}  // namespace

// The integer reader needs the whole text to be an integer within range. 12.0 passes because its
// text is "12", while 1e20 becomes "1E+20" and gives 0. A number out of range gives 0 and is not
// clamped, as 2147483648 shows.
TEST(ValueTest, JsonValuesReadThroughTheirTextForm) {
  const ValueCase cases[] = {
      {"integer", 12, 12, 12.0f, "12"},
      {"negative", -7, -7, -7.0f, "-7"},
      {"whole float", 12.0, 12, 12.0f, "12"},
      {"fraction", 12.5, 0, 12.5f, "12.5"},  // "12.5" is no integer
      {"big float", 1e20, 0, 1e20f, "1E+20"},
      {"small float", 0.0001, 0, 0.0001f, "0.0001"},
      {"tiny float", 0.00001, 0, 0.00001f, "1E-05"},
      {"beyond int", 3000000000LL, 0, 3e9f, "3000000000"},
      {"unsigned max", json(UINT64_MAX), 0, static_cast<float>(UINT64_MAX), "18446744073709551615"},
      {"int max text", "2147483647", 2147483647, 2147483648.0f, "2147483647"},
      {"int overflow text", "2147483648", 0, 2147483648.0f, "2147483648"},
      {"int min text", "-2147483648", -2147483647 - 1, -2147483648.0f, "-2147483648"},
      {"numeric text", "12", 12, 12.0f, "12"},
      {"fraction text", "12.5", 0, 12.5f, "12.5"},
      {"spaced text", " 42\t", 42, 42.0f, " 42\t"},
      {"signed text", "+3", 3, 3.0f, "+3"},
      {"exponent text", "1e3", 0, 1000.0f, "1e3"},
      {"dot forms", ".5", 0, 0.5f, ".5"},
      {"trailing dot", "5.", 0, 5.0f, "5."},
      {"empty text", "", 0, 0.0f, ""},
      {"non-numeric", "abc", 0, 0.0f, "abc"},
      {"number then text", "12abc", 0, 0.0f, "12abc"},
      {"inner space", "1 2", 0, 0.0f, "1 2"},
      {"sign only", "-", 0, 0.0f, "-"},
      {"float overflow text", "1e50", 0, 0.0f, "1e50"},
      {"hex text", "0x10", 0, 0.0f, "0x10"},
      {"chinese", "十二", 0, 0.0f, "十二"},
      {"true", true, 0, 0.0f, "True"},
      {"false", false, 0, 0.0f, "False"},
      {"null", nullptr, 0, 0.0f, ""},
      {"array", json::array({1, 2}), 0, 0.0f, "[1,2]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ExtendUtil::ToInt(c.value), c.asInt);
    // The float comparison allows rounding: 2147483647 has no exact float and is expected as
    // 2147483648.0f.
    EXPECT_FLOAT_EQ(ExtendUtil::ToFloat(c.value), c.asFloat);
    EXPECT_EQ(ExtendUtil::ToSelfString(c.value), c.asText);
    // The same member in an ordered object reads the same.
    ordered_json object = {{"m", ordered_json::parse(c.value.dump())}};
    EXPECT_EQ(ExtendUtil::ToInt(object, "m"), c.asInt);
    EXPECT_EQ(ExtendUtil::ToSelfString(object, "m"), c.asText);
  }
}

TEST(ValueTest, AbsentValuesGiveZeroAndEmpty) {
  json object = {{"present", "5"}};
  EXPECT_EQ(ExtendUtil::ToInt(object, "missing"), 0);
  EXPECT_EQ(ExtendUtil::ToFloat(object, "missing"), 0.0f);
  EXPECT_EQ(ExtendUtil::ToSelfString(object, "missing"), "");
  EXPECT_EQ(ExtendUtil::ToInt(object, "present"), 5);

  // A lookup by key in a value that is no object counts as a missing member and gives 0.
  json notAnObject = 5;
  EXPECT_EQ(ExtendUtil::ToInt(notAnObject, "present"), 0);

  const json* none = nullptr;
  EXPECT_EQ(ExtendUtil::ToInt(none), 0);
  EXPECT_EQ(ExtendUtil::ToFloat(none), 0.0f);
  EXPECT_EQ(ExtendUtil::ToSelfString(none), "");

  std::optional<std::string> absent;
  EXPECT_EQ(ExtendUtil::ToInt(absent), 0);
  EXPECT_EQ(ExtendUtil::ToSelfString(absent), "");
  EXPECT_EQ(ExtendUtil::ToInt(std::optional<std::string>("8")), 8);
  const char* nullText = nullptr;
  EXPECT_EQ(ExtendUtil::ToInt(nullText), 0);
}

TEST(ValueTest, PlainTextsReadLikeJsonTexts) {
  EXPECT_EQ(ExtendUtil::ToInt("12"), 12);
  EXPECT_EQ(ExtendUtil::ToInt(std::string(" -3 ")), -3);
  // 99999999999 lies beyond the int range, so it gives 0 as the JSON texts do.
  EXPECT_EQ(ExtendUtil::ToInt(std::string_view("99999999999")), 0);
  EXPECT_FLOAT_EQ(ExtendUtil::ToFloat("2.25"), 2.25f);
  EXPECT_FLOAT_EQ(ExtendUtil::ToFloat(std::string("-1.5E2")), -150.0f);
  EXPECT_EQ(ExtendUtil::ToFloat("e5"), 0.0f);
  EXPECT_EQ(ExtendUtil::ToFloat("."), 0.0f);
}
