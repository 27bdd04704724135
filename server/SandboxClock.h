#pragma once
// The sandbox's notion of now. Daily counters, slot ages, token ages and the moderation
// time-stamp window all read this one clock, so tests move it instead of sleeping.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace sandbox {

class SandboxClock {
 public:
  using Source = std::function<std::chrono::system_clock::time_point()>;

  SandboxClock() = default;
  explicit SandboxClock(Source source) : source_(std::move(source)) {}

  std::chrono::system_clock::time_point Now() const {
    return source_ ? source_() : std::chrono::system_clock::now();
  }
  int64_t UnixSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
  }
  // The local calendar day of now as "YYYY-MM-DD": daily counters start afresh at local midnight.
  std::string LocalDay() const { return LocalDayOf(UnixSeconds()); }
  static std::string LocalDayOf(int64_t unixSeconds);
  // The local day that lies `days` calendar days after `day` ("YYYY-MM-DD").
  static std::string AddDays(const std::string& day, int days);

 private:
  Source source_;
};

}  // namespace sandbox
