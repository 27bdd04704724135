/*
 * Connects the window's nodes to the pop-up logic. InitChild looks the nodes up, and Show uses
 * them to let a fresh PopUpWin fill title, freeze line, buttons and content. The record is stored
 * first, as the setters read it.
 */
#include "popups/PopUpView.h"

#include <nlohmann/json.hpp>

#include "popups/HyperLinkView.h"

namespace ZarnGame::UI {

void PopUpView::InitChild() {
  _title = Util()->NodeAt("bg/Title");
  _titleText = Util()->NodeAt("bg/Title/title");
  _freezeDes = Util()->NodeAt("bg/FreezeAbout/desText");
  _freezeTime = Util()->NodeAt("bg/FreezeAbout/FreezeTime");
  _btnParent = Util()->NodeAt("bg/Btnparent");
  _btnItem = Util()->NodeAt("bg/Btnparent/rightBtn");
  _content = PopUp::HyperLinkView::Of(Util()->NodeAt("bg/HyperLinkView"));
}

void PopUpView::Show(const std::any& data) {
  const auto* record = std::any_cast<nlohmann::json>(&data);
  _win = std::make_unique<PopUpWin>();
  _win->ShowPopUpWin(PopUp::PopUpData::FromJson(record ? *record : nlohmann::json::object()));
  _win->SetTitle(_title, _titleText);
  _win->SetFreezeTime(_freezeDes, _freezeTime);
  // SetButtonList returns early without buttons, so the template is hidden here too.
  _btnItem.SetActive(false);
  _win->SetButtonList(_btnItem, _btnParent);
  _win->SetContentList(_content);
}

void PopUpView::Hide(const std::any&) {
  if (_win) _win->HidePopWin();
}

}  // namespace ZarnGame::UI
