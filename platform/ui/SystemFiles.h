#pragma once
// Handing a file of the app's data over to the system: its folder opens in the file
// manager, where the user can open the file with whatever the system offers.
#include <string>

namespace platform::ui {

// Opens the folder that holds `filePath`; false when no file manager could.
bool OpenFolderOf(const std::string& filePath);

}  // namespace platform::ui
