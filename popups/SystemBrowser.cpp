/*
 * Hands addresses to the system browser and folders to the file manager through the platform
 * layer. Both calls first look at the application: with none, or a headless one, they log what
 * would be opened and report success.
 */
#include "popups/SystemBrowser.h"

#include "platform/ui/SystemFiles.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/Log.h"

namespace ZarnGame::PopUp {

namespace {
// With a start of 0, rfind can match only at position 0, so the text is not searched further.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

bool OpenInBrowser(const std::string& url) {
  if (!StartsWith(url, "http://") && !StartsWith(url, "https://")) {
    Log::W("pop-up: not an http(s) address, not opened: \"{0}\"", url);
    return false;
  }
  const auto* app = platform::ui::Application::Inst();
  if (!app || app->Headless()) {
    Log::I("pop-up: headless, the browser would open {0}", url);
    return true;
  }
  Log::I("pop-up: opening {0} in the browser", url);
  return platform::ui::OpenInSystemBrowser(url);
}

bool OpenFolderOf(const std::string& filePath) {
  const auto* app = platform::ui::Application::Inst();
  if (!app || app->Headless()) {
    Log::I("files: headless, the file manager would open the folder of {0}", filePath);
    return true;
  }
  return platform::ui::OpenFolderOf(filePath);
}

}  // namespace ZarnGame::PopUp
