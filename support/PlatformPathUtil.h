#pragma once
// Paths under the app's persistent data directory.
#include <functional>
#include <string>
#include <string_view>

namespace ZarnGame {

class PlatformPathUtil {
 public:
  // The persistent data directory.
  static std::string GetPlatformPath();

  // <data dir>/<apkName><version>.apk, with the app's version text; logs the path.
  static std::string GetVersionPath(std::string_view apkName);
  static std::string GetVersionPath(std::string_view apkName, std::string_view version);

  // Where GetVersionPath takes the app's version from; the start-up code points this
  // at the shared state's version text. Without a source the version is empty.
  static void SetVersionSource(std::function<std::string()> source);
};

}  // namespace ZarnGame
