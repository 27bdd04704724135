#pragma once
// Internal to platform/qt: the desktop keyboard of the window.
class QQuickWindow;
class QQuickItem;
#include <functional>
#include <vector>

namespace platform::ui::qt {

// Tab and Shift+Tab move the focus through the controls the user can reach (those of the
// screen on top) in reading order, with a ring around the one focused; PageUp, PageDown,
// Home and End scroll the largest scroll area the user can reach (Home and End stay with
// an input being edited); Ctrl+Q quits the way the app's own quit does. The filter is a
// child of the window and goes with it.
void InstallFocusKeys(QQuickWindow& window);

// The app's own keys (Qt key code and modifiers), run before anything else sees them;
// needs InstallFocusKeys on the window first.
void SetKeyShortcut(QQuickWindow& window, int key, int modifiers, std::function<void()> action);

// The controls Tab goes through now, in order.
std::vector<QQuickItem*> FocusChain(QQuickWindow& window);

}  // namespace platform::ui::qt
