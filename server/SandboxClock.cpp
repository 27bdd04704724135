#include "server/SandboxClock.h"

#include <cstdio>
#include <ctime>

namespace sandbox {

std::string SandboxClock::LocalDayOf(int64_t unixSeconds) {
  // Every request asks several times within the same second; localtime_r takes a
  // process-wide lock.
  thread_local int64_t lastSeconds = -1;
  thread_local std::string lastDay;
  if (unixSeconds == lastSeconds && !lastDay.empty()) return lastDay;
  const time_t t = static_cast<time_t>(unixSeconds);
  tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  lastSeconds = unixSeconds;
  lastDay = text;
  return lastDay;
}

std::string SandboxClock::AddDays(const std::string& day, int days) {
  int y = 0, m = 0, d = 0;
  if (std::sscanf(day.c_str(), "%d-%d-%d", &y, &m, &d) != 3) return day;
  tm local{};
  local.tm_year = y - 1900;
  local.tm_mon = m - 1;
  local.tm_mday = d + days;
  local.tm_hour = 12;  // noon: no daylight-saving shift moves it across a day
  local.tm_isdst = -1;
  const time_t t = mktime(&local);
  return LocalDayOf(static_cast<int64_t>(t));
}

}  // namespace sandbox
