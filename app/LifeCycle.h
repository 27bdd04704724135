#pragma once
// The lifecycle registry: the long-lived managers it takes at start-up are initialised
// once (INIT), and members of the UPDATE phase run a throttled step every (n+1)-th frame.
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "support/LifePhases.h"
#include "support/Singletons.h"

namespace ZarnGame {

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
  // Appends the shell's managers to what is already listed.
  void Init();
  void Add(const LifeObject& o) { Objects.push_back(o); }
};

class LifeCycleManager : public ComponentSingletonAutoAdd<LifeCycleManager>, public IInit {
 public:
  void Init() override;
  // Init with the long-lived managers of the layers above the shell first, in their order.
  void Start(const std::vector<LifeObject>& above);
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
