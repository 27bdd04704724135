/*
 * Shows a failure with a title and a message and offers two answers, retry or quit. Show stores
 * the caller's action in _retry, and Retry hides the view before running it, at most once per
 * Show.
 */
#include "popups/RetryView.h"

#include "app/GameManager.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void RetryView::InitChild() {
  m_Title_Text = platform::ui::TextElement::Of(Util()->NodeAt("bg/Title"));
  m_Content_Text = platform::ui::TextElement::Of(Util()->NodeAt("bg/Content"));
  m_RetryBtn_Button = Util()->ButtonAt("bg/RetryBtn");
  m_QuitBtn_Button = Util()->ButtonAt("bg/QuitBtn");
  auto self = SelfHandle<RetryView>();
  ExtendUtil::ButtonAction(m_RetryBtn_Button, [self] {
    if (RetryView* v = self.Get()) v->Retry();
  });
  ExtendUtil::ButtonAction(m_QuitBtn_Button, [self] {
    if (RetryView* v = self.Get()) v->Quit();
  });
}

void RetryView::Show(const std::any& data) {
  const auto* d = std::any_cast<RetryViewData>(&data);
  // Data of another type, or none, leaves the texts and the stored action as they were.
  if (!d) return;
  if (m_Title_Text) m_Title_Text.SetText(d->title);
  if (m_Content_Text) m_Content_Text.SetText(d->message);
  _retry = d->retry;
}

void RetryView::Retry() {
  UIManager::Inst()->HideView(RetryViewExtend::PATH);
  // Taken out first: the action may show this view again.
  auto action = std::move(_retry);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly.
  _retry = nullptr;
  if (action) action();
}

void RetryView::Quit() { GameManager::Inst()->QuitApplicationGame(); }

}  // namespace ZarnGame::UI
