/*
 * Turns a quit question into a dialog whose buttons either quit the application or hide the view.
 * While it shows, the shared back-key action in Global::firstendAction is Cancel. Show keeps the
 * action it finds there and Hide puts it back, so the two have to come in pairs.
 */
#include "popups/QuitView.h"

#include "app/Events.h"
#include "app/GameManager.h"
#include "app/Global.h"
#include "app/MessageManager.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void QuitView::Listen() {
  static Message::Subscription asks;
  Message::MessageManager::Inst()->Resubscribe<QuitConfirmRequested>(asks, [](const QuitConfirmRequested&) {
    UIManager* ui = UIManager::Inst();
    // A dialog of the top layer (an agreement, a failure to answer, the waiting overlay)
    // would cover this one; it has its own way out.
    const std::string top = ui->OpenPathOf(UILayer::TIP_UI_UP);
    if (!top.empty() && ui->IsShow(top)) return;
    ui->ShowView(QuitViewExtend::PATH);
  });
}

void QuitView::InitChild() {
  m_QuitBtn_Button = Util()->ButtonAt("bg/QuitBtn");
  m_CancelBtn_Button = Util()->ButtonAt("bg/CancelBtn");
  auto self = SelfHandle<QuitView>();
  // The view is looked up when the button is pressed; if it is gone by then, the press does
  // nothing.
  ExtendUtil::ButtonAction(m_QuitBtn_Button, [self] {
    if (QuitView* v = self.Get()) v->Quit();
  });
  ExtendUtil::ButtonAction(m_CancelBtn_Button, [self] {
    if (QuitView* v = self.Get()) v->Cancel();
  });
}

void QuitView::Show(const std::any&) {
  m_backUnder = Global::firstendAction;
  auto self = SelfHandle<QuitView>();
  Global::firstendAction = [self] {
    if (QuitView* v = self.Get()) v->Cancel();
  };
  if (m_QuitBtn_Button) m_QuitBtn_Button.Focus();
}

// The exchange also empties m_backUnder, so a closed dialog does not hold on to the action or what
// it captured.
void QuitView::Hide(const std::any&) { Global::firstendAction = std::exchange(m_backUnder, nullptr); }

void QuitView::Quit() { GameManager::Inst()->QuitApplicationGame(); }

void QuitView::Cancel() { UIManager::Inst()->HideView(QuitViewExtend::PATH); }

}  // namespace ZarnGame::UI
