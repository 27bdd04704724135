#pragma once
// Tests listen on the message bus the way the upper layers do: one call per event id.
// The listeners go with the bus when the singletons are reset.
#include <any>
#include <functional>
#include <string>

#include "app/MessageManager.h"

namespace ZarnTest {

inline void Listen(ZarnGame::EventMsgID id, std::function<void(const ZarnGame::Message::MsgArgs&)> fn) {
  ZarnGame::Message::MessageManager::Inst()->AddListener(id, ZarnGame::Message::MakeCallback(std::move(fn)));
}

template <class T>
T Arg(const ZarnGame::Message::MsgArgs& args, size_t i) {
  if (i >= args.size()) return T{};
  if (const T* v = std::any_cast<T>(&args[i])) return *v;
  return T{};
}

}  // namespace ZarnTest
