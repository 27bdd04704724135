/*
 * Turns calendar fields into one tick count and back, with a whole day number as the meeting
 * point. Ticks carries out-of-range fields into the larger units and clamps the sums, while
 * FromTicks splits a count into fields that are in range, so a trip through both normalises a
 * date.
 */
#include "support/DateTime.h"

#include <algorithm>
#include <cstdio>

namespace ZarnGame {
namespace {

// Rounds down where C++ division rounds toward zero: FloorDiv(-1, 12) is -1, not 0. Dates before
// the epoch need this.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years run from March here, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

constexpr int64_t kDaysBeforeEpoch = 719162;  // 0001-01-01 → 1970-01-01

}  // namespace

int64_t DateTime::Ticks() const {
  // Fields are carried over, but clamped first so that nonsense input cannot overflow.
  int64_t monthIndex = static_cast<int64_t>(month) - 1;
  int64_t y = std::clamp<int64_t>(year + FloorDiv(monthIndex, 12), -25000, 25000);
  int64_t m = monthIndex - FloorDiv(monthIndex, 12) * 12 + 1;
  int64_t days = DaysFromCivil(y, m, 1) + (static_cast<int64_t>(day) - 1) + kDaysBeforeEpoch;
  // 9000000 days are about 7.8e18 ticks, so the product and the sum below stay within int64_t.
  days = std::clamp<int64_t>(days, -9000000, 9000000);
  int64_t seconds = static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 + second;
  seconds = std::clamp<int64_t>(seconds, -10000000000, 10000000000);
  return days * kTicksPerDay + seconds * kTicksPerSecond + fraction;
}

DateTime DateTime::FromTicks(int64_t ticks) {
  int64_t days = FloorDiv(ticks, kTicksPerDay);
  // Not negative, as the days were rounded down: -1 tick is day -1 with 23:59:59 and 9999999 ticks
  // left.
  int64_t rest = ticks - days * kTicksPerDay;
  DateTime dt;
  int64_t y = 1;
  CivilFromDays(days - kDaysBeforeEpoch, y, dt.month, dt.day);
  dt.year = static_cast<int>(y);
  int64_t seconds = rest / kTicksPerSecond;
  dt.fraction = static_cast<int>(rest % kTicksPerSecond);
  dt.hour = static_cast<int>(seconds / 3600);
  dt.minute = static_cast<int>(seconds / 60 % 60);
  dt.second = static_cast<int>(seconds % 60);
  return dt;
}

std::string DateTime::ToString() const {
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", year, month, day, hour, minute, second);
  return text;
}

}  // namespace ZarnGame
