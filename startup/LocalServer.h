#pragma once
// The local server: when no server is named (--server, the settings file's project_id or
// the settings screen), the app starts zarn-server itself on loopback, with its store in
// <data folder>/server/, and uses it; it ends with the app.
#include <string>

#include "startup/AppOptions.h"

namespace ZarnGame {

class LocalServer {
 public:
  // The server this run uses: --server, else the settings file's, else the one chosen on
  // the settings screen; empty when none is named and the local server is wanted.
  static std::string NamedServer(const AppOptions& options);

  // Starts the local server with the model of this run (--upstream/--model, else the
  // settings screen's). Its address, or empty with *error in words for the user.
  static std::string Start(const AppOptions& options, std::string* error);
  // Tries again after a failed start (or the server's end); the address, or empty with *error.
  static std::string Restart(std::string* error);
  static void Stop();

  // Why the local server of this run is not running, in a few words for the first screen:
  // empty when it runs or is not wanted.
  static std::string Trouble();

  static std::string Folder();  // <data folder>/server
};

}  // namespace ZarnGame
