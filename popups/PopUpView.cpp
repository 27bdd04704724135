/*
 * Shows one server pop-up in the view's nodes and decides how the user may leave it. Show puts its
 * own back action in place of the one in Global::firstendAction, and Hide restores the earlier
 * one. Show and RefreshData both end in ShowRecord, which makes a fresh PopUpWin and hands it the
 * title, freeze line, buttons and content nodes.
 */
#include "popups/PopUpView.h"

#include <nlohmann/json.hpp>

#include "app/Global.h"
#include "popups/HyperLinkView.h"
#include "ui/ButtonAction.h"

namespace ZarnGame::UI {

void PopUpView::InitChild() {
  _title = Util()->NodeAt("bg/Title");
  _titleText = Util()->NodeAt("bg/Title/title");
  _freezeDes = Util()->NodeAt("bg/FreezeAbout/desText");
  _freezeTime = Util()->NodeAt("bg/FreezeAbout/FreezeTime");
  _btnParent = Util()->NodeAt("bg/Btnparent");
  _btnItem = Util()->NodeAt("bg/Btnparent/rightBtn");
  _content = PopUp::HyperLinkView::Of(Util()->NodeAt("bg/HyperLinkView"));
  m_closeBtn = Util()->ButtonAt("bg/CloseBtn");
  ExtendUtil::ButtonAction(m_closeBtn, [] { PopUpWin::HidePopUpView(); });
}

void PopUpView::Show(const std::any& data) {
  m_backUnder = Global::firstendAction;
  auto self = SelfHandle<PopUpView>();
  Global::firstendAction = [self] {
    if (PopUpView* v = self.Get()) v->OnBack();
  };
  ShowRecord(data);
}

void PopUpView::RefreshData(const std::any& data) {
  // The later pop-up is the one the server means now (a block after a notice).
  if (_win) _win->HidePopWin();
  // Not Show: that would save this view's own back action in m_backUnder and lose the one beneath.
  ShowRecord(data);
}

void PopUpView::ShowRecord(const std::any& data) {
  const auto* record = std::any_cast<nlohmann::json>(&data);
  _win = std::make_unique<PopUpWin>();
  // Data of another type, or none, makes any_cast give null and is shown as an empty record.
  _win->ShowPopUpWin(PopUp::PopUpData::FromJson(record ? *record : nlohmann::json::object()));
  _win->SetTitle(_title, _titleText);
  _win->SetFreezeTime(_freezeDes, _freezeTime);
  _btnItem.SetActive(false);
  _win->SetButtonList(_btnItem, _btnParent);
  _win->SetContentList(_content);
  const bool closable = ShowsButtonOfType(PopUp::PopUpConstDataType::GameBtn) ||
                        ShowsButtonOfType(PopUp::PopUpConstDataType::ExitBtn);
  // A shown goto or exit button hides the close button; a pop-up with only a url button keeps it.
  if (m_closeBtn) m_closeBtn.node().SetActive(!closable);
}

bool PopUpView::ShowsButtonOfType(const std::string& type) const {
  if (!_win) return false;
  for (const auto& b : _win->generatorBtns.m_buttonsDatas)
    if (b && b->show && b->type == type) return true;
  return false;
}

void PopUpView::OnBack() {
  // With a goto button and no exit, back still closes the pop-up although the close button is
  // hidden.
  if (ShowsButtonOfType(PopUp::PopUpConstDataType::ExitBtn)) return;  // a block is left by its exit only
  PopUpWin::HidePopUpView();
}

void PopUpView::Hide(const std::any&) {
  if (_win) _win->HidePopWin();
  Global::firstendAction = std::exchange(m_backUnder, nullptr);
}

}  // namespace ZarnGame::UI
