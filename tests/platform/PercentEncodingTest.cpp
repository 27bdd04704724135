// Percent-encoding with each set of kept marks: the forms the app posts and the moderation
// service's signed query.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/core/PercentEncoding.h"

namespace {

// Each row is encoded three times: with the default marks, with kUnreservedMarks, which must give
// the same, and with kModerationMarks. The sets differ on "~", which becomes %7E only for
// moderation, and on "!*()", which only moderation keeps. A space becomes "+" and not %20, so a
// real plus has to become %2B or the two could not be told apart when decoded.
TEST(PercentEncoding, EachByteWithEachSetOfKeptMarks) {
  struct Case {
    const char* what;
    // A view with its own length, so that a row can hold a NUL byte.
    std::string_view in;
    const char* unreserved;  // kUnreservedMarks
    const char* moderation;  // kModerationMarks
  } cases[] = {
      {"letters and digits", "AZaz09", "AZaz09", "AZaz09"},
      {"unreserved marks", "-._~", "-._~", "-._%7E"},
      {"the moderation marks", "!*()", "%21%2A%28%29", "!*()"},
      {"reserved marks", ":/?#[]@$&',;=", "%3A%2F%3F%23%5B%5D%40%24%26%27%2C%3B%3D",
       "%3A%2F%3F%23%5B%5D%40%24%26%27%2C%3B%3D"},
      {"other ASCII", "\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"space", "a b  c", "a+b++c", "a+b++c"},
      {"plus", "1+1", "1%2B1", "1%2B1"},
      {"percent", "100%", "100%25", "100%25"},
      {"control bytes", std::string_view("\0\t\n\x7f", 4), "%00%09%0A%7F", "%00%09%0A%7F"},
      {"UTF-8 Chinese", "你好", "%E4%BD%A0%E5%A5%BD", "%E4%BD%A0%E5%A5%BD"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::PercentEncode(c.in), c.unreserved) << c.what;
    EXPECT_EQ(platform::PercentEncode(c.in, platform::kUnreservedMarks), c.unreserved) << c.what;
    EXPECT_EQ(platform::PercentEncode(c.in, platform::kModerationMarks), c.moderation) << c.what;
  }
}

}  // namespace
