#pragma once
// The program's command line.
#include <string>
#include <vector>

namespace ZarnGame {

struct AppOptions {
  std::string server;    // --server URL: the app server's base address
  std::string settings;  // --settings FILE: JSON overrides of build settings and identifiers
  std::string dataDir;   // --data-dir DIR: the persistent data directory
  std::string caFile;    // --ca-file FILE: CA certificates (PEM) trusted beside the system's
  bool headless = false; // --headless: offscreen window, software rendering
  std::string drive;     // --drive SCRIPT: UI automation
  std::string upstream;  // --upstream URL: the local server's OpenAI-compatible base address, this run
  std::string model;     // --model NAME: the model it asks, this run
  bool log = false;      // --log: logging on
  bool help = false;
  bool version = false;  // --version: print the version and quit

  // False (with *error) for an unknown option or a missing value.
  static bool Parse(const std::vector<std::string>& args, AppOptions& out, std::string* error);
  static std::string Usage();
  // "zarn-assistant 1.0.3\n": what --version prints.
  static std::string VersionText();
  // The options of this run (set by main).
  static AppOptions& Current();
};

}  // namespace ZarnGame
