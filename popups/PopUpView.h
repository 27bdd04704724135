#pragma once
// The server pop-up window: a centred card with the title, the hyperlink content, the
// freeze line and the buttons in a row. Each showing makes a new PopUpWin for the record;
// a record that arrives while one is open takes its place. A pop-up that shows no button
// to close it (nor to quit) gets the close control; the back key closes any pop-up but a
// block's.
#include <any>
#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Node.h"
#include "popups/PopUpWin.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class PopUpView : public ViewBase {
 public:
  PopUpWin* Win() const { return _win.get(); }
  ZarnGame::PopUp::HyperLinkView* Content() const { return _content; }
  // The back key: closes the pop-up unless it blocks the app (an exit button).
  void OnBack();

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void RefreshData(const std::any& data) override;
  void Hide(const std::any& data) override;

 private:
  void ShowRecord(const std::any& data);
  // Which of the shown buttons close the pop-up or quit the app.
  bool ShowsButtonOfType(const std::string& type) const;

  platform::ui::Node _title, _titleText, _freezeDes, _freezeTime, _btnParent, _btnItem;
  platform::ui::Button m_closeBtn;
  ZarnGame::PopUp::HyperLinkView* _content = nullptr;
  std::unique_ptr<PopUpWin> _win;
  // The back key's action under the pop-up, given back when it closes.
  std::function<void()> m_backUnder;
};

}  // namespace ZarnGame::UI
