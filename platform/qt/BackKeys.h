#pragma once
// Internal to platform/qt: the desktop's stand-ins for the phone's back key.
class QWindow;

namespace platform::ui::qt {

// Esc and the mouse's back button on `window` press the engine's back key (whoever
// watches it decides: a screen's back action, or press twice to quit). The filter is a
// child of the window and goes with it.
void InstallBackKeys(QWindow& window);

}  // namespace platform::ui::qt
