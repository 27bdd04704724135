#include "app/startup/ViewBindings.h"

#include "app/LifeCycle.h"
#include "app/startup/LoadingView.h"
#include "ui/BindUtil.h"
#include "ui/TemplateComponents.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

void RegisterViewBindings() {
  // One line per view class as the screens are built.
  BindUtil::Bind<LoadingView>({LoadingViewExtend::PATH, Const::BIND_VIEW_PRIORITY_VIEW});
}

void InstallInitUI() {
  LifeCycleAddConfig::SetInitUI([] {
    SetUpViewSystem();
    RegisterViewBindings();
  });
}

}  // namespace ZarnGame::UI
