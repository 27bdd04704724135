/*
 * Hands a text and the current activity to the native clipboard class and confirms the copy with a
 * tip.
 */
#include "screens/ChatAITool.h"

#include "account/NativeBridge.h"
#include "platform/native/NativeClassNames.h"
#include "platform/native/NativeLayer.h"
#include "support/Log.h"
#include "ui/UIManager.h"

void ChatAITool::OnClickCopyText(const std::string& textMsg) {
  if (textMsg.empty()) return;
  try {
    platform::NativeRef clipboard = platform::NativeLayer::Inst().New(platform::NativeClass::Clipboard, {});
    platform::NativeRef activity = NativeBridge::CurrentActivity();
    // The early returns, here and after an exception, skip the tip, so it does not announce a
    // failed copy.
    if (!activity) return;
    platform::NativeLayer::Inst().Call(clipboard, "copyTextToClipboard", {activity, textMsg});
  } catch (const std::exception& e) {
    ZarnGame::Log::E("ChatAITool: copy failed: {0}", e.what());
    return;
  }
  UIManager::Inst()->ShowTip(kCopiedTip, 2.5f);
}
