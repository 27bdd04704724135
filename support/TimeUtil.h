#pragma once
// Time stamps (whole Unix seconds), local and China-standard date-times, elapsed times
// and the same-day test. "Now" comes from one clock that tests replace.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "support/DateTime.h"

namespace ZarnGame {

class TimeUtil {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Replaces the wall clock (tests); an empty function restores the system clock.
  static void SetClock(Clock clock);
  static std::chrono::system_clock::time_point SystemNow();

  // Local and universal date-time of now.
  static DateTime Now();
  static DateTime UtcNow();

  // Unix time of now, whole seconds (the fraction dropped).
  static int64_t GetTimeStamp();
  // Unix time of the given local date-time.
  static int64_t GetTimeStamp(const DateTime& localTime);
  // Unix time of now from the universal clock.
  static int64_t GetCSTTimeStamp();
  // Universal time of now plus 8 hours (China standard time).
  static DateTime GetCSTTime();

  // Local date-time of a Unix time given as text of whole seconds. A text that is not
  // a whole number logs an error and gives the epoch (1970-01-01 00:00:00 UTC, as local time).
  static DateTime StampToDateTime(std::string_view timeStamp);
  // The same without the fallback: nothing for a malformed text.
  static std::optional<DateTime> TryStampToDateTime(std::string_view timeStamp);
  // |now − StampToDateTime(timeStamp)|, both in local time.
  static Ticks GetTimeSpanTime(std::string_view timeStamp);

  // True when both date-times fall on the same year, month and day.
  static bool IsOneDay(const DateTime& t1, const DateTime& t2);

  // Conversions between Unix seconds and local / universal date-times.
  static DateTime UnixToLocal(int64_t unixSeconds);
  static DateTime UnixToUtc(int64_t unixSeconds);
  static int64_t LocalToUnix(const DateTime& localTime);

  // Sign-in bookkeeping of the account code: the server's time and last sign-in time
  // (Unix seconds, as the server sent them) and the local time of the last sign-in.
  static inline int64_t currentServerTime = 0;
  static inline int64_t lastLoginTime = 0;
  static inline DateTime loginTime{};
};

}  // namespace ZarnGame
