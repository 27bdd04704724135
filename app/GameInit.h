#pragma once
// The start-up record: whether the configuration fetch finished on the normal path and
// whether the loading view has filled. The start-up sequence (configuration fetch,
// version gate) fills it; sign-in waits on LoadingSuccess before the first screen opens.
#include <functional>
#include <string>

#include "platform/core/Task.h"

namespace ZarnGame {
class HttpCallBackArgs;
}

class GameInit {
 public:
  static bool getGameConfigTrue;
  static bool isLoadingSuccess;
  static std::function<void()> callBack;  // the update installer
  static std::string apkPath;

  static bool LoadingSuccess() { return isLoadingSuccess; }
  // Loading view, configuration fetch, version gate; then the privacy gate and the native
  // start-up. Defined with the start-up sequence.
  static platform::Task<> Init();
  static void InitGameConfig(ZarnGame::HttpCallBackArgs* args);
  // The installer step after the update package has downloaded.
  static void updateCallBack();
  static void SetLoadingSuccess(bool done) { isLoadingSuccess = done; }
  static void Reset() {
    getGameConfigTrue = false;
    isLoadingSuccess = false;
    callBack = nullptr;
    apkPath.clear();
  }
};
