#include "ui/UIManager.h"

#include <algorithm>

#include "platform/core/Awaitables.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "support/LoadManager.h"
#include "support/Paths.h"
#include "support/PoolManager.h"
#include "ui/BindUtil.h"
#include "ui/TipMsgItem.h"
#include "ui/ViewInterfaces.h"

using ZarnGame::UI::UILayer;
using ZarnGame::UI::UILayerMgr;

namespace {
constexpr const char* kTipPool = "TipPool";

template <class I>
std::vector<I*> Parts(const platform::ui::Node& view) {
  platform::GameObject* o = view.ExistingObject();
  return o ? o->GetComponents<I>() : std::vector<I*>{};
}
}  // namespace

// Made on first use and kept. If the template fails to load, an empty node is returned and the
// next call tries again.
platform::ui::Node UIManager::Canvas() {
  if (_canvas) return _canvas;
  auto file = ZarnGame::LoadManager::Inst()->LoadTemplate(ZarnGame::Paths::UICanvas);
  if (!file) return {};
  platform::ui::Window& w = platform::ui::Window::Main();
  _canvas = platform::ui::Node::Instantiate(*file, w.Root());
  if (!_canvas) return {};
  w.AddCanvas(_canvas);
  platform::ui::Driver::SetCanvas(_canvas);
  if (platform::GameObject* o = _canvas.Object()) o->engine()->DontDestroyOnLoad(o);
  return _canvas;
}

platform::ui::Node UIManager::StartNoNetImg() {
  if (!startNoNetImg) startNoNetImg = Canvas().Find("StartNoNetImg");
  return startNoNetImg;
}

std::vector<std::string>& UIManager::StackOf(UILayer layer) {
  switch (layer) {
    case UILayer::BASE_UI: return _uiBaseStack;
    case UILayer::MIDDLE_UI: return _uiMidStack;
    case UILayer::TOP_UI: return _uiTopStack;
    case UILayer::TOP_UI_UP: return _uiTopUP_Stack;
    case UILayer::TIP_UI: return _uiTipStack;
    default: return _uiTipUpStack;
  }
}

// COUNT has no stack of its own and would fall to the default case of StackOf, so it is answered
// first.
std::string UIManager::OpenPathOf(UILayer layer) const {
  if (layer == UILayer::COUNT) return {};
  const auto& s = const_cast<UIManager*>(this)->StackOf(layer);
  return s.empty() ? std::string() : s.back();
}

// The alpha is the sign of an open view: one that is still fading, say at 0.5, counts as closed.
bool UIManager::IsOpen(const platform::ui::Node& view) {
  return view.Valid() && platform::ui::CanvasGroup::Of(view).Alpha() == 1.f;
}

UILayer UIManager::GetLayer(const std::string& path) { return UILayerMgr::Inst()->GetLayer(path); }

// The paths are taken by value because the coroutine can outlive the caller's argument.
platform::Task<> UIManager::PreloadViews(std::vector<std::string> paths) {
  for (const std::string& path : paths) {
    // One path per frame spreads the cost; HasView is asked after the wait, so a view built
    // meanwhile is skipped.
    co_await platform::NextFrame();
    if (HasView(path)) continue;
    if (auto file = ZarnGame::LoadManager::Inst()->LoadTemplate(path)) platform::ui::Node::Preload(*file);
  }
}

platform::ui::Node UIManager::Build(const std::string& path) {
  auto file = ZarnGame::LoadManager::Inst()->LoadTemplate(path);
  if (!file) return {};
  platform::ui::Node view = platform::ui::Node::Instantiate(*file, Canvas());
  if (!view) return {};
  size_t slash = path.find_last_of('/');
  view.SetName(slash == std::string::npos ? path : path.substr(slash + 1));
  view.SetLocalScale({1, 1, 1});
  UILayerMgr::Inst()->SetParent(path, view);
  platform::GameObject* o = view.Object();
  if (!o) return {};
  // The bound classes are added before the first Init, so an Init can find its sibling components.
  for (const BoundClass& c : BindUtil::GetType(path)) c.add(o);
  for (IInit* i : o->GetComponents<IInit>()) i->Init();
  return view;
}

platform::ui::Node UIManager::PrepareView(const std::string& path) {
  // A view that exists is returned as it is, open or closed, even while ison is false.
  if (auto it = _views.find(path); it != _views.end() && it->second.Valid()) return it->second;
  if (!ison || GetLayer(path) == UILayer::COUNT) return {};
  platform::ui::Node view = Build(path);
  if (!view) return {};
  // Built but closed: nothing of it shows or takes a touch until ShowView opens it.
  platform::ui::CanvasGroup group = platform::ui::CanvasGroup::Of(view);
  group.SetAlpha(0);
  group.SetInteractable(false);
  group.SetBlocksRaycasts(false);
  // Stored without entering a layer stack: it is not open yet, and ShowView will reuse the node.
  _views[path] = view;
  return view;
}

platform::ui::Node UIManager::ShowView(const std::string& path, const std::any& data) {
  if (!ison) return {};
  // An open view is just given the new data; no hide or show runs and the stack stays as it is.
  if (auto it = _views.find(path); it != _views.end() && IsOpen(it->second)) {
    platform::ui::Node view = it->second;
    for (IViewUpdate* u : Parts<IViewUpdate>(view)) u->BaseRefreshData(data);
    return view;
  }
  UILayer layer = GetLayer(path);
  if (layer == UILayer::COUNT) return {};
  auto& stack = StackOf(layer);
  if (!stack.empty()) {
    // Popped before the hide calls, so a part that asks for the layer's open path no longer gets
    // the closing view.
    std::string top = stack.back();
    stack.pop_back();
    if (auto it = _views.find(top); it != _views.end())
      for (IHide* h : Parts<IHide>(it->second)) h->BaseHide({});
  }
  platform::ui::Node view;
  // A prepared or hidden view is reused; a stored node that is no longer valid is built anew.
  if (auto it = _views.find(path); it != _views.end() && it->second.Valid()) {
    view = it->second;
  } else {
    view = Build(path);
    if (!view) return {};
  }
  for (IShow* s : Parts<IShow>(view)) s->BaseShow(data);
  if (std::find(stack.begin(), stack.end(), path) == stack.end()) stack.push_back(path);
  _views[path] = view;
  return view;
}

void UIManager::HideView(const std::string& path, const std::any& data) {
  if (!ison) return;
  UILayer layer = GetLayer(path);
  if (layer == UILayer::COUNT) return;
  auto& stack = StackOf(layer);
  // A path that is not on the stack has nothing to close. ShowView takes one path off before
  // adding its own, so the top is normally the path asked for.
  if (std::find(stack.begin(), stack.end(), path) == stack.end()) return;
  std::string top = stack.back();
  stack.pop_back();
  if (auto it = _views.find(top); it != _views.end())
    for (IHide* h : Parts<IHide>(it->second)) h->BaseHide(data);
}

void UIManager::HideAllView() {
  // Works on a copy, because a hide call may change _views.
  auto views = _views;
  for (auto& [path, view] : views)
    if (IsOpen(view))
      for (IHide* h : Parts<IHide>(view)) h->BaseHide({});
}

void UIManager::DestroyView(const std::string& path) {
  auto it = _views.find(path);
  if (it == _views.end()) return;
  platform::ui::Node view = it->second;
  // Taken out of the map and the stack before Destroy, so lookups during it do not find the dying
  // node.
  _views.erase(it);
  if (UILayer layer = GetLayer(path); layer != UILayer::COUNT) {
    auto& stack = StackOf(layer);
    stack.erase(std::remove(stack.begin(), stack.end(), path), stack.end());
  }
  if (view.Valid()) view.Destroy();
}

bool UIManager::IsShow(const std::string& path) {
  auto it = _views.find(path);
  return it != _views.end() && IsOpen(it->second);
}

platform::ui::Node UIManager::GetViewInstance(const std::string& path) {
  auto it = _views.find(path);
  if (it == _views.end()) {
    ZarnGame::Log::E("当前预制为在uimanager管理当中,path:" + path);
    return {};
  }
  return it->second;
}

// ---------------------------------------------------------------- tips

void UIManager::ShowTip(const std::string& tipMsg, float fadeTime) {
  if (notCanShowTip) {
    ZarnGame::Log::I(ZarnGame::Format("{0}: notCanShowTip   {1}", "UIManager", notCanShowTip));
    return;
  }
  if (!TipMsgInit || !_TIP_Obj) {
    auto file = ZarnGame::LoadManager::Inst()->LoadTemplate(ZarnGame::Paths::TIPPath);
    if (!file) return;
    platform::ui::Node holder = platform::ui::Window::Main().Root();
    _TIP_Obj = platform::ui::Node::Instantiate(*file, holder);
    if (!_TIP_Obj) return;
    // Only the template: it stays far away.
    _TIP_Obj.PlaceTopLeft(1e9f, 1e9f);
    TipMsgInit = true;
  }
  // Tips are drawn above every layer, pop-up and native sheet: one under a prompt would
  // leave the button that asked for it looking dead.
  if (!_tip_Parent) _tip_Parent = platform::ui::Window::Main().TopCanvas();
  notCanShowTip = true;
  auto* pools = ZarnGame::PoolManager::Inst();
  platform::ui::Node tip = pools->UIObjectSpawn(kTipPool, _TIP_Obj, _tip_Parent, true);
  if (tip) {
    platform::GameObject* o = tip.Object();
    TipMsgItem* item = o ? o->GetComponent<TipMsgItem>() : nullptr;
    if (o && !item) item = o->AddComponent<TipMsgItem>();
    if (item) {
      item->fadeTime = fadeTime;
      item->SetMsg(tipMsg, [tip] {
        if (ZarnGame::PoolManager::Exists()) ZarnGame::PoolManager::Inst()->UIObjectDespawn(kTipPool, tip);
      });
    }
  }
  notCanShowTip = false;
}

namespace {
// Each tip that shows now, with its text.
template <class F>
void ForEachShowingTip(F&& each) {
  if (!ZarnGame::PoolManager::Exists()) return;
  ObjectPool* pool = ZarnGame::PoolManager::Inst()->UIPool().Find(kTipPool);
  if (!pool) return;
  for (const platform::ui::Node& n : pool->Instances()) {
    platform::GameObject* o = n.ExistingObject();
    TipMsgItem* item = o ? o->GetComponent<TipMsgItem>() : nullptr;
    if (item && item->IsShowing()) each(n, item->Text());
  }
}
}  // namespace

std::vector<std::string> UIManager::ShowingTips() const {
  std::vector<std::string> out;
  ForEachShowingTip([&](const platform::ui::Node&, const std::string& text) { out.push_back(text); });
  return out;
}

std::vector<platform::ui::Node> UIManager::ShowingTipNodes(const std::string& text) const {
  std::vector<platform::ui::Node> out;
  ForEachShowingTip([&](const platform::ui::Node& n, const std::string& shown) {
    if (shown == text) out.push_back(n);
  });
  return out;
}

bool UIManager::IsTipShowing(const std::string& text) const {
  auto tips = ShowingTips();
  // The whole text must match.
  return std::find(tips.begin(), tips.end(), text) != tips.end();
}
