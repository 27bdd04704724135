#pragma once
// The start-up record: whether the configuration fetch finished on the normal path and
// whether the loading view has filled. Written by the start-up sequence (startup/: the
// configuration fetch and version gate of GameInitFlow, the loading view); read by sign-in,
// which waits on LoadingSuccess before the first screen opens, and by the loading view.
#include <functional>
#include <string>

class GameInit {
 public:
  static bool getGameConfigTrue;
  static bool isLoadingSuccess;
  static std::function<bool()> callBack;  // the update installer: true when it took the package
  static std::string apkPath;

  static bool LoadingSuccess() { return isLoadingSuccess; }
  static void SetLoadingSuccess(bool done) { isLoadingSuccess = done; }
  static void Reset() {
    getGameConfigTrue = false;
    isLoadingSuccess = false;
    callBack = nullptr;
    apkPath.clear();
  }
};
