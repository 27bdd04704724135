/*
 * Forwards the hub component's per-frame Update to its registered callbacks. Callbacks registered
 * before Init creates the hub are dropped, not queued, so Init comes first.
 */
#include "app/ObservableMgr.h"

void ObservableMgr::Init(platform::GameObject* holder) {
  if (Inst() || !holder) return;
  holder->AddComponent<ObservableMgr>();
}

void ObservableMgr::RegisterRefreshUpdateFun(const Callback& callback) {
  if (auto* hub = Inst()) hub->_gameUpdate.Add(callback);
}

void ObservableMgr::RemoveRefreshUpdateFun(const Callback& callback) {
  if (auto* hub = Inst()) hub->_gameUpdate.Remove(callback);
}

void ObservableMgr::Update() {
  if (!_gameUpdate.Empty()) _gameUpdate.Invoke();
}
