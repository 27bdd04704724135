#include "support/Log.h"

#include <cctype>
#include <ctime>
#include <cstdio>
#include <mutex>

#include "platform/core/Diagnostics.h"
#include "platform/core/Files.h"

namespace ZarnGame {

// Both start true, so lines logged before IsActive is called reach standard error, while the file
// gets none until Setup.
std::atomic<bool> Log::isActive{true};
std::atomic<bool> Log::console{true};

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

namespace {

void PlatformSink(platform::LogLevel level, std::string_view message) {
  switch (level) {
    case platform::LogLevel::Info: Log::I(message); break;
    case platform::LogLevel::Warning: Log::W(message); break;
    case platform::LogLevel::Error: Log::E(message); break;
  }
}

// Read and written with mutex held. The mutex is not recursive, so code holding it, the clock
// callback included, must not log or call LogPath.
struct OutputState {
  std::mutex mutex;
  bool hasInit = false;
  std::string logDir;
  std::string logPath;
  int lastCount = 0;
  std::string lastLog;
  std::function<long long()> clock;
};

OutputState& State() {
  static OutputState state;
  return state;
}

long long NowSeconds(OutputState& s) {
  return s.clock ? s.clock() : static_cast<long long>(std::time(nullptr));
}

std::tm LocalTime(long long seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

void Log::IsActive(bool active, int /*gLogType*/) {
  isActive.store(active);
  // The platform's own lines go through the switch too, also while it is off.
  platform::SetLogSink(&PlatformSink);
  if (!active) {
    DebugLogOutput::Shutdown();
    return;
  }
  DebugLogOutput::Setup(platform::StatePath());
  CI("33B1B0", "Log directory: " + DebugLogOutput::LogDirectory());
  CI("33B1B0", "Log file: " + DebugLogOutput::LogPath());
}

// The colour names a highlight for a console that draws rich text; a log file and a
// terminal show plain text, so the line goes out without it.
void Log::CI(std::string_view /*color*/, std::string_view message) {
  if (!IsLog()) return;
  Write(LogType::Log, message);
}

std::string Log::WithoutColourTags(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  size_t i = 0;
  while (i < message.size()) {
    const std::string_view rest = message.substr(i);
    if (rest.rfind("</color>", 0) == 0) {
      i += 8;
      continue;
    }
    // "<color=#" and six or eight hex digits, then ">".
    if (rest.rfind("<color=#", 0) == 0) {
      size_t digits = 0;
      while (8 + digits < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[8 + digits]))) ++digits;
      if ((digits == 6 || digits == 8) && 8 + digits < rest.size() && rest[8 + digits] == '>') {
        i += 9 + digits;
        continue;
      }
    }
    out += message[i++];
  }
  return out;
}

void Log::Write(LogType type, std::string_view message) {
  std::string plain;
  if (message.find("color") != std::string_view::npos) {
    plain = WithoutColourTags(message);
    message = plain;
  }
  if (console.load(std::memory_order_relaxed)) {
    std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()), message.data());
  }
  DebugLogOutput::HandleLog(message, {}, type);
}

void DebugLogOutput::SetClock(std::function<long long()> unixSeconds) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.clock = std::move(unixSeconds);
}

std::string Log::MaskedId(std::string_view id) {
  constexpr size_t kShown = 4;
  // With 8 characters the first and last four would show the whole identifier; from 9 on at least
  // one star stands between them.
  if (id.size() <= 2 * kShown) return std::string(id.size(), '*');
  return std::string(id.substr(0, kShown)) + std::string(id.size() - 2 * kShown, '*') +
         std::string(id.substr(id.size() - kShown));
}

void DebugLogOutput::Setup(const std::string& dir) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Set up once a run: a second switch-on for the same folder goes on writing the same
  // file instead of starting (and emptying) another.
  if (s.hasInit && s.logDir == dir + "/") return;
  std::tm tm = LocalTime(NowSeconds(s));
  s.logDir = dir + "/";
  platform::Files::CreateDirectories(s.logDir);
  s.logPath = s.logDir + Format("{0}-{1}-{2}-{3}-{4}-{5}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                tm.tm_min, tm.tm_sec) +
              "_Log.txt";
  // A file of the same name (a start within the same second) is emptied.
  platform::Files::Remove(s.logPath);
  platform::Files::CreatePrivateFile(s.logPath);
  s.lastCount = 0;
  s.lastLog.clear();
  s.hasInit = true;
}

void DebugLogOutput::Shutdown() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // The path and folder are kept, so LogPath still names the last file; the next Setup starts a
  // new log.
  s.hasInit = false;
}

std::string DebugLogOutput::LogPath() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.logPath;
}

std::string DebugLogOutput::LogDirectory() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.logDir;
}

void DebugLogOutput::HandleLog(std::string_view logString, std::string_view stackTrace, LogType type) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.hasInit) return;
  std::tm tm = LocalTime(NowSeconds(s));
  char when[64];
  // tm_year counts from 1900 and tm_mon from 0, so March, stored as 2, prints as 3.
  std::snprintf(when, sizeof when, "%d/%d/%d %d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  std::string entry = Format("[{0}] [{1}:::]{2}", when, LogTypeName(type), logString);
  if (type == LogType::Error || type == LogType::Exception) entry += stackTrace;
  // Repeat damping: after ten identical entries in a row, the rest of the run is dropped.
  if (entry == s.lastLog) {
    ++s.lastCount;
    // The count starts at 1, so the tenth copy is still written and the eleventh dropped. The
    // entry holds its time to the second, so the same message a second later counts as new.
    if (s.lastCount > 10) return;
  } else {
    s.lastLog = entry;
    s.lastCount = 1;
  }
  // If the file has been deleted meanwhile, the entry is dropped and the file is not made again.
  if (!platform::Files::Exists(s.logPath)) return;
  entry += '\n';
  platform::Files::AppendText(s.logPath, entry);
}

}  // namespace ZarnGame
