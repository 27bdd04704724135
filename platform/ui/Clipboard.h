#pragma once
// The desktop's clipboard: the one other programs paste from.
#include <string>

namespace platform::ui {

class Clipboard {
 public:
  // Puts the text on the clipboard, and on the X11 selection where the window system has
  // one; true when the clipboard holds it afterwards. Main thread; false without the
  // application object.
  static bool Write(const std::string& text);
  // Puts the text on the X11 selection alone (words selected, not copied: the middle
  // button pastes them); nothing where the window system has no selection.
  static void WriteSelection(const std::string& text);
  // What the clipboard holds now ("" without the application object).
  static std::string Text();
};

}  // namespace platform::ui
