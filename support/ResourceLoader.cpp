/*
 * Turns resource paths without extensions into files under the resource root. Single lookups go
 * through Find, which checks the path and tries the kind's extensions in order; Load and
 * LoadTemplate return the file's path, while LoadText and LoadConfig deliver its content. LoadAll
 * walks a folder tree through Collect and returns sorted entries. A failed lookup is logged and
 * gives an empty result, not an exception.
 */
#include "support/ResourceLoader.h"

#include <algorithm>

#include "platform/core/Files.h"
#include "support/Log.h"

namespace ZarnGame {
namespace {

void LogMissing(const std::string& path) { Log::E("未找到对应路径：" + path); }

std::string FileName(const std::string& filePath) {
  size_t slash = filePath.find_last_of('/');
  return slash == std::string::npos ? filePath : filePath.substr(slash + 1);
}

// Splits "clip.wav" into "clip" and ".wav"; a name without a dot has no extension.
void SplitExtension(const std::string& fileName, std::string& stem, std::string& ext) {
  size_t dot = fileName.find_last_of('.');
  // The last dot splits, so "a.b.wav" gives "a.b" and ".wav". A leading dot alone is part of the
  // name, not the start of an extension.
  if (dot == std::string::npos || dot == 0) {
    stem = fileName;
    ext.clear();
  } else {
    stem = fileName.substr(0, dot);
    ext = fileName.substr(dot);
  }
}

// Directories are ruled out because Text also tries the bare name, which could otherwise match a
// folder.
bool IsFile(const std::string& path) { return platform::Files::Exists(path) && !platform::Files::IsDirectory(path); }

// Walks dir and its subfolders, with resourceDir as the matching path below the root. Starting at
// "Audio", the file bgm/a.wav gets the name "a" and the resource path "Audio/bgm/a".
void Collect(const std::string& dir, const std::string& resourceDir, const std::vector<std::string>& extensions,
             std::vector<ResourceEntry>& out, int depth) {
  if (depth > 32) return;  // a symlink loop, not a resource tree
  for (const std::string& file : platform::Files::ListFiles(dir)) {
    std::string name = FileName(file);
    if (name.empty() || name.front() == '.') continue;  // hidden files (.gitkeep) are not resources
    std::string stem, ext;
    SplitExtension(name, stem, ext);
    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
    // Files that differ only in extension, such as a.png and a.jpg, each get an entry with the
    // same resource path.
    out.push_back({stem, resourceDir.empty() ? stem : resourceDir + "/" + stem, file});
  }
  for (const std::string& sub : platform::Files::ListDirectories(dir)) {
    std::string name = FileName(sub);
    if (name.empty() || name.front() == '.') continue;
    Collect(sub, resourceDir.empty() ? name : resourceDir + "/" + name, extensions, out, depth + 1);
  }
}

}  // namespace

// The order decides which file wins: with both icon.png and icon.jpg present, a Sprite lookup of
// "icon" returns the .png.
const std::vector<std::string>& ResourceLoader::Extensions(ResourceKind kind) {
  static const std::vector<std::string> text{".txt", ".json", ".bytes", ""};
  static const std::vector<std::string> templ{".qml"};
  static const std::vector<std::string> sprite{".png", ".jpg"};
  static const std::vector<std::string> audio{".wav"};
  switch (kind) {
    case ResourceKind::Text: return text;
    case ResourceKind::Template: return templ;
    case ResourceKind::Sprite: return sprite;
    case ResourceKind::Audio: return audio;
  }
  return text;
}

bool ResourceLoader::IsSafePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Whole segments are compared, so "a/../b" is refused but "a..b" passes. After a trailing
    // slash the last segment is empty and start equals the size, which compare still accepts.
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> ResourceLoader::Find(const std::string& path, ResourceKind kind) const {
  if (!IsSafePath(path)) return std::nullopt;
  const std::string base = platform::ResourceRoot() + "/" + path;
  for (const std::string& ext : Extensions(kind)) {
    std::string candidate = base + ext;
    if (IsFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> ResourceLoader::Load(const std::string& path, ResourceKind kind) {
  auto file = Find(path, kind);
  if (!file) LogMissing(path);
  return file;
}

std::vector<ResourceEntry> ResourceLoader::LoadAll(const std::string& path, ResourceKind kind) {
  std::vector<ResourceEntry> entries;
  // An empty path is the whole resource root.
  std::string folder = path;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (folder.empty() || IsSafePath(folder)) {
    std::string dir = folder.empty() ? platform::ResourceRoot() : platform::ResourceRoot() + "/" + folder;
    if (platform::Files::IsDirectory(dir)) Collect(dir, folder, Extensions(kind), entries, 0);
  }
  // A refused path, a missing folder and a folder without matching files all end here.
  if (entries.empty()) {
    Log::E("当前路径下未找到对应资源，路径：" + path);
    return entries;
  }
  // Sorts across subfolders by resource path; entries with equal paths keep the order in which
  // they were collected.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ResourceEntry& a, const ResourceEntry& b) { return a.resourcePath < b.resourcePath; });
  return entries;
}

std::optional<std::string> ResourceLoader::LoadText(const std::string& path) {
  auto file = Find(path, ResourceKind::Text);
  std::optional<std::string> text;
  if (file) text = platform::Files::ReadText(*file);
  // A file that was found but could not be read is reported as missing too.
  if (!text) LogMissing(path);
  return text;
}

void ResourceLoader::LoadConfig(const std::string& path, const std::function<void(const std::string&)>& complete) {
  auto text = LoadText(path);
  // The callback runs before LoadConfig returns, and not at all when the text is missing, so
  // callers get no other sign of failure than the log line.
  if (text && complete) complete(*text);
}

std::optional<std::string> ResourceLoader::LoadTemplate(const std::string& path) {
  return Load(path, ResourceKind::Template);
}

}  // namespace ZarnGame
