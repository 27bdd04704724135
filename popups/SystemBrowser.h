#pragma once
// Opening an address of a pop-up in the device's browser. Only http and https addresses
// leave the app (a server text could name anything); a headless run logs the address
// instead of starting a browser.
#include <string>

namespace ZarnGame::PopUp {

// True when the address was handed on (or, headless, would have been).
bool OpenInBrowser(const std::string& url);

}  // namespace ZarnGame::PopUp
