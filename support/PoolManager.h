#pragma once
// The pool manager: plain objects reused by class (the request workers) and, once the
// view system is up, named pools of UI instances (the tips).
#include <mutex>

#include "support/Singletons.h"
#include "support/ClassObjectPool.h"
#include "support/UIObjectPool.h"

namespace ZarnGame {

class PoolManager : public ComponentSingletonAutoAdd<PoolManager> {
 public:
  ClassObjectPool& ClassPool() { return *ClassObjectPool_; }

  int ReleaseClassObjectInterval = 0;
  int ReleaseAssetBundleInterval = 0;
  int ReleaseAssetInterval = 0;
  float ReleaseClassObjectNextRunTime = 0;
  float ReleaseAssetBundleNextRunTime = 0;
  float ReleaseAssetNextRunTime = 0;

  // Runs once, when the manager is made.
  void Init();

  template <std::default_initializable T>
  std::unique_ptr<T> DequeueClassObject() {
    return ClassObjectPool_->DequeueClassObject<T>();
  }
  template <class T>
  void EnqueueClassObject(std::unique_ptr<T> obj) {
    ClassObjectPool_->EnqueueClassObject<T>(std::move(obj));
  }
  template <std::default_initializable T>
  std::unique_ptr<T> DequeueVarObject() {
    std::lock_guard lock(m_VarObjectLock);
    return ClassObjectPool_->DequeueClassObject<T>();
  }
  template <class T>
  void EnqueueVarObject(std::unique_ptr<T> item) {
    std::lock_guard lock(m_VarObjectLock);
    ClassObjectPool_->EnqueueClassObject<T>(std::move(item));
  }
  template <class T>
  void SetClassObjectResideCount(int count) {
    ClassObjectPool_->SetClassObjectResideCount<T>(count);
  }
  void ReleaseClassObjectPool() { ClassObjectPool_->ReleaseClassObjectPool(); }
  // The periodic release; nothing calls it during a run, so returned objects stay.
  void OnUpdate();

  // The named pools of UI instances (made on first use).
  UIObjectPool& UIPool() {
    if (!UIObjectPool_) UIObjectPool_ = std::make_unique<UIObjectPool>();
    return *UIObjectPool_;
  }
  platform::ui::Node UIObjectSpawn(const std::string& poolName, const platform::ui::Node& parent, bool isUIPre = true) {
    return UIPool().Spawn(poolName, parent, isUIPre);
  }
  platform::ui::Node UIObjectSpawn(const std::string& poolName, const platform::ui::Node& templateNode,
                                   const platform::ui::Node& parent, bool isUIPre = true) {
    return UIPool().Spawn(poolName, templateNode, parent, isUIPre);
  }
  void UIObjectDespawn(const std::string& poolName, const platform::ui::Node& instance) {
    UIPool().Despawn(poolName, instance);
  }
  void UIObjectDespawn(const std::string& poolName, const platform::ui::Node& instance, float delay,
                       std::function<void()> action = nullptr) {
    UIPool().Despawn(poolName, instance, delay, std::move(action));
  }

  // Classes whose resident counts Init sets; they register here as they are built.
  static void OnInit(std::function<void(PoolManager&)> setup);

 protected:
  void Awake() override { Init(); }

 private:
  std::unique_ptr<ClassObjectPool> ClassObjectPool_;
  std::unique_ptr<UIObjectPool> UIObjectPool_;
  std::mutex m_VarObjectLock;
};

}  // namespace ZarnGame
