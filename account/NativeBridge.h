#pragma once
// The app's access points to the native layer that several parts share: the current
// activity (one reference for the channel query, one for the rest) and the native
// application object, made once and kept.
#include <string>

#include "platform/native/NativeLayer.h"

class NativeBridge {
 public:
  static platform::NativeRef CurrentActivity();
  static platform::NativeRef ChannelActivity();
  static platform::NativeRef Application();
  // The Android ID, read live from the system's secure settings.
  static std::string GetAndroidID();
  static std::string GetDid() { return {}; }
  static bool IsNeedRequestPermission() { return false; }
  // Tests: forget the cached references (a new native layer was installed).
  static void Reset();
};
