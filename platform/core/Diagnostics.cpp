/*
 * Passes each message to the installed sink, or to stderr while there is none; the sink pointer is
 * atomic, so it can be replaced while other threads report.
 */
#include "platform/core/Diagnostics.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {
std::atomic<LogSink> g_sink{nullptr};
}

void SetLogSink(LogSink sink) { g_sink.store(sink); }

void Report(LogLevel level, std::string_view message) {
  if (LogSink sink = g_sink.load()) {
    sink(level, message);
    return;
  }
  const char* tag = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "info";
  // A string_view need not end in a null character, hence the explicit length.
  std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(message.size()), message.data());
}

}  // namespace platform
