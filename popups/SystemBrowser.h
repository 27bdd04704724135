#pragma once
// Opening an address of a pop-up in the device's browser, or a downloaded file's folder. Only http and https addresses
// leave the app (a server text could name anything); a headless run logs the address
// instead of starting a browser.
#include <string>

namespace ZarnGame::PopUp {

// True when the address was handed on (or, headless, would have been).
bool OpenInBrowser(const std::string& url);
// The folder of a file of the app's data in the system's file manager; likewise.
bool OpenFolderOf(const std::string& filePath);

}  // namespace ZarnGame::PopUp
