#include "support/TimeUtil.h"

#include <ctime>
#include <limits>
#include <mutex>
#include <string>

#include "support/Log.h"

namespace ZarnGame {
namespace {

std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

TimeUtil::Clock& ClockSlot() {
  static TimeUtil::Clock clock;
  return clock;
}

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whole number as the platform's integer reader takes it: leading white space, an
// optional sign, digits, nothing after; nothing on overflow.
std::optional<int64_t> ParseInt64(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsAsciiSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  // Accumulate negatively so that the minimum value fits.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

DateTime FromTm(const std::tm& tm, int fraction) {
  DateTime dt;
  dt.year = tm.tm_year + 1900;
  dt.month = tm.tm_mon + 1;
  dt.day = tm.tm_mday;
  dt.hour = tm.tm_hour;
  dt.minute = tm.tm_min;
  dt.second = tm.tm_sec;
  dt.fraction = fraction;
  return dt;
}

// Unix time split into whole seconds (floored) and the ticks below them.
void Split(std::chrono::system_clock::time_point tp, int64_t& seconds, int& fraction) {
  auto ticks = std::chrono::duration_cast<Ticks>(tp.time_since_epoch()).count();
  seconds = ticks / kTicksPerSecond;
  int64_t rest = ticks % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  fraction = static_cast<int>(rest);
}

DateTime LocalFromUnix(int64_t seconds, int fraction) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) {
    DateTime dt = TimeUtil::UnixToUtc(seconds);
    dt.fraction = fraction;
    return dt;
  }
  return FromTm(tm, fraction);
}

}  // namespace

void TimeUtil::SetClock(Clock clock) {
  std::lock_guard lock(ClockMutex());
  ClockSlot() = std::move(clock);
}

std::chrono::system_clock::time_point TimeUtil::SystemNow() {
  std::lock_guard lock(ClockMutex());
  auto& clock = ClockSlot();
  return clock ? clock() : std::chrono::system_clock::now();
}

DateTime TimeUtil::Now() {
  int64_t seconds;
  int fraction;
  Split(SystemNow(), seconds, fraction);
  return LocalFromUnix(seconds, fraction);
}

DateTime TimeUtil::UtcNow() {
  int64_t seconds;
  int fraction;
  Split(SystemNow(), seconds, fraction);
  DateTime dt = UnixToUtc(seconds);
  dt.fraction = fraction;
  return dt;
}

int64_t TimeUtil::GetTimeStamp() {
  int64_t seconds;
  int fraction;
  Split(SystemNow(), seconds, fraction);
  return seconds;
}

int64_t TimeUtil::GetTimeStamp(const DateTime& localTime) { return LocalToUnix(localTime); }

int64_t TimeUtil::GetCSTTimeStamp() { return (UtcNow().Ticks() - kUnixEpochTicks) / kTicksPerSecond; }

DateTime TimeUtil::GetCSTTime() { return UtcNow().AddSeconds(8 * 3600); }

std::optional<DateTime> TimeUtil::TryStampToDateTime(std::string_view timeStamp) {
  // The text with seven zeros appended is read as ticks: whole seconds, nothing else.
  std::string ticksText(timeStamp);
  ticksText += "0000000";
  auto ticks = ParseInt64(ticksText);
  if (!ticks) return std::nullopt;
  return UnixToLocal(*ticks / kTicksPerSecond);
}

DateTime TimeUtil::StampToDateTime(std::string_view timeStamp) {
  if (auto dt = TryStampToDateTime(timeStamp)) return *dt;
  Log::E("TimeUtil::StampToDateTime: 时间戳不是整秒数：{0}", std::string(timeStamp));
  return UnixToLocal(0);
}

Ticks TimeUtil::GetTimeSpanTime(std::string_view timeStamp) {
  Ticks span = Now() - StampToDateTime(timeStamp);
  return span < Ticks::zero() ? -span : span;
}

bool TimeUtil::IsOneDay(const DateTime& t1, const DateTime& t2) {
  return t1.year == t2.year && t1.month == t2.month && t1.day == t2.day;
}

DateTime TimeUtil::UnixToLocal(int64_t unixSeconds) { return LocalFromUnix(unixSeconds, 0); }

DateTime TimeUtil::UnixToUtc(int64_t unixSeconds) {
  // Clamped to what the tick count can hold (about ±29000 years).
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / kTicksPerSecond - kUnixEpochTicks / kTicksPerSecond;
  if (unixSeconds > kLimit) unixSeconds = kLimit;
  if (unixSeconds < -kLimit) unixSeconds = -kLimit;
  return DateTime::FromTicks(kUnixEpochTicks + unixSeconds * kTicksPerSecond);
}

int64_t TimeUtil::LocalToUnix(const DateTime& localTime) {
  // Whole seconds of the civil fields read as if universal, then shifted by the zone
  // offset in force at that moment (looked up twice, so a daylight-time change is met).
  DateTime dt = DateTime::FromTicks(localTime.Ticks());
  const int64_t civil = (dt.Ticks() - dt.fraction - kUnixEpochTicks) / kTicksPerSecond;
  auto offsetAt = [](int64_t unixSeconds) {
    return (UnixToLocal(unixSeconds).Ticks() - kUnixEpochTicks) / kTicksPerSecond - unixSeconds;
  };
  int64_t first = offsetAt(civil);
  int64_t t = civil - first;
  int64_t second = offsetAt(t);
  if (second != first) t = civil - second;
  return t;
}

}  // namespace ZarnGame
