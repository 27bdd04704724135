/*
 * Turns announced loading amounts into a bar's fill: InitChild subscribes and empties the bar,
 * OnUpdate sums each amount and passes the total through FillOf, and OnDestroy ends the
 * subscription.
 */
#include "startup/LoadingView.h"

#include <cmath>
#include <string>

#include "app/GameInit.h"
#include "support/ExtendUtil.h"
#include "support/TextFormat.h"
#include "ui/UIManager.h"

namespace ZarnGame::UI {
namespace {
// The amount as it reads in its text form, six significant digits: 99.49999 counts as 99.5.
float AmountOf(const LoadingProgressed& progress) { return ExtendUtil::ToFloat(ToText(progress.amount)); }
}  // namespace

float LoadingView::FillOf(float loadingNum) {
  // Rounding fills the bar slightly early: a sum of 99.5 gives 0.995 and rounds to 1, while 99.4
  // gives 0.99 and stays short.
  double v = static_cast<double>(loadingNum / 100.0f);
  return static_cast<float>(std::round(v * 100) / 100);
}

void LoadingView::InitChild() {
  if (UiUtilData* bar = Util()->Get("bg/loadingBG/loading")) m_loading_Image = bar->Img;
  // The callback holds a handle, so a message that arrives after the view is gone does nothing.
  auto self = SelfHandle<LoadingView>();
  m_progressSubscription =
      Message::MessageManager::Inst()->Subscribe<LoadingProgressed>([self](const LoadingProgressed& progress) {
        if (LoadingView* v = self.Get()) v->OnUpdate(progress);
      });
  SetCloseBtnListener(platform::ui::Button());
  m_loading_Image.SetFillAmount(0);
}

void LoadingView::OnUpdate(const LoadingProgressed& progress) {
  loadingNum += AmountOf(progress);
  float fill = FillOf(loadingNum);
  m_loading_Image.SetFillAmount(fill);
  if (fill >= 1) {
    UIManager::Inst()->HideView(LoadingViewExtend::PATH);
    GameInit::SetLoadingSuccess(true);
  }
}

void LoadingView::OnDestroy() {
  if (Message::MessageManager::Exists()) Message::MessageManager::Inst()->Unsubscribe(m_progressSubscription);
}

}  // namespace ZarnGame::UI
