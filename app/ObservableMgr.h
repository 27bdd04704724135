#pragma once
// The refresh hub: per-frame callbacks for parts that are not components themselves
// (the failed-reward retry). Placed on an object by Init; its static operations do
// nothing while no hub exists.
#include "support/Singletons.h"
#include "support/Delegate.h"

class ObservableMgr : public ZarnGame::ComponentSingleton<ObservableMgr> {
 public:
  using Callback = ZarnGame::Delegate<>::Handler;

  // Adds a hub to the holder's object unless one exists.
  static void Init(platform::GameObject* holder);
  static void RegisterRefreshUpdateFun(const Callback& callback);
  static void RemoveRefreshUpdateFun(const Callback& callback);

 protected:
  void Update() override;

 private:
  ZarnGame::Delegate<> _gameUpdate;
};
