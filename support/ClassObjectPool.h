#pragma once
// Reuses plain objects by class. Taking gives the oldest idle object of the class or a
// new one; returning queues it again, but only for classes that were taken from the
// pool before (others are simply destroyed). The pool owns idle objects; taken ones
// are owned by the caller through their unique_ptr, so nothing leaks either way.
// Safe to use from any thread.
#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace ZarnGame {

class ClassObjectPool {
 public:
  ClassObjectPool() = default;
  ClassObjectPool(const ClassObjectPool&) = delete;
  ClassObjectPool& operator=(const ClassObjectPool&) = delete;

  template <std::default_initializable T>
  std::unique_ptr<T> DequeueClassObject() {
    {
      std::lock_guard lock(m_Mutex);
      auto& queue = m_ClassObjectPoolDic[std::type_index(typeid(T))];
      if (!queue.empty()) {
        Holder held = std::move(queue.front());
        queue.pop_front();
        return std::unique_ptr<T>(static_cast<T*>(held.release()));
      }
    }
    return std::make_unique<T>();
  }

  // Queued under the static type T; an object of a class never taken is destroyed.
  template <class T>
  void EnqueueClassObject(std::unique_ptr<T> obj) {
    if (!obj) return;
    std::unique_lock lock(m_Mutex);
    auto it = m_ClassObjectPoolDic.find(std::type_index(typeid(T)));
    if (it == m_ClassObjectPoolDic.end()) {
      lock.unlock();  // run the destructor outside the lock
      return;
    }
    it->second.push_back(Holder(obj.release(), [](void* p) { delete static_cast<T*>(p); }));
  }

  // How many idle objects of T a release keeps (0 to 255).
  template <class T>
  void SetClassObjectResideCount(int count) {
    std::lock_guard lock(m_Mutex);
    ClassObjectCount[std::type_index(typeid(T))] = static_cast<uint8_t>(count < 0 ? 0 : count > 255 ? 255 : count);
  }
  template <class T>
  int ResideCount() const {
    std::lock_guard lock(m_Mutex);
    auto it = ClassObjectCount.find(std::type_index(typeid(T)));
    return it == ClassObjectCount.end() ? 0 : it->second;
  }

  template <class T>
  size_t IdleCount() const {
    std::lock_guard lock(m_Mutex);
    auto it = m_ClassObjectPoolDic.find(std::type_index(typeid(T)));
    return it == m_ClassObjectPoolDic.end() ? 0 : it->second.size();
  }

  // Trims every class queue to its resident count, dropping the oldest objects first.
  void ReleaseClassObjectPool();

 private:
  using Holder = std::unique_ptr<void, void (*)(void*)>;

  mutable std::mutex m_Mutex;
  std::unordered_map<std::type_index, std::deque<Holder>> m_ClassObjectPoolDic;
  std::unordered_map<std::type_index, uint8_t> ClassObjectCount;
};

}  // namespace ZarnGame
