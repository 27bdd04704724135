#pragma once
// The message bus: loosely coupled parts announce events as values of one struct per event
// (app/Events.h); a listener subscribes to an event type and receives that struct, so the
// sender and the listener agree on its shape through the compiler. Listeners hear an event
// in the order they subscribed. An event with no listener is dropped; Publish says so.
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "support/Delegate.h"
#include "support/Singletons.h"

namespace ZarnGame::Message {

// Names one subscription so that its owner can remove exactly that one. A handle from a
// bus that has been reset since, or one already removed, removes nothing.
class Subscription {
 public:
  Subscription() = default;
  explicit operator bool() const { return m_handler != nullptr; }

 private:
  friend class MessageManager;
  Subscription(std::type_index event, std::shared_ptr<const void> handler)
      : m_event(event), m_handler(std::move(handler)) {}
  std::type_index m_event = typeid(void);
  std::shared_ptr<const void> m_handler;  // also keeps its address from being reused
};

class MessageManager : public NormalSingleton<MessageManager> {
 public:
  template <class Event>
  using Handler = std::function<void(const Event&)>;

  template <class Event>
  Subscription Subscribe(Handler<Event> handler) {
    auto shared = Delegate<const Event&>::Make(std::move(handler));
    ChannelOf<Event>().listeners.Add(shared);
    return Subscription(typeid(Event), shared);
  }

  // Removes the subscription and empties the handle.
  void Unsubscribe(Subscription& subscription) {
    if (auto it = m_channels.find(subscription.m_event); it != m_channels.end())
      it->second->Remove(subscription.m_handler);
    subscription = {};
  }

  // The listener that installs itself again replaces its earlier subscription: it hears
  // each event once, after the listeners that subscribed before this call.
  template <class Event>
  void Resubscribe(Subscription& subscription, Handler<Event> handler) {
    Unsubscribe(subscription);
    subscription = Subscribe<Event>(std::move(handler));
  }

  // True when at least one listener heard it. A listener that subscribes or unsubscribes
  // while the event is delivered changes who hears the next one, not this one.
  template <class Event>
  bool Publish(const Event& event) {
    auto it = m_channels.find(typeid(Event));
    if (it == m_channels.end()) return false;
    const Delegate<const Event&>& listeners = static_cast<Channel<Event>&>(*it->second).listeners;
    if (listeners.Empty()) return false;
    listeners.Invoke(event);  // delivers to a copy of the list
    return true;
  }

 private:
  friend class NormalSingleton<MessageManager>;
  MessageManager() = default;

  struct AnyChannel {
    virtual ~AnyChannel() = default;
    virtual void Remove(const std::shared_ptr<const void>& handler) = 0;
  };
  template <class Event>
  struct Channel : AnyChannel {
    using Fn = typename Delegate<const Event&>::Fn;
    void Remove(const std::shared_ptr<const void>& handler) override {
      listeners.Remove(std::static_pointer_cast<const Fn>(handler));
    }
    Delegate<const Event&> listeners;
  };

  template <class Event>
  Channel<Event>& ChannelOf() {
    auto& slot = m_channels[typeid(Event)];
    if (!slot) slot = std::make_unique<Channel<Event>>();
    return static_cast<Channel<Event>&>(*slot);
  }

  std::map<std::type_index, std::unique_ptr<AnyChannel>> m_channels;
};

}  // namespace ZarnGame::Message
