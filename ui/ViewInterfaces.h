#pragma once
// The phases a view, a sub-view or a controller takes part in. IInit and IUpdate are the
// lifecycle registry's (app/LifeCycle.h); the marks without operations say that a part of
// a view takes part in its parent's init, show and hide.
#include <any>
#include <functional>

#include "app/LifeCycle.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Node.h"

class IShow {
 public:
  virtual ~IShow() = default;
  virtual void BaseShow(const std::any& data) = 0;
};

class IHide {
 public:
  virtual ~IHide() = default;
  virtual void BaseHide(const std::any& data) = 0;
  virtual float HideDailyTime() const = 0;
  virtual void SetHideDailyTime(float seconds) = 0;
};

class IDestroy {
 public:
  virtual ~IDestroy() = default;
  virtual void Destroy() = 0;
};

class IView {
 public:
  virtual ~IView() = default;
  virtual platform::ui::CanvasGroup GetCanvasGroup() = 0;
  virtual platform::ui::Button GetCloseBtn() = 0;
  virtual platform::ui::Node GetTrans() = 0;
  virtual void Reacquire() = 0;
};

class IViewUpdate {
 public:
  virtual ~IViewUpdate() = default;
  virtual void BaseRefreshData(const std::any& data) = 0;
};

class IViewInit {
 public:
  virtual ~IViewInit() = default;
};
class IViewShow {
 public:
  virtual ~IViewShow() = default;
};
class IViewHide {
 public:
  virtual ~IViewHide() = default;
};

class IController {
 public:
  virtual ~IController() = default;
  virtual void AddUpdateListener(std::function<void()> action) = 0;
  virtual void Reacquire() = 0;
};

class IControllerInit {
 public:
  virtual ~IControllerInit() = default;
};
class IControllerShow {
 public:
  virtual ~IControllerShow() = default;
};
class IControllerHide {
 public:
  virtual ~IControllerHide() = default;
};
class IControllerUpdate {
 public:
  virtual ~IControllerUpdate() = default;
};
