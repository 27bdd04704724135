#pragma once
// The open data of the version update screen, and where that screen lives.
#include <functional>
#include <string>

struct UpdateData {
  std::string url;  // the package's address (configuration apk_url)
  std::string msg;  // the message to show (configuration msg)
  std::function<void()> DownSuccessCallBack;
  std::string apkPath;  // where the package is written
};

class VersionUpdateUtil {
 public:
  // Set at start-up ("UI/TOP_UI_UP/VerUpdateView") before the screen opens.
  static inline std::string VersionViewPath;
};
