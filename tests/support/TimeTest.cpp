/*
 * Checks calendar arithmetic and time texts: DateTime fields to and from ticks, local times to and
 * from Unix seconds, and elapsed ticks to a short Chinese phrase. A tick is 100 ns, counted from
 * the start of year 1. Many results depend on the process's time zone and on TimeUtil's clock.
 * Tests that need these fixed use TimeFixture, which pins the zone before each test and afterwards
 * restores it and clears the clock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "TestDirs.h"
#include "support/ExtendUtil.h"
#include "support/TimeUtil.h"

using ZarnGame::DateTime;
using ZarnGame::Ticks;
using ZarnGame::TimeUtil;
using namespace std::chrono_literals;

namespace {

// Pins the local zone and the wall clock for one test.
class TimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the pointer from getenv may not survive the setenv that
    // follows. If TZ was not set, the optional stays empty and TearDown removes the variable
    // instead of leaving it blank.
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    // POSIX zone texts count hours west of Greenwich as positive, so "CST-8" means UTC+8.
    UseZone("CST-8");  // China standard time, no daylight time
  }
  void TearDown() override {
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    TimeUtil::SetClock(nullptr);
  }
  static void UseZone(const char* tz) {
    // Changes the environment of the whole process; tzset then makes the C library read the new
    // zone.
    setenv("TZ", tz, 1);
    tzset();
  }
  static void FixNow(std::chrono::system_clock::time_point tp) {
    // The time is captured by value because the lambda is called long after FixNow has returned.
    TimeUtil::SetClock([tp] { return tp; });
  }
  static std::chrono::system_clock::time_point Unix(int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  }

 private:
  std::optional<std::string> savedTz_;
};

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime{y, mo, d, h, mi, s, 0}; }

}  // namespace

TEST(DateTimeTest, TicksCountFromYearOneAndCarryFields) {
  EXPECT_EQ(At(1970, 1, 1).Ticks(), ZarnGame::kUnixEpochTicks);
  EXPECT_EQ(At(1, 1, 1).Ticks(), 0);
  EXPECT_EQ(DateTime::FromTicks(At(2024, 2, 29, 23, 59, 59).Ticks()), At(2024, 2, 29, 23, 59, 59));
  EXPECT_EQ(DateTime::FromTicks(At(2023, 1, 32).Ticks()).month, 2);   // day 32 of January
  EXPECT_EQ(DateTime::FromTicks(At(2023, 13, 1).Ticks()).year, 2024);  // month 13
  // Minutes and seconds are padded to two digits; month, day and hour are not.
  EXPECT_EQ(At(2024, 3, 5, 9, 7, 2).ToString(), "2024/3/5 9:07:02");
  // Nonsense fields are clamped, not overflowed.
  DateTime wild{2000000000, 2000000000, 2000000000, 2000000000, 2000000000, 2000000000, 0};
  (void)wild.Ticks();
}

TEST(DateTimeTest, IsOneDayComparesTheCalendarDay) {
  struct Case {
    DateTime a, b;
    bool same;
  } cases[] = {
      {At(2024, 5, 1, 23, 59), At(2024, 5, 2, 0, 1), false},  // a minute apart across midnight
      {At(2024, 5, 1, 0, 0), At(2024, 5, 1, 23, 59, 59), true},
      {At(2024, 1, 31, 12), At(2024, 2, 1, 12), false},
      {At(2023, 5, 1, 12), At(2024, 5, 1, 12), false},  // same day, another year
      {At(2024, 6, 1, 12), At(2024, 5, 1, 12), false},  // same day, another month
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.ToString() + " vs " + c.b.ToString());
    EXPECT_EQ(TimeUtil::IsOneDay(c.a, c.b), c.same);
  }
}

TEST_F(TimeFixture, TimeStampsDropTheFraction) {
  // 900 ms are 9000000 ticks. They appear in the last field of the DateTimes below, while the
  // stamps cut them off instead of rounding up to 1700000001.
  FixNow(Unix(1700000000) + 900ms);
  EXPECT_EQ(TimeUtil::GetTimeStamp(), 1700000000);
  EXPECT_EQ(TimeUtil::GetCSTTimeStamp(), 1700000000);
  // 1700000000 is 2023-11-14 22:13:20 UTC.
  EXPECT_EQ(TimeUtil::UtcNow(), (DateTime{2023, 11, 14, 22, 13, 20, 9000000}));
  EXPECT_EQ(TimeUtil::GetCSTTime(), (DateTime{2023, 11, 15, 6, 13, 20, 9000000}));
  EXPECT_EQ(TimeUtil::Now(), (DateTime{2023, 11, 15, 6, 13, 20, 9000000}));
}

TEST_F(TimeFixture, CstTimeIsUniversalPlusEightWhateverTheLocalZone) {
  // Five hours behind UTC, with daylight time from the second Sunday in March to the first in
  // November. On 14 November standard time holds, so 22:13:20 UTC is 17:13:20 local.
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  FixNow(Unix(1700000000));
  EXPECT_EQ(TimeUtil::GetCSTTime(), At(2023, 11, 15, 6, 13, 20));
  EXPECT_EQ(TimeUtil::Now(), At(2023, 11, 14, 17, 13, 20));
}

TEST_F(TimeFixture, LocalDateTimesConvertBothWays) {
  // The stamp -1 is an ordinary result here, so the conversion cannot use it to signal failure. In
  // the daylight row noon is 16:00 UTC, in the January row 17:00 UTC.
  struct Case {
    const char* zone;
    DateTime local;
    int64_t unix;
  } cases[] = {
      {"CST-8", At(2023, 11, 15, 6, 13, 20), 1700000000},
      {"UTC0", At(2023, 11, 14, 22, 13, 20), 1700000000},
      {"CST-8", At(1970, 1, 1, 8), 0},
      {"UTC0", At(1969, 12, 31, 23, 59, 59), -1},                         // one second before the epoch
      {"EST5EDT,M3.2.0,M11.1.0", At(2024, 7, 1, 12), 1719849600},        // daylight time, UTC−4
      {"EST5EDT,M3.2.0,M11.1.0", At(2024, 1, 15, 12), 1705338000},       // standard time, UTC−5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.local.ToString());
    UseZone(c.zone);
    EXPECT_EQ(TimeUtil::GetTimeStamp(c.local), c.unix);
    EXPECT_EQ(TimeUtil::StampToDateTime(std::to_string(c.unix)), c.local);
  }
}

TEST_F(TimeFixture, StampTextsAreWholeSeconds) {
  // Zeros are appended to turn seconds into ticks before the text is read as a number, so "-60"
  // becomes one minute before the epoch, 07:59 in the pinned zone. The last row would be about
  // 10^21 ticks, beyond the 9.2 * 10^18 a signed 64-bit number can hold.
  struct Case {
    const char* text;
    std::optional<DateTime> local;
  } cases[] = {
      {"1700000000", At(2023, 11, 15, 6, 13, 20)},
      {"  1700000000", At(2023, 11, 15, 6, 13, 20)},  // leading white space is read
      {"+60", At(1970, 1, 1, 8, 1)},
      {"-60", At(1970, 1, 1, 7, 59)},
      {"", At(1970, 1, 1, 8)},  // nothing but the appended zeros: the epoch
      {"1700000000 ", std::nullopt},  // trailing space sits before the zeros
      {"17000000.5", std::nullopt},
      {"abc", std::nullopt},
      {"99999999999999", std::nullopt},  // too many ticks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(TimeUtil::TryStampToDateTime(c.text), c.local);
  }
}

TEST_F(TimeFixture, MalformedStampLogsAndGivesTheEpoch) {
  zarn_test::LogCapture log;
  // Where TryStampToDateTime gives no value, this call falls back to stamp 0 in local time, which
  // is 08:00 at UTC+8.
  EXPECT_EQ(TimeUtil::StampToDateTime("12ab"), At(1970, 1, 1, 8));
  EXPECT_TRUE(log.Contains("12ab")) << log.Text();
}

TEST_F(TimeFixture, TimeSpanIsAbsolute) {
  // Now is 1700000100.5. The first stamp lies 100.5 s back and the second 99.5 s ahead, with the
  // sign dropped. The third is 3700.5 s back, which is one whole hour.
  FixNow(Unix(1700000100) + 500ms);
  EXPECT_EQ(TimeUtil::GetTimeSpanTime("1700000000"), Ticks(100s + 500ms));
  EXPECT_EQ(TimeUtil::GetTimeSpanTime("1700000200"), Ticks(99s + 500ms));
  EXPECT_EQ(ExtendUtil::ToTime(TimeUtil::GetTimeSpanTime("1699996400")), "1小时前");
}

TEST(TimeTextTest, FirstNonZeroUnitWins) {
  // Units are tried from days down to seconds, and the rest is cut off, not rounded: 23 h 59 min
  // stays 23 hours. Days are the largest unit, so 40 days are not turned into months. Less than a
  // second leaves no unit at all and gives the "just now" text.
  struct Case {
    Ticks elapsed;
    const char* text;
  } cases[] = {
      {Ticks(59s), "59秒前"},
      {Ticks(500ms), "刚刚"},
      {Ticks(0), "刚刚"},
      {Ticks(61min), "1小时前"},
      {Ticks(24h + 3h), "1天前"},
      {Ticks(3h + 20min), "3小时前"},
      {Ticks(1min + 59s), "1分钟前"},
      {Ticks(59min + 59s), "59分钟前"},
      {Ticks(23h + 59min), "23小时前"},
      {Ticks(24h * 40), "40天前"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed.count());
    EXPECT_EQ(ExtendUtil::ToTime(c.elapsed), c.text);
  }
  // The integer overload takes ticks, not seconds: 590000000 * 100 ns = 59 s.
  EXPECT_EQ(ExtendUtil::ToTime(int64_t{590000000}), "59秒前");
}
