/*
 * Turns the loading amounts sent on the message bus into the fill of a bar. InitChild finds the
 * bar and registers a callback, each message then goes through OnUpdate, AmountOf and FillOf, and
 * OnDestroy takes the callback off the bus again. The running sum lives in loadingNum, so the
 * amounts are increments, not absolute progress.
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
// The amount as a number, read through its text form; 0 when missing or unreadable.
float AmountOf(const Message::MsgArgs& args) {
  // any_cast matches the exact type only, so an amount sent as long or unsigned counts as 0.
  if (args.empty()) return 0;
  const std::any& a = args[0];
  if (auto* f = std::any_cast<float>(&a)) return ExtendUtil::ToFloat(ToText(*f));
  if (auto* d = std::any_cast<double>(&a)) return ExtendUtil::ToFloat(ToText(*d));
  if (auto* i = std::any_cast<int>(&a)) return static_cast<float>(*i);
  if (auto* s = std::any_cast<std::string>(&a)) return ExtendUtil::ToFloat(*s);
  if (auto* c = std::any_cast<const char*>(&a)) return ExtendUtil::ToFloat(*c);
  return 0;
}
}  // namespace

float LoadingView::FillOf(float loadingNum) {
  // 99.5 already rounds to 1.00 and so counts as full, while 99.4 gives 0.99.
  double v = static_cast<double>(loadingNum / 100.0f);
  return static_cast<float>(std::round(v * 100) / 100);
}

void LoadingView::InitChild() {
  if (UiUtilData* bar = Util()->Get("bg/loadingBG/loading")) m_loading_Image = bar->Img;
  // The callback holds a handle instead of this, so a message that arrives after the view is gone
  // does nothing.
  auto self = SelfHandle<LoadingView>();
  _listener = Message::MakeCallback([self](const Message::MsgArgs& args) {
    if (LoadingView* v = self.Get()) v->OnUpdate(args);
  });
  Message::MessageManager::Inst()->AddListener(EventMsgID::UPDATE_LOADING_SCENE, _listener);
  SetCloseBtnListener(platform::ui::Button());
  m_loading_Image.SetFillAmount(0);
}

void LoadingView::OnUpdate(const Message::MsgArgs& args) {
  // With the amounts of LoadingConfig, 30 fills the bar to 0.3 and a further 70 brings it to 1,
  // which closes the view.
  loadingNum += AmountOf(args);
  float fill = FillOf(loadingNum);
  m_loading_Image.SetFillAmount(fill);
  if (fill >= 1) {
    UIManager::Inst()->HideView(LoadingViewExtend::PATH);
    GameInit::SetLoadingSuccess(true);
  }
}

void LoadingView::OnDestroy() {
  // The message manager may be gone before the view at shutdown, hence the check before it is
  // used.
  if (_listener && Message::MessageManager::Exists())
    Message::MessageManager::Inst()->RemoveListener(EventMsgID::UPDATE_LOADING_SCENE, _listener);
}

}  // namespace ZarnGame::UI
