#pragma once
// The lifecycle registry: the long-lived managers it takes at start-up are initialised
// once (INIT), and members of the UPDATE phase run a throttled step every (n+1)-th frame.
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/Singletons.h"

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

// Any object offered to the registry, with the phase interfaces it implements.
struct LifeObject {
  const void* identity = nullptr;
  IInit* init = nullptr;
  IUpdate* update = nullptr;

  template <class T>
  static LifeObject Of(T* object) {
    LifeObject o;
    o.identity = object;
    if constexpr (std::is_base_of_v<IInit, T>) o.init = object;
    if constexpr (std::is_base_of_v<IUpdate, T>) o.update = object;
    return o;
  }
};

class ILifeCycle {
 public:
  virtual ~ILifeCycle() = default;
  virtual bool Add(const LifeObject& o) = 0;
  virtual void Remove(const LifeObject& o) = 0;
  virtual size_t Count() const = 0;
};

// One phase's members in the order they joined. T is IInit or IUpdate.
template <class T>
class LifeCycle : public ILifeCycle {
 public:
  bool Add(const LifeObject& o) override {
    T* member = Member(o);
    if (!member) return false;
    for (T* m : _objects)
      if (m == member) return false;
    _objects.push_back(member);
    return true;
  }
  void Remove(const LifeObject& o) override { std::erase(_objects, Member(o)); }
  size_t Count() const override { return _objects.size(); }

  // The length is read again before each step, so members may join or leave meanwhile.
  void Execute(const std::function<void(T*)>& action) {
    for (size_t i = 0; i < _objects.size(); ++i) action(_objects[i]);
  }

 private:
  static T* Member(const LifeObject& o) {
    if constexpr (std::is_same_v<T, IInit>)
      return o.init;
    else
      return o.update;
  }
  std::vector<T*> _objects;
};

class LifeCycleConfig {
 public:
  static LifeCycle<IInit>& InitPhase();
  static LifeCycle<IUpdate>& UpdatePhase();
  static ILifeCycle* Phase(LifeName name);
  // The phases in the order they are offered an object.
  static const std::vector<LifeName>& Names();
  // Runs the phase's function; does nothing once the functions were emptied.
  static void Run(LifeName name);
  static void ClearFuns();
  static void Reset();  // tests: fresh phases and functions
};

// The objects the registry takes at start-up, in this order.
class LifeCycleAddConfig {
 public:
  std::vector<LifeObject> Objects;
  void Init();
  void Add(const LifeObject& o) { Objects.push_back(o); }
  // Sets up the UI layers and registers the view bindings; before the registry.
  static void InitUI();
  // Later layers (the view system) install what InitUI does.
  static void SetInitUI(std::function<void()> initUI);
};

class LifeCycleManager : public ComponentSingletonAutoAdd<LifeCycleManager>, public IInit {
 public:
  void Init() override;
  // Offers each object to the phases in order; the first that accepts it keeps it.
  // Then runs INIT over its members.
  void TakeAndInit(const std::vector<LifeObject>& objects);
  void Add(LifeName name, const LifeObject& o);
  void Remove(LifeName name, const LifeObject& o);
  void RemoveAll(const LifeObject& o);

 protected:
  void Update() override;
  void OnDisable() override;
};

}  // namespace ZarnGame
