#pragma once
// Tests listen on the message bus the way the upper layers do: one call per event type.
// The listeners go with the bus when the singletons are reset.
#include <functional>
#include <type_traits>

#include "app/Events.h"
#include "app/MessageManager.h"

namespace ZarnTest {

template <class Event>
void Listen(std::type_identity_t<std::function<void(const Event&)>> fn) {
  ZarnGame::Message::MessageManager::Inst()->Subscribe<Event>(std::move(fn));
}

}  // namespace ZarnTest
