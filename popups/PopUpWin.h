#pragma once
// The controller of one shown server pop-up: title, freeze line, buttons and content of
// its record put into the pop-up view. Also where the view opens, and whether one is on
// screen (banners stay away meanwhile).
#include <functional>
#include <string>

#include "platform/ui/Node.h"
#include "popups/GeneratorBtns.h"
#include "popups/PopUpData.h"

namespace ZarnGame::PopUp {
class HyperLinkView;
}

class PopUpWin {
 public:
  // Set at start-up ("UI/TIP_UI_UP/PopUpView").
  static inline std::string PopUpWinPath;
  static inline bool IsShow = false;
  // The pop-up records that the server layer announces (OPEN_POP_UP) open the view at
  // PopUpWinPath. The start-up calls it once; again is harmless.
  static void Listen();

  // Actions run first when a goto / exit button of the pop-up is pressed: of the pop-up
  // on screen, or, with none, of the next one shown. They go with that pop-up.
  static void AddGoOnCustomListener(std::function<void()> action);
  static void AddExitCustomListener(std::function<void()> action);
  // Hides the view at PopUpWinPath when it is set.
  static void HidePopUpView();
  // Tests: nothing shown, no pending actions, no pool.
  static void Reset();

  ZarnGame::PopUp::PopUpData m_PopUpData;
  ZarnGame::PopUp::GeneratorBtns generatorBtns;

  void ShowPopUpWin(ZarnGame::PopUp::PopUpData popUpData);
  void SetTitle(const platform::ui::Node& titleObj, const platform::ui::Node& titleText);
  void SetFreezeTime(const platform::ui::Node& des, const platform::ui::Node& freezeTimeText);
  void SetContentList(ZarnGame::PopUp::HyperLinkView* hyperLinkView);
  void SetButtonList(const platform::ui::Node& btnItem, const platform::ui::Node& btnParent);
  void HidePopWin();
  static void SetWinViewPath(const std::string& viewPath) { PopUpWinPath = viewPath; }

 private:
  static inline PopUpWin* s_current = nullptr;
  static inline std::function<void()> s_pendingGoOn;
  static inline std::function<void()> s_pendingExit;
};
