#pragma once
// Named engine objects carrying components. A component is created, started before its
// first update, updated once per frame, updated again at the end of the frame, enabled and
// disabled, and destroyed, all by the engine on the main thread. Messages from the native
// layer reach an object by name and a method name with one text argument.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Engine;
class GameObject;

// A pointer that knows whether its engine object is still alive.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(T* ptr, std::weak_ptr<void> alive) : ptr_(ptr), alive_(std::move(alive)) {}
  T* Get() const { return alive_.expired() ? nullptr : ptr_; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<void> alive_;
};

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return object_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed_; }

  template <class T>
  Handle<T> SelfHandle() {
    return Handle<T>(static_cast<T*>(this), alive_);
  }

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Registers the receiver of a message sent to this object with that method name.
  void OnMessage(const std::string& method, std::function<void(const std::string&)> receiver);

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool destroyed_ = false;
  bool tornDown_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::map<std::string, std::function<void(const std::string&)>> receivers_;
};

class GameObject {
 public:
  GameObject(Engine* engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool activeSelf() const { return active_; }
  void SetActive(bool active);
  bool IsDestroyed() const { return destroyed_; }
  bool SurvivesSceneChange() const { return persistent_; }
  Engine* engine() const { return engine_; }

  // Adds a component; it wakes at once and is enabled when the object is active.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }

  // Every live component that is a T, in the order they were added.
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }

  // Deferred like the object itself: the component is gone at the end of the frame.
  void DestroyComponent(Component* component);

  Handle<GameObject> SelfHandle() { return Handle<GameObject>(this, alive_); }

  // Delivers a message to every component that registered a receiver for the method.
  // Returns how many received it.
  int Deliver(const std::string& method, const std::string& argument);

 private:
  friend class Engine;
  void Attach(std::unique_ptr<Component> component);
  void RunStartsAndUpdates();
  void RunLateUpdates();
  void TearDown();  // OnDisable and OnDestroy of every component
  void FlushDestroyedComponents();

  Engine* engine_;
  std::string name_;
  bool active_ = true;
  bool destroyed_ = false;
  bool persistent_ = false;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
