#pragma once
// The controller companion of a view (bound with priority 1): it gathers the controller
// parts below it, initialises them, and after every click of a button below it runs the
// update listeners and the update parts.
#include <any>
#include <functional>
#include <vector>

#include "platform/core/GameObject.h"
#include "ui/UiUtil.h"
#include "ui/ViewBase.h"
#include "ui/ViewInterfaces.h"

namespace ZarnGame {

class ControllerBase : public platform::Component, public IController, public IInit, public IShow, public IHide, public IUpdate {
 public:
  void AddUpdateListener(std::function<void()> action) override;
  void Reacquire() override {}
  void Init() override;
  void BaseShow(const std::any& data) override;
  void BaseHide(const std::any& data) override;
  float HideDailyTime() const override { return _hideDailyTime; }
  void SetHideDailyTime(float seconds) override { _hideDailyTime = seconds; }
  int Times() const override { return _times; }
  void SetTimes(int times) override { _times = times; }
  int UpdateTimes() const override { return _updateTimes; }
  void UpdateFun() override;

 protected:
  virtual void InitChild() {}

  UiUtil* _util = nullptr;
  std::vector<UI::PartRef<IHide>> _hides;
  std::vector<UI::PartRef<IInit>> _inits;
  std::vector<std::function<void()>> _onUpdate;
  std::vector<UI::PartRef<IShow>> _shows;
  std::vector<UI::PartRef<IUpdate>> _updates;
  int _times = 0, _updateTimes = 0;
  float _hideDailyTime = 0;
};

}  // namespace ZarnGame
