#pragma once
// A calendar date-time (proleptic Gregorian, no zone attached: whether it is local or
// universal time is what the function that made it says) and elapsed times in ticks
// of 100 ns. Ticks count from 0001-01-01 00:00:00, so the Unix epoch is
// 621355968000000000 ticks, which keeps time arithmetic in one integer.
#include <chrono>
#include <cstdint>
#include <string>

namespace ZarnGame {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;

inline constexpr int64_t kTicksPerSecond = 10000000;
inline constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
inline constexpr int64_t kUnixEpochTicks = 621355968000000000;

struct DateTime {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int fraction = 0;  // ticks below the second, 0..9999999

  // Ticks since 0001-01-01 00:00:00 of these calendar fields (fields out of range are
  // carried over, so day 32 of January is February 1).
  int64_t Ticks() const;
  static DateTime FromTicks(int64_t ticks);

  DateTime AddTicks(ZarnGame::Ticks t) const { return FromTicks(Ticks() + t.count()); }
  DateTime AddSeconds(int64_t s) const { return FromTicks(Ticks() + s * kTicksPerSecond); }

  // "2024/3/5 9:07:02", the usual Chinese short date and long time.
  std::string ToString() const;

  friend bool operator==(const DateTime& a, const DateTime& b) { return a.Ticks() == b.Ticks(); }
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.Ticks() <=> b.Ticks(); }
};

// The difference of two date-times of the same kind.
inline Ticks operator-(const DateTime& a, const DateTime& b) { return Ticks(a.Ticks() - b.Ticks()); }

}  // namespace ZarnGame
