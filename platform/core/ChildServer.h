#pragma once
// A server program the app starts for itself: spawned with --parent <our pid> (so it ends
// when we end, however we end), waited for until it prints "listening on URL", and ended
// when the app quits.
#include <string>
#include <vector>

namespace platform {

class ChildServer {
 public:
  struct Launch {
    std::string program;                   // full path
    std::vector<std::string> arguments;    // after the program's name; --parent is added
    std::vector<std::string> environment;  // "NAME=VALUE", added to this process's own
    std::string logPath;                   // its standard error goes here (appended)
    double timeoutSeconds = 15;            // for its first line
  };

  // Starts it and waits for its first line. The URL it listens on, or empty with *error in
  // words for the user (the program is then no longer running).
  static std::string Start(const Launch& launch, std::string* error);
  // SIGTERM, a bounded wait, then SIGKILL. Nothing when none runs.
  static void Stop();
  // True while the server this process started is running.
  static bool Running();
  static int Pid();  // 0 when none runs

  // `name` beside this program, else the first on PATH; empty when there is none.
  static std::string FindProgram(const std::string& name);
};

}  // namespace platform
