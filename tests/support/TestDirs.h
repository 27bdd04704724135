#pragma once
// A fresh directory per test, removed afterwards, and the log lines of a test.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "support/Log.h"

namespace zarn_test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-support-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  // Writes a file below the directory, making its folders.
  void Write(const std::string& rel, const std::string& text) const {
    std::filesystem::path p = std::filesystem::path(path_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) lines.push_back(line);
  return lines;
}

// Turns logging on into a log file of its own state folder; Text() is what was logged.
class LogCapture {
 public:
  LogCapture() {
    platform::SetPersistentDataPath(dir_.path());
    platform::SetStatePath(dir_ / "state");
    ZarnGame::Log::SetConsole(false);
    ZarnGame::Log::IsActive(true);
  }
  ~LogCapture() { ZarnGame::Log::SetConsole(true); }
  std::string Text() const { return ReadFile(ZarnGame::DebugLogOutput::LogPath()); }
  bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }

 private:
  TempDir dir_;
};

}  // namespace zarn_test
