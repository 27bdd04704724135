/*
 * Resolves the app's data, state and resource folders and does whole-file reads, writes and
 * listings that report failure through return values. The three folder strings share one mutex;
 * each is either set by a call or worked out on its first lookup and then kept. The two private
 * folders are also created at that moment, while the resource root is only computed. Files that
 * get written are opened through one helper that fixes the owner-only mode, and replacing a file
 * goes through a temporary file beside it.
 */
#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace platform {
namespace {
// Held while any of the three strings below is set or resolved. An empty string means not resolved
// yet.
std::mutex g_pathMutex;
std::string g_dataPath;
std::string g_resourceRoot;
std::string g_statePath;

// A variable that is set but empty counts as unset. With no XDG_DATA_HOME and HOME=/home/u this
// gives /home/u/.local/share/zarn-assistant.
std::string DefaultDataPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zarn-assistant";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zarn-assistant";
  return (fs::temp_directory_path() / "zarn-assistant").string();
}

std::string DefaultStatePath() {
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return std::string(xdg) + "/zarn-assistant";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/zarn-assistant";
  return (fs::temp_directory_path() / "zarn-assistant-state").string();
}

// Strips trailing slashes so callers can append "/name"; "/a//" becomes "/a", and the size check
// keeps "/" itself.
std::string Normalise(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;
constexpr mode_t kPrivateDirectory = S_IRWXU;

// Creates the missing folders of the path, each for its owner only; folders already there
// are left as they are.
void MakeDirectories(const fs::path& dir) {
  std::error_code ec;
  // Ends the recursion: an absolute path reaches an existing folder, a relative one such as "a/b"
  // runs out at the empty parent.
  if (dir.empty() || fs::is_directory(dir, ec)) return;
  MakeDirectories(dir.parent_path());
  ::mkdir(dir.c_str(), kPrivateDirectory);
}

// The data directory and the folders on the way to it: ours, for its owner only.
void MakeDataDirectory(const std::string& dir) {
  MakeDirectories(dir);
  std::error_code ec;
  // Tightens a folder that already existed with wider permissions, which the step above leaves
  // alone; its parents keep theirs.
  if (fs::is_directory(dir, ec)) ::chmod(dir.c_str(), kPrivateDirectory);
}

// The mode applies only when the open creates the file; an existing file keeps its own. An open
// interrupted by a signal is retried.
int OpenPrivate(const std::string& path, int flags) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, kPrivateFile);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// One write may take only part of the data: if 4 of 10 bytes go out, the pointer moves by 4 and
// the loop continues with 6. A result of 0 counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A folder of ours: the one set, else its default, made for its owner only when first asked.
void SetPrivateFolder(std::string& folder, const std::string& dir) {
  std::lock_guard lock(g_pathMutex);
  // Made absolute first, so a later change of working directory does not move it: "logs/../data/"
  // set in /home/u becomes /home/u/data.
  folder = Normalise(fs::absolute(dir).lexically_normal().string());
  MakeDataDirectory(folder);
}

const std::string& PrivateFolder(std::string& folder, std::string (*fallback)()) {
  std::lock_guard lock(g_pathMutex);
  if (folder.empty()) {
    folder = Normalise(fallback());
    MakeDataDirectory(folder);
  }
  return folder;
}
}  // namespace

void SetPersistentDataPath(std::string dir) { SetPrivateFolder(g_dataPath, dir); }
const std::string& PersistentDataPath() { return PrivateFolder(g_dataPath, &DefaultDataPath); }
void SetStatePath(std::string dir) { SetPrivateFolder(g_statePath, dir); }
const std::string& StatePath() { return PrivateFolder(g_statePath, &DefaultStatePath); }

// Unlike the private folders, the path is neither made absolute nor created. An empty one brings
// back the lookup in ResourceRoot().
void SetResourceRoot(std::string dir) {
  std::lock_guard lock(g_pathMutex);
  g_resourceRoot = Normalise(std::move(dir));
}

const std::string& ResourceRoot() {
  std::lock_guard lock(g_pathMutex);
  // A root already set skips this lookup, the environment variable included.
  if (g_resourceRoot.empty()) {
    if (const char* env = std::getenv("ZARN_RESOURCES"); env && *env)
      g_resourceRoot = Normalise(env);
    else {
      // Beside the program in a build tree; under share/ when installed (PREFIX/bin/..).
      const std::string exe = Files::ExecutableDirectory();
      const std::string installed =
          Normalise(fs::path(exe + "/../share/zarn-assistant/resources").lexically_normal().string());
      // With the program in /usr/bin, the installed folder is /usr/share/zarn-assistant/resources.
      // It is chosen only if it exists and no resources folder sits beside the program; otherwise
      // the latter is returned, even if missing.
      g_resourceRoot = !Files::IsDirectory(exe + "/resources") && Files::IsDirectory(installed)
                           ? installed
                           : exe + "/resources";
    }
  }
  return g_resourceRoot;
}

namespace Files {

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  // An empty file sets the fail bit on ss, not on in, so it yields an empty string rather than
  // nullopt.
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
  auto text = ReadText(path);
  if (!text) return std::nullopt;
  return std::vector<uint8_t>(text->begin(), text->end());
}

static bool WriteAtomically(const std::string& path, const char* data, size_t size, std::string* error) {
  std::error_code ec;
  fs::path target(path);
  if (target.has_parent_path()) MakeDirectories(target.parent_path());
  // Same folder as the target, so the rename stays within one filesystem; the process id keeps two
  // processes from sharing a temporary file.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  const int fd = OpenPrivate(tmp, O_WRONLY | O_TRUNC);
  if (fd < 0) {
    if (error) *error = "cannot open " + tmp + " for writing: " + std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, data, size);
  // Closed even after a failed write, so the descriptor is not leaked; close can itself report a
  // write error.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    if (error) *error = "cannot write " + tmp;
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    // The message must be taken before the cleanup below overwrites ec.
    if (error) *error = ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
  return WriteAtomically(path, text.data(), text.size(), error);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  return WriteAtomically(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(), error);
}

// Creates a missing file but not its parent folder.
bool AppendText(const std::string& path, const std::string& text) {
  const int fd = OpenPrivate(path, O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text.data(), text.size());
  return ::close(fd) == 0 && written;
}

// Judged by the final state, so a folder that already existed counts as success.
bool CreateDirectories(const std::string& path) {
  MakeDirectories(path);
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool CreatePrivateFile(const std::string& path) {
  // Without O_TRUNC, a file already there keeps its contents.
  const int fd = OpenPrivate(path, O_WRONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// False also when nothing was there to remove, whereas RemoveAll returns true for a missing path.
bool Remove(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

bool RemoveAll(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return !ec;
}

bool Rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

// Whatever is not a directory is listed as a file. A folder that cannot be opened gives an empty
// list.
static std::vector<std::string> List(const std::string& dir, bool wantDirs) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    bool isDir = it->is_directory(ec);
    if (isDir == wantDirs) out.push_back(it->path().string());
  }
  // Directory iteration has no defined order.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ListFiles(const std::string& dir) { return List(dir, false); }
std::vector<std::string> ListDirectories(const std::string& dir) { return List(dir, true); }

std::string ExecutableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec).string();
  return exe.parent_path().string();
}

}  // namespace Files
}  // namespace platform
