#pragma once
// The sandbox's log: one line per event on standard error. It never carries tokens,
// keys, authorization values or the moderation secret.
#include <atomic>
#include <cstdio>
#include <string_view>

namespace sandbox {

class SandboxLog {
 public:
  static void SetQuiet(bool quiet) { Quiet().store(quiet); }
  static void Info(std::string_view line) { Write("info", line); }
  static void Warn(std::string_view line) { Write("warning", line); }
  static void Error(std::string_view line) { Write("error", line); }

 private:
  static std::atomic<bool>& Quiet() {
    static std::atomic<bool> quiet{false};
    return quiet;
  }
  static void Write(const char* level, std::string_view line) {
    if (Quiet().load()) return;
    std::fprintf(stderr, "zarn-server [%s] %.*s\n", level, static_cast<int>(line.size()), line.data());
  }
};

}  // namespace sandbox
