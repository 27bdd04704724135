/*
 * Builds paths under the persistent data directory. The one-argument GetVersionPath gets the
 * version from the stored callback and passes it to the two-argument form.
 */
#include "support/PlatformPathUtil.h"

#include <mutex>

#include "platform/core/Files.h"
#include "support/Log.h"

namespace ZarnGame {
namespace {

std::mutex& SourceMutex() {
  static std::mutex m;
  return m;
}

std::function<std::string()>& Source() {
  static std::function<std::string()> source;
  return source;
}

}  // namespace

std::string PlatformPathUtil::GetPlatformPath() { return platform::PersistentDataPath(); }

std::string PlatformPathUtil::GetVersionPath(std::string_view apkName) {
  std::function<std::string()> source;
  {
    std::lock_guard lock(SourceMutex());
    // Copied under the lock and called after its release, so a source may itself call
    // SetVersionSource without deadlock.
    source = Source();
  }
  return GetVersionPath(apkName, source ? source() : std::string());
}

std::string PlatformPathUtil::GetVersionPath(std::string_view apkName, std::string_view version) {
  std::string path = GetPlatformPath();
  path += '/';
  path += apkName;
  // Joined without a separator: "game" and "1.2" give "game1.2.apk".
  path += version;
  path += ".apk";
  Log::I("路径  " + path);
  return path;
}

void PlatformPathUtil::SetVersionSource(std::function<std::string()> source) {
  std::lock_guard lock(SourceMutex());
  Source() = std::move(source);
}

}  // namespace ZarnGame
