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

// One phase's members in the order they joined. T is IInit or IUpdate. A member that was
// destroyed without leaving is dropped the next time the phase runs or counts.
template <class T>
class LifeCycle : public ILifeCycle {
 public:
  bool Add(const LifeObject& o) override {
    T* member = Member(o);
    if (!member) return false;
    for (const Entry& e : _objects)
      if (e.member == member && e.alive()) return false;
    std::erase_if(_objects, [member](const Entry& e) { return e.member == member; });
    _objects.push_back({member, o.alive ? o.alive : [] { return true; }});
    return true;
  }
  void Remove(const LifeObject& o) override {
    T* member = Member(o);
    std::erase_if(_objects, [member](const Entry& e) { return e.member == member; });
  }
  size_t Count() const override {
    size_t n = 0;
    for (const Entry& e : _objects) n += e.alive() ? 1 : 0;
    return n;
  }

  // The length is read again before each step, so members may join or leave meanwhile.
  void Execute(const std::function<void(T*)>& action) {
    for (size_t i = 0; i < _objects.size();) {
      if (!_objects[i].alive()) {
        _objects.erase(_objects.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      T* member = _objects[i].member;
      action(member);
      ++i;
    }
  }

 private:
  struct Entry {
    T* member;
    std::function<bool()> alive;
  };
  static T* Member(const LifeObject& o) {
    if constexpr (std::is_same_v<T, IInit>)
      return o.init;
    else
      return o.update;
  }
  std::vector<Entry> _objects;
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
