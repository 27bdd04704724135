/*
 * Runs the sign-in screen: it gates the login on the agreement toggle, mirrors WXLogin's busy
 * state and takes over the bound account. Show stores the caller's action, and OnLogin hands
 * WXLogin one callback for the busy state and one for the bind answer. OnBindAnswer stores the
 * account, hides the view and then runs the action, so that the action works with the new ids.
 */
#include "membership/WXLoginView.h"

#include "account/ClientStoredServerData.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "membership/WXLogin.h"
#include "net/UserData.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void WXLoginView::InitChild() {
  m_WXLoginBtn_Button = Util()->ButtonAt("bg/Mid/WXLoginBtn");
  m_APBtn_Button = Util()->ButtonAt("bg/Mid/Group/APBtn");
  m_YHXYBtn_Button = Util()->ButtonAt("bg/Mid/Group/YHXYBtn");
  m_CloseBtn_Button = Util()->ButtonAt("bg/Top/titleBg/CloseBtn");
  m_IsAgreeToggle_Toggle = platform::ui::Toggle::Of(Util()->NodeAt("bg/Mid/Group/IsAgreeToggle"));
  // The callbacks hold a handle rather than this, and do nothing when it no longer yields the
  // view.
  auto self = SelfHandle<WXLoginView>();
  ExtendUtil::ButtonAction(m_WXLoginBtn_Button, [self] {
    if (WXLoginView* v = self.Get()) v->OnLogin();
  });
  ExtendUtil::ButtonAction(m_CloseBtn_Button, [self] {
    if (WXLoginView* v = self.Get()) v->OnClose();
  });
  m_stateText = platform::ui::TextElement::Of(Util()->NodeAt("bg/Mid/State"));
  ExtendUtil::ButtonAction(m_APBtn_Button, [self] {
    if (WXLoginView* v = self.Get()) v->OpenPage(AgreementPageRequested::Page::PrivacyPolicy);
  });
  ExtendUtil::ButtonAction(m_YHXYBtn_Button, [self] {
    if (WXLoginView* v = self.Get()) v->OpenPage(AgreementPageRequested::Page::UserAgreement);
  });
}

void WXLoginView::OpenPage(AgreementPageRequested::Page page) {
  // Once the page closes, the back key closes this view again.
  auto self = SelfHandle<WXLoginView>();
  Notices::Announce(AgreementPageRequested{page,
                                           [self] {
                                             if (WXLoginView* v = self.Get()) v->OnClose();
                                           }},
                    "an agreement page from the WeChat sign-in");
}

void WXLoginView::ShowBusy(bool busy) {
  if (m_WXLoginBtn_Button) m_WXLoginBtn_Button.SetInteractable(!busy);
  // The state line is optional: without it the button is still locked and unlocked.
  if (!m_stateText) return;
  m_stateText.SetText(busy ? kBusyText : "");
  m_stateText.node().SetActive(busy);
}

void WXLoginView::Show(const std::any& data) {
  const auto* action = std::any_cast<std::function<void()>>(&data);
  // The pointer form of any_cast gives null for empty data or another type, which clears an action
  // left from an earlier opening.
  bindAction = action ? *action : nullptr;
  auto self = SelfHandle<WXLoginView>();
  Global::firstendAction = [self] {
    if (WXLoginView* v = self.Get()) v->OnClose();
  };
  // Shown again while a sign-in still runs: it stays locked until that one ends.
  ShowBusy(WXLogin::Inst()->Busy());
}

void WXLoginView::OnLogin() {
  // A missing toggle counts as not agreed.
  if (!m_IsAgreeToggle_Toggle || !m_IsAgreeToggle_Toggle.IsOn()) {
    Notices::ShowTip("需要同意相关政策后才可授权", 2.5f);
    return;
  }
  auto self = SelfHandle<WXLoginView>();
  WXLogin::Inst()->LoginWx(
      [self](HttpCallBackArgs* args) {
        if (WXLoginView* v = self.Get()) v->OnBindAnswer(args);
      },
      m_WXLoginBtn_Button,
      [self](bool busy) {
        if (WXLoginView* v = self.Get()) v->ShowBusy(busy);
      });
}

void WXLoginView::OnClose() {
  // Hiding the view does not cancel a running sign-in, which is why Show asks WXLogin whether it
  // is busy. The closing action then passes to the membership screen.
  UIManager::Inst()->HideView(WXLoginViewExtend::PATH);
  Global::firstendAction = [] { UIManager::Inst()->HideView(UserSubsViewExtend::PATH); };
}

void WXLoginView::OnBindAnswer(HttpCallBackArgs* args) {
  // Only a bind the server made arrives here (WXLogin ends every other answer).
  auto sheet = args && !args->HasError && !args->HasDataError ? args->Json2T<UserInfoSheet>() : nullptr;
  if (WXLogin::IsBound(sheet.get())) {
    // Stored before the action below runs; a payment started there needs the new user and token.
    GlobalRecords::userData.sUserData = sheet;
    Data::ClientStoredServerData::SetUserID(sheet->userid);
    Data::ClientStoredServerData::SetTokenID(sheet->tokenid);
    CheckChatMgr::user_type = sheet->user_type;
    CheckChatMgr::subscribe_end_day = sheet->subscribe_end_day;
    CheckChatMgr::Subscribe_Daily_Num = sheet->subscribe_daily_num;
  }
  UIManager::Inst()->HideView(WXLoginViewExtend::PATH);
  Global::firstendAction = [] { UIManager::Inst()->HideView(UserSubsViewExtend::PATH); };
  // Taken out of the member before it runs, so that an action set by a new opening from inside it
  // is kept. The explicit null is needed because a moved-from std::function has an unspecified
  // state.
  auto action = std::move(bindAction);
  bindAction = nullptr;
  if (action) action();
}

}  // namespace ZarnGame::UI
