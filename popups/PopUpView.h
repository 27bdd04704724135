#pragma once
// The server pop-up window: a centred card with the title, the hyperlink content, the
// freeze line and the buttons in a row. Each showing makes a new PopUpWin for the record;
// while open the view keeps its record (a second one is not displayed).
#include <any>
#include <memory>

#include "platform/ui/Node.h"
#include "popups/PopUpWin.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class PopUpView : public ViewBase {
 public:
  PopUpWin* Win() const { return _win.get(); }
  ZarnGame::PopUp::HyperLinkView* Content() const { return _content; }

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void Hide(const std::any& data) override;

 private:
  platform::ui::Node _title, _titleText, _freezeDes, _freezeTime, _btnParent, _btnItem;
  ZarnGame::PopUp::HyperLinkView* _content = nullptr;
  std::unique_ptr<PopUpWin> _win;
};

}  // namespace ZarnGame::UI
