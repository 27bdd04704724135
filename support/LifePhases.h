#pragma once
// The two phases a long-lived object can join in the lifecycle registry (app/LifeCycle.h):
// INIT runs once at start-up, UPDATE runs a throttled step every (n+1)-th frame. Managers of
// every layer implement them, so they sit down here with the singleton kinds.
#include <functional>
#include <type_traits>

#include "platform/core/GameObject.h"

// Phase interfaces (global namespace, as views and controllers implement them too).
class IInit {
 public:
  virtual ~IInit() = default;
  virtual void Init() = 0;
};

class IUpdate {
 public:
  virtual ~IUpdate() = default;
  virtual int Times() const = 0;
  virtual void SetTimes(int times) = 0;
  virtual int UpdateTimes() const = 0;
  virtual void UpdateFun() = 0;
};

namespace ZarnGame {

enum class LifeName { INIT = 0, UPDATE = 1 };

// Any object offered to the registry, with the phase interfaces it implements. A
// component is watched: once it is destroyed the registry drops it instead of calling it.
// Any other object stays a member until its owner removes it.
struct LifeObject {
  const void* identity = nullptr;
  IInit* init = nullptr;
  IUpdate* update = nullptr;
  std::function<bool()> alive;  // empty: alive until removed

  template <class T>
  static LifeObject Of(T* object) {
    LifeObject o;
    o.identity = object;
    if constexpr (std::is_base_of_v<IInit, T>) o.init = object;
    if constexpr (std::is_base_of_v<IUpdate, T>) o.update = object;
    if constexpr (std::is_base_of_v<platform::Component, T>) {
      if (object) {
        platform::Handle<T> handle = object->template SelfHandle<T>();
        o.alive = [handle] { return handle.Get() != nullptr; };
      }
    }
    return o;
  }
  bool IsAlive() const { return !alive || alive(); }
};

}  // namespace ZarnGame
