#pragma once
// The platform's own diagnostics (a task that failed, a message nobody received) go
// through one sink. The app's logger installs itself here; until then lines go to stderr.
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };
using LogSink = void (*)(LogLevel, std::string_view);

void SetLogSink(LogSink sink);
void Report(LogLevel level, std::string_view message);

}  // namespace platform
