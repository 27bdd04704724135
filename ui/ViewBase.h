#pragma once
// The base of every screen: initialised once, shown with data (with the show animation of
// its template), refreshed with new data while open, hidden (with its hide animation).
// A view is open while its canvas group's alpha is exactly 1.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Node.h"
#include "ui/UIAnimation.h"
#include "ui/UiUtil.h"
#include "ui/ViewInterfaces.h"

namespace ZarnGame::UI {

// A part of a view or controller (a sub-view, a controller part) held safely.
template <class I>
struct PartRef {
  platform::Handle<platform::Component> component;
  I* part = nullptr;
  I* Get() const { return component ? part : nullptr; }
};

class ViewBase : public platform::Component,
                 public IView,
                 public IInit,
                 public IShow,
                 public IHide,
                 public IUpdate,
                 public IViewUpdate {
 public:
  ViewBase();
  ~ViewBase() override;

  // IView
  platform::ui::CanvasGroup GetCanvasGroup() override;
  platform::ui::Button GetCloseBtn() override { return closeBtn; }
  platform::ui::Node GetTrans() override;
  void Reacquire() override {}
  // IInit: once.
  void Init() override;
  // IShow, IHide, IViewUpdate
  void BaseShow(const std::any& data) override;
  void BaseHide(const std::any& data) override;
  float HideDailyTime() const override { return _hideDailyTime; }
  void SetHideDailyTime(float seconds) override { _hideDailyTime = seconds; }
  void BaseRefreshData(const std::any& data) override { RefreshData(data); }
  // IUpdate
  int Times() const override { return _times; }
  void SetTimes(int times) override { _times = times; }
  int UpdateTimes() const override { return _updateTimes; }
  void UpdateFun() override;

  UiUtil* Util();
  UIAnimationMgr* GetUIAnimationMgr() const { return uIAnimationMgr.get(); }
  bool IsUIAnimationComplete() const { return isUIAnimationComplete; }
  void SetCloseBtnListener(const platform::ui::Button& button, std::function<void()> action = nullptr,
                           bool useDefaultAudio = true, bool isScale = true, const std::string& CustomizeAduio = "");
  void SetUIParentListener(const platform::ui::Node& element);
  void ShowSwitchCloseBtn(const platform::ui::Node& a, const platform::ui::Node& b, bool show);
  void ShowBanner_SwitchButton(const platform::ui::Node& /*top*/, const platform::ui::Node& /*bottom*/) {}

  bool HideTweener = false;
  bool ShowTweener = true;
  bool AutoNextOpenView = false;
  bool InitData = false;
  std::string m_ViewName;

 protected:
  virtual void InitChild() {}
  virtual void Show(const std::any& /*data*/) {}
  virtual void RefreshData(const std::any& /*data*/) {}
  virtual void Hide(const std::any& /*data*/) {}

  UiUtil* _util = nullptr;
  std::vector<PartRef<IHide>> _viewHides;
  std::vector<PartRef<IInit>> _viewInits;
  std::vector<PartRef<IShow>> _viewShows;
  std::vector<PartRef<IUpdate>> _viewUpdates;
  std::unique_ptr<UIAnimationMgr> uIAnimationMgr;
  platform::ui::Button closeBtn;
  bool isUIAnimationComplete = false;
  int _times = 0, _updateTimes = 0;
  float _hideDailyTime = 0;
  platform::ui::Node m_UIParentRectTrans;
  platform::ui::Vec2 m_UISourcePos;
  platform::ui::CanvasGroup baseCanvasGroup;

 private:
  void InitUIAni();
  void ResetBannerParent();
  void HideAnimation();
  void SetInvisible();
  static platform::Task<> ShowAnimation(platform::Handle<ViewBase> self, float seconds);
};

}  // namespace ZarnGame::UI
