/*
 * Runs a view and its marked child parts through init, show, update and hide. Init must come
 * first: it reads the animations and collects the parts that the later phases walk. BaseShow makes
 * the canvas group visible, starts the show animation, and then passes the data to the parts
 * before the view's own Show. BaseHide goes through the parts first and then fades or cuts the
 * view out. Parts and delayed callbacks are held through handles, so one destroyed meanwhile is
 * skipped.
 */
#include "ui/ViewBase.h"

#include "support/Log.h"
#include "support/TextFormat.h"
#include "ui/ButtonAction.h"
#include "ui/UILayer.h"

namespace ZarnGame::UI {

ViewBase::ViewBase() = default;
ViewBase::~ViewBase() = default;

platform::ui::Node ViewBase::GetTrans() { return platform::ui::Node::Of(gameObject()); }

platform::ui::CanvasGroup ViewBase::GetCanvasGroup() {
  if (!baseCanvasGroup.Valid()) baseCanvasGroup = platform::ui::CanvasGroup::Of(GetTrans());
  return baseCanvasGroup;
}

UiUtil* ViewBase::Util() {
  if (!_util) {
    _util = gameObject()->GetComponent<UiUtil>();
    if (!_util) _util = gameObject()->AddComponent<UiUtil>();
    _util->Init();
  }
  return _util;
}

void ViewBase::InitUIAni() {
  uIAnimationMgr = std::make_unique<UIAnimationMgr>(GetTrans(), [this](UIAnimationMgr& mgr) {
    // The flags are copied only where an animation exists. ShowTweener otherwise stays true, which
    // is why BaseShow also checks the animation pointer.
    if (mgr.ShowAni()) ShowTweener = mgr.show;
    if (mgr.HideAni()) HideTweener = mgr.hide;
  });
}

void ViewBase::Init() {
  if (InitData) return;
  InitUIAni();
  baseCanvasGroup = platform::ui::CanvasGroup::Of(GetTrans());
  m_ViewName = GetTrans().Name();
  // InitChild runs before the scan, so components it puts on direct children can still be
  // collected as parts.
  InitChild();
  for (const platform::ui::Node& child : GetTrans().Children()) {
    platform::GameObject* o = child.ExistingObject();
    if (!o) continue;
    auto comps = o->GetComponents<platform::Component>();
    // Adds at most one component per child to a list: the first one carrying the mark ends the
    // search. The handle is stored beside the interface pointer so that PartRef::Get can tell when
    // the component is gone.
    auto first = [&](auto mark, auto& list, auto cast) {
      for (platform::Component* c : comps)
        if (dynamic_cast<decltype(mark)>(c)) {
          if (auto* part = cast(c)) list.push_back({c->SelfHandle<platform::Component>(), part});
          return;
        }
    };
    first(static_cast<IViewInit*>(nullptr), _viewInits, [](platform::Component* c) { return dynamic_cast<IInit*>(c); });
    first(static_cast<IViewShow*>(nullptr), _viewShows, [](platform::Component* c) { return dynamic_cast<IShow*>(c); });
    first(static_cast<IViewHide*>(nullptr), _viewHides, [](platform::Component* c) { return dynamic_cast<IHide*>(c); });
    first(static_cast<IViewUpdate*>(nullptr), _viewUpdates, [](platform::Component* c) { return dynamic_cast<IUpdate*>(c); });
  }
  for (auto& v : _viewInits)
    if (IInit* p = v.Get()) p->Init();
  // Set last, so InitData is still false while InitChild and the parts' Init run.
  InitData = true;
}

// Does nothing until SetUIParentListener has given an element. With both anchors at the parent's
// middle, position (0, 0) is that middle.
void ViewBase::ResetBannerParent() {
  if (!m_UIParentRectTrans) return;
  m_UIParentRectTrans.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  m_UIParentRectTrans.SetAnchoredPosition({0, 0});
}

void ViewBase::BaseShow(const std::any& data) {
  platform::ui::CanvasGroup g = GetCanvasGroup();
  g.SetAlpha(1);
  g.SetInteractable(true);
  g.SetBlocksRaycasts(true);
  ResetBannerParent();
  UIAnimation* ani = uIAnimationMgr ? uIAnimationMgr->ShowAni() : nullptr;
  if (ani && ShowTweener) {
    ani->PlayAnimation();
    platform::Spawn(ShowAnimation(SelfHandle<ViewBase>(), ani->AnimationDuration));
  } else {
    isUIAnimationComplete = true;
  }
  for (auto& v : _viewShows)
    if (IShow* p = v.Get()) p->BaseShow(data);
  // Updates the parts once right away, after they have received the data and before Show runs.
  UpdateFun();
  Show(data);
}

// Static and given a handle, because the view may be destroyed during the wait.
platform::Task<> ViewBase::ShowAnimation(platform::Handle<ViewBase> self, float seconds) {
  co_await platform::WaitSeconds(seconds);
  if (ViewBase* v = self.Get()) v->isUIAnimationComplete = true;
}

void ViewBase::UpdateFun() {
  for (auto& v : _viewUpdates)
    if (IUpdate* p = v.Get()) p->UpdateFun();
}

void ViewBase::BaseHide(const std::any& data) {
  // Stays 0 unless HideAnimation starts an animation; with one lasting 0.3 seconds,
  // HideDailyTime() then returns 0.3.
  _hideDailyTime = 0;
  isUIAnimationComplete = false;
  for (auto& v : _viewHides)
    if (IHide* p = v.Get()) p->BaseHide(data);
  ResetBannerParent();
  // A view that is already invisible still hides its parts but skips its own animation and Hide.
  // Otherwise Hide is called without waiting for the animation's finish callback.
  if (GetCanvasGroup().Alpha() != 0) {
    HideAnimation();
    Hide(data);
  }
}

void ViewBase::SetInvisible() {
  platform::ui::CanvasGroup g = GetCanvasGroup();
  g.SetAlpha(0);
  g.SetInteractable(false);
  g.SetBlocksRaycasts(false);
}

void ViewBase::HideAnimation() {
  UIAnimation* ani = uIAnimationMgr ? uIAnimationMgr->HideAni() : nullptr;
  if (!ani || !HideTweener) {
    SetInvisible();
    return;
  }
  _hideDailyTime = ani->AnimationDuration;
  auto self = SelfHandle<ViewBase>();
  auto aniHandle = ani->SelfHandle<UIAnimation>();
  // Set before PlayAnimation so that the callback is in place when the animation ends. It makes
  // the view invisible only then, and puts the animated object back at initPos for the next show.
  ani->SetAnimationFinishCallBack([self, aniHandle] {
    ViewBase* v = self.Get();
    if (!v) return;
    v->SetInvisible();
    if (UIAnimation* a = aniHandle.Get(); a && v->uIAnimationMgr)
      platform::ui::Node::Of(a->gameObject()).SetAnchoredPosition(v->uIAnimationMgr->initPos);
    // Relies on the layer values running from 0 up to COUNT. A view named like a layer is only
    // reported.
    for (int i = 0; i < static_cast<int>(UILayer::COUNT); ++i)
      if (v->m_ViewName == UILayerName(static_cast<UILayer>(i))) Log::E("动画组件设置错误 ！！！！！，请检查" + v->m_ViewName);
  });
  ani->PlayAnimation();
}

void ViewBase::SetCloseBtnListener(const platform::ui::Button& button, std::function<void()> action, bool useDefaultAudio,
                                   bool isScale, const std::string& CustomizeAduio) {
  if (!button.Valid()) return;
  closeBtn = button;
  // The default action calls BaseHide directly, not UIManager::HideView, and does nothing once the
  // view is destroyed.
  if (!action) {
    auto self = SelfHandle<ViewBase>();
    action = [self] {
      if (ViewBase* v = self.Get()) v->BaseHide({});
    };
  }
  ExtendUtil::ButtonAction(button, std::move(action), useDefaultAudio, isScale, CustomizeAduio);
}

void ViewBase::SetUIParentListener(const platform::ui::Node& element) {
  m_UIParentRectTrans = element;
  m_UISourcePos = element.AnchoredPosition();
  Log::I(Format("Banner Parent ********  ({0}, {1})", m_UISourcePos.x, m_UISourcePos.y));
}

void ViewBase::ShowSwitchCloseBtn(const platform::ui::Node& a, const platform::ui::Node& b, bool show) {
  a.SetActive(show);
  b.SetActive(!show);
}

}  // namespace ZarnGame::UI
