#pragma once
// Where the server pop-up window opens, and whether one is on screen.
#include <string>

class PopUpWin {
 public:
  // Set at start-up ("UI/TIP_UI_UP/PopUpView").
  static inline std::string PopUpWinPath;
  static inline bool IsShow = false;
};
