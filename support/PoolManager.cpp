/*
 * Makes the class pool and runs its timed release. Callbacks given to OnInit wait in a static list
 * until Init has made the pool, then run in order of registration; one added later misses that
 * Init.
 */
#include "support/PoolManager.h"

#include <vector>

#include "platform/core/Engine.h"

namespace ZarnGame {
namespace {
std::vector<std::function<void(PoolManager&)>>& Setups() {
  static std::vector<std::function<void(PoolManager&)>> setups;
  return setups;
}
}  // namespace

void PoolManager::OnInit(std::function<void(PoolManager&)> setup) { Setups().push_back(std::move(setup)); }

void PoolManager::Init() {
  ClassObjectPool_ = std::make_unique<ClassObjectPool>();
  float now = static_cast<float>(platform::Engine::Inst().Time());
  // These hold the time of the last run: with 100 here and an interval of 60, a release waits
  // until the time passes 160.
  ReleaseClassObjectNextRunTime = ReleaseAssetBundleNextRunTime = ReleaseAssetNextRunTime = now;
  for (const auto& setup : Setups()) setup(*this);
}

void PoolManager::OnUpdate() {
  float now = static_cast<float>(platform::Engine::Inst().Time());
  if (now > ReleaseClassObjectNextRunTime + ReleaseClassObjectInterval) {
    ReleaseClassObjectNextRunTime = now;
    ReleaseClassObjectPool();
  }
  if (now > ReleaseAssetNextRunTime + ReleaseAssetInterval) {
    ReleaseAssetNextRunTime = now;  // file resources hold nothing to unload
  }
}

}  // namespace ZarnGame
