#pragma once
// The sandbox's notion of now. Daily counters, slot ages, token ages and the moderation
// time-stamp window all read this one clock, and delayed answers wait on it, so tests
// move it instead of sleeping.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace sandbox {

class SandboxClock {
 public:
  using Source = std::function<std::chrono::system_clock::time_point()>;
  // Runs work once `delay` has passed on this clock, without blocking the caller.
  using Timer = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

  SandboxClock() = default;
  explicit SandboxClock(Source source, Timer timer = {}) : source_(std::move(source)), timer_(std::move(timer)) {}

  // The timer of the real clock comes from the listeners (an event loop); set before
  // the first request.
  bool HasTimer() const { return static_cast<bool>(timer_); }
  void SetTimer(Timer timer) { timer_ = std::move(timer); }
  // False, with nothing run, when the clock has no timer.
  bool After(std::chrono::milliseconds delay, std::function<void()> work) const {
    if (!timer_) return false;
    timer_(delay, std::move(work));
    return true;
  }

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
  Timer timer_;
};

}  // namespace sandbox
