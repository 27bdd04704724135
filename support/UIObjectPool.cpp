/*
 * Lends UI nodes out by pool name and takes them back for reuse. UIObjectPool finds or creates the
 * ObjectPool for a name and passes the work on to it. Each ObjectPool keeps a queue of idle nodes
 * in pool and a list of the nodes it made in _pool, so a node on loan is in _pool only. A delayed
 * return runs as a separate task that reaches the pools through PoolManager.
 */
#include "support/UIObjectPool.h"

#include "platform/ui/Window.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "support/PoolManager.h"

namespace {
constexpr float kFarAway = 1000000000.f;
}

platform::ui::Node ObjectPool::Spawn(const platform::ui::Node& parent, bool isUIPre) {
  platform::ui::Node instance;
  // Drops queued nodes that test false, so the loop ends with a usable node or an empty queue.
  while (!pool.empty() && !instance) {
    instance = pool.front();
    pool.pop_front();
  }
  if (!instance) {
    if (_template) instance = _template.Clone(parent);
    else if (!_templateFile.empty()) instance = platform::ui::Node::Instantiate(_templateFile, parent);
    if (!instance) return instance;
    // Recorded once, at creation; a reused node is already in the list.
    _pool.push_back(instance);
  }
  instance.SetParent(parent, false);
  if (isUIPre) {
    platform::ui::Vec3 p = instance.LocalPosition();
    instance.SetLocalPosition({p.x, p.y, 0});
  }
  return instance;
}

void ObjectPool::Despawn(const platform::ui::Node& instance, const platform::ui::Node& home) {
  instance.SetParent(home, false);
  instance.SetLocalPosition({kFarAway, kFarAway, kFarAway});
  pool.push_back(instance);
}

// Also destroys nodes still on loan, since _pool holds them too. The template and its path are
// kept, so the next Spawn builds new nodes.
void ObjectPool::Clear() {
  for (auto& n : pool) n.Destroy();
  for (auto& n : _pool) n.Destroy();
  pool.clear();
  _pool.clear();
}

platform::ui::Node UIObjectPool::Home() {
  if (!_home && platform::ui::Window::Exists()) {
    _home = platform::ui::Node::Create(platform::ui::Window::Main().Root(), "PoolManager", platform::ui::NodeKind::Empty);
    _home.PlaceTopLeft(kFarAway, kFarAway);
  }
  return _home;
}

ObjectPool* UIObjectPool::Find(const std::string& poolName) {
  auto it = _mgr.poolDic.find(poolName);
  return it == _mgr.poolDic.end() ? nullptr : it->second.get();
}

platform::ui::Node UIObjectPool::Spawn(const std::string& poolName, const platform::ui::Node& parent, bool isUIPre) {
  return Spawn(poolName, platform::ui::Node(), parent, isUIPre);
}

platform::ui::Node UIObjectPool::Spawn(const std::string& poolName, const platform::ui::Node& templateNode,
                                       const platform::ui::Node& parent, bool isUIPre) {
  ObjectPool* p = Find(poolName);
  if (!p) {
    std::string file;
    // The template counts only when the pool is created; later calls with the same name keep using
    // the first one. A failed load registers no pool, so the next call tries again.
    if (!templateNode) {
      auto f = ZarnGame::LoadManager::Inst()->LoadTemplate(poolName);
      if (!f) return platform::ui::Node();
      file = *f;
    }
    auto made = std::make_unique<ObjectPool>(templateNode, file);
    p = made.get();
    _mgr.poolDic[poolName] = std::move(made);
  }
  return p->Spawn(parent, isUIPre);
}

void UIObjectPool::Despawn(const std::string& poolName, const platform::ui::Node& instance) {
  ObjectPool* p = Find(poolName);
  if (!p) {
    ZarnGame::Log::E("找不到对象池：" + poolName);
    return;
  }
  if (!instance) return;
  p->Despawn(instance, Home());
}

void UIObjectPool::Despawn(const std::string& poolName, const platform::ui::Node& instance, float delay,
                           std::function<void()> action) {
  if (!instance) return;
  platform::Spawn(DespawnLater(poolName, instance, delay, std::move(action)));
}

// Parameters are taken by value because the coroutine outlives the call that started it, and
// references could dangle.
platform::Task<> UIObjectPool::DespawnLater(std::string poolName, platform::ui::Node instance, float delay,
                                            std::function<void()> action) {
  co_await platform::WaitSeconds(delay);
  // If the manager has gone during the wait, neither the return nor the action happens.
  if (!ZarnGame::PoolManager::Exists()) co_return;
  ZarnGame::PoolManager::Inst()->UIPool().Despawn(poolName, instance);
  if (action) action();
}

void UIObjectPool::ClearPool(const std::string& poolName) {
  auto it = _mgr.poolDic.find(poolName);
  if (it == _mgr.poolDic.end()) {
    ZarnGame::Log::E("找不到对象池：" + poolName);
    return;
  }
  it->second->Clear();
}
