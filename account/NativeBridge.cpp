#include "account/NativeBridge.h"

#include <optional>

#include "platform/native/NativeClassNames.h"
#include "support/Singletons.h"

namespace {
std::optional<platform::NativeRef> g_activity, g_channelActivity, g_application;
}

platform::NativeRef NativeBridge::CurrentActivity() {
  if (!g_activity) g_activity = platform::NativeLayer::Inst().CurrentActivity();
  return *g_activity;
}

platform::NativeRef NativeBridge::ChannelActivity() {
  if (!g_channelActivity) g_channelActivity = platform::NativeLayer::Inst().CurrentActivity();
  return *g_channelActivity;
}

platform::NativeRef NativeBridge::Application() {
  if (!g_application) g_application = platform::NativeLayer::Inst().Application();
  return *g_application;
}

// Only the activity comes from the cache; the resolver and the id are asked for on each call.
// Exceptions pass through, and DeviceIDHelper catches them at both of its calls.
std::string NativeBridge::GetAndroidID() {
  auto& layer = platform::NativeLayer::Inst();
  platform::NativeRef resolver = platform::AsRef(layer.Call(CurrentActivity(), "getContentResolver", {}));
  return platform::AsText(layer.CallStatic(platform::NativeClass::SecureSettings, "getString",
                                           {resolver, std::string("android_id")}));
}

void NativeBridge::Reset() {
  g_activity.reset();
  g_channelActivity.reset();
  g_application.reset();
}

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { NativeBridge::Reset(); });
}  // namespace
