#pragma once
// Where the server pop-up window opens, and whether one is on screen.
#include <string>

class PopUpWin {
 public:
  // Set at start-up ("UI/TIP_UI_UP/PopUpView").
  static inline std::string PopUpWinPath;
  static inline bool IsShow = false;
  // The pop-up records that the server layer announces (OPEN_POP_UP) open the view at
  // PopUpWinPath. The start-up calls it once; again is harmless.
  static void Listen();
};
