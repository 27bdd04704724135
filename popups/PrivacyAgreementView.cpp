#include "popups/PrivacyAgreementView.h"

#include "app/DataKeys.h"
#include "app/DataManager.h"
#include "app/GameManager.h"
#include "popups/WebViewHost.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void PrivacyAgreementView::InitChild() {
  auto button = [this](const char* path) { return Util()->ButtonAt(path); };
  m_AgreeBtn_Button = button("bg/AgreeBtn");
  m_CloseBtn_Button = button("bg/CloseBtn");
  m_APBtn_Button = button("bg/Group/APBtn");
  m_YHXYBtn_Button = button("bg/Group/YHXYBtn");
  if (UiUtilData* d = Util()->Get("bg/Group/IsAgreeToggle")) m_IsAgreeToggle_Toggle = platform::ui::Toggle::Of(d->Go);

  auto self = SelfHandle<PrivacyAgreementView>();
  auto bind = [self](platform::ui::Button& b, void (PrivacyAgreementView::*fn)()) {
    ExtendUtil::ButtonAction(b, [self, fn] {
      if (PrivacyAgreementView* v = self.Get()) (v->*fn)();
    });
  };
  bind(m_AgreeBtn_Button, &PrivacyAgreementView::ReadSuccess);
  bind(m_APBtn_Button, &PrivacyAgreementView::ReadFun);
  bind(m_YHXYBtn_Button, &PrivacyAgreementView::Readyhxy);
  bind(m_CloseBtn_Button, &PrivacyAgreementView::Exit);
}

void PrivacyAgreementView::Show(const std::any& data) {
  if (auto* d = std::any_cast<ApViewData>(&data)) actionClose = d->action;
  // Every showing asks afresh: a tick from an earlier acceptance (before an account
  // deletion, say) is not this user's consent.
  if (m_IsAgreeToggle_Toggle) m_IsAgreeToggle_Toggle.SetIsOn(false, false);
}

void PrivacyAgreementView::ReadSuccess() {
  // A missing toggle counts as not ticked, so the prompt stays open with a tip.
  if (!m_IsAgreeToggle_Toggle || !m_IsAgreeToggle_Toggle.IsOn()) {
    UIManager::Inst()->ShowTip(kNeedAgreeTip, 2.5f);
    return;
  }
  UIManager::Inst()->HideView(PrivacyAgreementViewExtend::PATH);
  // Taken out first: the action may open views that show this one again.
  auto action = std::move(actionClose);
  actionClose = nullptr;
  if (action) action();
  DataManager::Inst()->SaveIntValue(DataKeys::GETPriv, 1);
}

// The pages open over the prompt; closing them leaves the back key to nobody.
void PrivacyAgreementView::ReadFun() { WebViewHost::Inst()->ShowPanel(std::function<void()>{}); }

void PrivacyAgreementView::Readyhxy() { WebViewHost::Inst()->ShowYHXY(nullptr); }

void PrivacyAgreementView::Exit() { GameManager::Inst()->QuitApplicationGame(); }

}  // namespace ZarnGame::UI
