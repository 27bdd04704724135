#pragma once
// File access for the app: the persistent data directory, the resource root, and
// small whole-file operations that report failure instead of throwing. What the app
// writes holds its sign-in and its logs: the files it creates are readable by their
// owner only (0600), the folders it creates, the data directory included, are 0700.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The persistent data directory: --data-dir, else $XDG_DATA_HOME/zarn-assistant,
// else ~/.local/share/zarn-assistant. Created on first use.
void SetPersistentDataPath(std::string dir);
const std::string& PersistentDataPath();

// Where the app keeps what is not the user's data (its log files):
// $XDG_STATE_HOME/zarn-assistant, else ~/.local/state/zarn-assistant, unless set.
// Created, for its owner only, on first use.
void SetStatePath(std::string dir);
const std::string& StatePath();

// Where shipped resources live: set by the program (beside the binary), overridable
// with the environment variable ZARN_RESOURCES.
void SetResourceRoot(std::string dir);
const std::string& ResourceRoot();

namespace Files {
bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
std::optional<std::string> ReadText(const std::string& path);
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path);
// Writes through a temporary file and a rename, so a crash never leaves half a file.
bool WriteText(const std::string& path, const std::string& text, std::string* error = nullptr);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr);
bool AppendText(const std::string& path, const std::string& text);
bool CreateDirectories(const std::string& path);
// Creates the file, empty, for its owner only, when it is not there; true when it is there then.
bool CreatePrivateFile(const std::string& path);
bool Remove(const std::string& path);     // file or empty directory
bool RemoveAll(const std::string& path);  // directory with its contents
bool Rename(const std::string& from, const std::string& to);
std::vector<std::string> ListFiles(const std::string& dir);        // full paths, sorted
std::vector<std::string> ListDirectories(const std::string& dir);  // full paths, sorted
std::string ExecutableDirectory();
}  // namespace Files

}  // namespace platform
