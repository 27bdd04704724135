#pragma once
// The app's logger. One switch (set at start-up from the build configuration's ShowLog)
// turns every level on or off; while on, each line also goes to the log file in the state
// folder (platform::StatePath(), ~/.local/state/zarn-assistant/), as plain text. While off,
// a call costs one test of the switch.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "support/TextFormat.h"

namespace ZarnGame {

enum class LogType { Error, Assert, Warning, Log, Exception };
const char* LogTypeName(LogType type);

class Log {
 public:
  // Turns logging on or off; when on, starts a new log file (gLogType does not change its name).
  static void IsActive(bool active, int gLogType = 0);
  // A device identifier as it may be logged: its first and last 4 characters, the rest
  // starred ("ab12****9f0e"); a short one is starred whole.
  static std::string MaskedId(std::string_view id);
  static bool IsLog() { return isActive.load(std::memory_order_relaxed); }

  static void I(std::string_view message) { if (IsLog()) Write(LogType::Log, message); }
  static void W(std::string_view message) { if (IsLog()) Write(LogType::Warning, message); }
  static void E(std::string_view message) { if (IsLog()) Write(LogType::Error, message); }
  template <class A0, class... A>
  static void I(std::string_view format, const A0& a0, const A&... args) {
    if (IsLog()) Write(LogType::Log, Format(format, a0, args...));
  }
  template <class A0, class... A>
  static void W(std::string_view format, const A0& a0, const A&... args) {
    if (IsLog()) Write(LogType::Warning, Format(format, a0, args...));
  }
  template <class A0, class... A>
  static void E(std::string_view format, const A0& a0, const A&... args) {
    if (IsLog()) Write(LogType::Error, Format(format, a0, args...));
  }
  // Info that a rich-text console would show in a colour (six hex digits, "FF002E",
  // "33B1B0"); the line itself is written plain.
  static void CI(std::string_view color, std::string_view message);
  template <class A0, class... A>
  static void CI(std::string_view color, std::string_view format, const A0& a0, const A&... args) {
    if (IsLog()) CI(color, Format(format, a0, args...));
  }

  // Whether lines are echoed to standard error while logging is on (the engine's console).
  static void SetConsole(bool on) { console.store(on); }

  // Every line goes out as plain text: any "<color=#RRGGBB>" ... "</color>" is dropped.
  static void Write(LogType type, std::string_view message);
  static std::string WithoutColourTags(std::string_view message);

 private:
  static std::atomic<bool> isActive;
  static std::atomic<bool> console;
};

// Appends log entries to the log file; callable from any thread.
class DebugLogOutput {
 public:
  // Creates dir and the file named after the start time in it; an existing file is emptied.
  static void Setup(const std::string& dir);
  static void Shutdown();
  static void HandleLog(std::string_view logString, std::string_view stackTrace, LogType type);
  static std::string LogPath();
  static std::string LogDirectory();

  // The wall clock used for the file name and line prefixes; tests fix it.
  static void SetClock(std::function<long long()> unixSeconds);
};

}  // namespace ZarnGame
