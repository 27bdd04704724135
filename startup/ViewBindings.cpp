/*
 * Ties the view classes to their paths and puts two chat keys on the main window. The bindings and
 * the shortcuts meet in the path constants: a shortcut asks UIManager for a view by the same path
 * and class that were bound here. Nothing is kept in this code; each key press looks its views up
 * afresh.
 */
#include "startup/ViewBindings.h"

#include "startup/LoadingView.h"
#include "popups/PopUpView.h"
#include "membership/UserSubsView.h"
#include "membership/WXLoginView.h"
#include "popups/PopUpWin.h"
#include "popups/PrivacyAgreementView.h"
#include "popups/QuitView.h"
#include "popups/RetryView.h"
#include "popups/ServerModelView.h"
#include "popups/SettingView.h"
#include "popups/VerUpdateView.h"
#include "screens/AwaitView.h"
#include "screens/BaseView.h"
#include "screens/ChatAIMainMidView.h"
#include "screens/ChatAIMainRightView.h"
#include "screens/ChatAIMainView.h"
#include "screens/ChatAISecondView.h"
#include "screens/ChatAIThirdView.h"
#include "screens/ConversationListView.h"
#include "screens/GuideView.h"
#include "platform/ui/Window.h"
#include "ui/BindUtil.h"
#include "ui/UIManager.h"
#include "ui/TemplateComponents.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

// Class and path must match in each pair, because GetViewInstance is later called with both, as
// InstallShortcuts does for ChatAIMainView and ConversationListView.
void RegisterViewBindings() {
  // One line per view class as the screens are built.
  BindUtil::Bind<LoadingView>({LoadingViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<PrivacyAgreementView>({PrivacyAgreementViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<BaseView>({BaseViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<GuideView>({GuideViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<ChatAIMainView>({ChatAIMainViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<AwaitView>({AwaitViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<RetryView>({RetryViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<QuitView>({QuitViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<PopUpView>({PopUpViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<VerUpdateView>({VerUpdateViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<SettingView>({SettingViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<ConversationListView>({ConversationListViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<ChatAIMainMidView>({ChatAIMainMidViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<ChatAISecondView>({ChatAISecondViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<ChatAIMainRightView>({ChatAIMainRightViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<ChatAIThirdView>({ChatAIThirdViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<UserSubsView>({UserSubsViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<WXLoginView>({WXLoginViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<ServerModelView>({ServerModelViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
}

void InstallShortcuts() {
  // A run without a main window gets no shortcuts.
  if (!platform::ui::Window::Exists()) return;
  auto& window = platform::ui::Window::Main();
  window.SetShortcut("Ctrl+N", [] {
    // Looked up at the key press and not captured beforehand: the main view may not be made yet,
    // and an account deletion destroys it and has it built anew, so a kept pointer could dangle.
    auto* chat = UIManager::Inst()->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
    if (chat) chat->NewConversation();
  });
  window.SetShortcut("Ctrl+F", [] {
    auto* ui = UIManager::Inst();
    if (!ui->IsShow(ConversationListViewExtend::PATH))
      if (auto* chat = ui->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH)) chat->OnHistory();
    // Asked a second time because the list may still be closed, for instance when there is no main
    // view to open it. With the list already open, OnHistory is skipped and the key goes straight
    // to the search field.
    if (!ui->IsShow(ConversationListViewExtend::PATH)) return;
    if (auto* list = ui->GetViewInstance<ConversationListView>(ConversationListViewExtend::PATH)) list->FocusSearch();
  });
}

}  // namespace ZarnGame::UI
