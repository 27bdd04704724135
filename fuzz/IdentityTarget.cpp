// native-identity.json in the data folder: the desktop stand-in's device identity.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/native/DesktopNativeLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto identity = platform::DesktopNativeLayer::ReadIdentity(text)) {
    if ((*identity)["android_id"].get<std::string>().size() != 16) __builtin_trap();
  }
  return 0;
}
