/*
 * Runs the life cycle of components and of the object that owns them. Attach wakes a component and
 * enables it, the per-frame passes then start and update it, and destruction marks it first and
 * frees it afterwards. Callbacks run through one guard that logs an exception. Since they may add,
 * disable or destroy components themselves, the per-frame loops go by index and read the flags
 * again each round.
 */
#include "platform/core/GameObject.h"

#include <exception>

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"

namespace platform {
namespace {
// A component callback that throws must not take the frame down with it.
template <class F>
void Guarded(const char* what, const std::string& object, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Report(LogLevel::Error, std::string(what) + " of " + object + " failed: " + e.what());
  }
}
}  // namespace

void Component::SetEnabled(bool on) {
  if (enabled_ == on || destroyed_) return;
  enabled_ = on;
  // With the object inactive only the flag changes; SetActive(true) calls OnEnable later.
  if (!object_ || !object_->activeSelf() || object_->IsDestroyed()) return;
  if (on)
    Guarded("OnEnable", object_->Name(), [&] { OnEnable(); });
  else
    Guarded("OnDisable", object_->Name(), [&] { OnDisable(); });
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeSelf() && !object_->IsDestroyed();
}

void Component::OnMessage(const std::string& method, std::function<void(const std::string&)> receiver) {
  receivers_[method] = std::move(receiver);
}

GameObject::GameObject(Engine* engine, std::string name) : engine_(engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // The owner is set and the component stored before Awake, so Awake can already use gameObject().
  c->object_ = this;
  components_.push_back(std::move(component));
  Guarded("Awake", name_, [&] { c->Awake(); });
  if (active_ && c->enabled_ && !c->destroyed_) Guarded("OnEnable", name_, [&] { c->OnEnable(); });
}

void GameObject::SetActive(bool active) {
  if (active_ == active || destroyed_) return;
  active_ = active;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->enabled_ || c->destroyed_) continue;
    if (active)
      Guarded("OnEnable", name_, [&] { c->OnEnable(); });
    else
      Guarded("OnDisable", name_, [&] { c->OnDisable(); });
  }
}

void GameObject::DestroyComponent(Component* component) {
  for (auto& c : components_) {
    if (c.get() != component || c->destroyed_) continue;
    if (active_ && c->enabled_) Guarded("OnDisable", name_, [&] { c->OnDisable(); });
    c->destroyed_ = true;
    c->alive_.reset();
    // Within a frame removal waits, since a pass may be walking components_ by index. Handles
    // already give null from the reset above on.
    if (!engine_->InFrame()) FlushDestroyedComponents();
    return;
  }
}

void GameObject::FlushDestroyedComponents() {
  bool any = false;
  for (const auto& c : components_) any = any || (c->destroyed_ && !c->tornDown_);
  if (!any) return;
  std::vector<std::unique_ptr<Component>> dead;
  for (auto& c : components_)
    if (c->destroyed_) dead.push_back(std::move(c));
  // Moving the dead out left null entries. OnDestroy then runs with the components off the list
  // but still allocated until dead goes out of scope.
  std::erase_if(components_, [](const auto& c) { return !c; });
  for (auto& c : dead) {
    c->tornDown_ = true;
    c->receivers_.clear();
    Guarded("OnDestroy", name_, [&] { c->OnDestroy(); });
  }
}

void GameObject::RunStartsAndUpdates() {
  // Components added during this pass wait for the next frame.
  size_t count = components_.size();
  for (size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (destroyed_ || !active_) return;
    if (!c->enabled_ || c->destroyed_) continue;
    if (!c->started_) {
      // Set before the call, so a Start that throws is not tried again.
      c->started_ = true;
      Guarded("Start", name_, [&] { c->Start(); });
      if (!c->enabled_ || c->destroyed_) continue;
    }
    Guarded("Update", name_, [&] { c->Update(); });
  }
}

void GameObject::RunLateUpdates() {
  size_t count = components_.size();
  for (size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (destroyed_ || !active_) return;
    // A component added during the update pass has not started yet, so it gets no LateUpdate
    // before its first Start.
    if (!c->enabled_ || c->destroyed_ || !c->started_) continue;
    Guarded("LateUpdate", name_, [&] { c->LateUpdate(); });
  }
}

void GameObject::TearDown() {
  // Set first, so that SetActive called from a callback below does nothing.
  destroyed_ = true;
  alive_.reset();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->tornDown_) continue;
    // A component already marked destroyed went through its OnDisable step in DestroyComponent.
    if (active_ && c->enabled_ && !c->destroyed_) Guarded("OnDisable", name_, [&] { c->OnDisable(); });
    c->destroyed_ = true;
    c->tornDown_ = true;
    c->alive_.reset();
    Guarded("OnDestroy", name_, [&] { c->OnDestroy(); });
  }
  components_.clear();
}

int GameObject::Deliver(const std::string& method, const std::string& argument) {
  int received = 0;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    auto it = c->receivers_.find(method);
    if (it == c->receivers_.end()) continue;
    ++received;
    // Copied because the receiver may register a new one under the same name while it runs.
    auto receiver = it->second;
    Guarded(method.c_str(), name_, [&] { receiver(argument); });
  }
  return received;
}

}  // namespace platform
