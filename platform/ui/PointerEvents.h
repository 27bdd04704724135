#pragma once
// Pointer events on any node: click, down, up, enter, exit and long press. A node that gets
// listeners takes pointer input where it lies under no child that takes it (as an image
// with a raycast target does). Long press runs on the engine's frame time: once per press,
// in the first frame in which the pointer has been down longer than the threshold.
#include <functional>

#include "platform/ui/Node.h"

namespace platform::ui {

enum class PointerKind { Click, Down, Up, Enter, Exit };

struct PointerEvent {
  PointerKind kind = PointerKind::Click;
  Vec2 position;  // in the node, layout units, y up from its bottom-left
};

class PointerEvents {
 public:
  PointerEvents() = default;
  static PointerEvents Of(const Node& node);
  bool Valid() const;
  Node node() const { return node_; }

  int On(PointerKind kind, std::function<void(const PointerEvent&)> listener);
  void Remove(int id);
  // `listener` runs once per press held longer than `seconds` of frame time.
  int OnLongPress(double seconds, std::function<void()> listener);
  bool IsPressed() const;

  // Delivers an event as the scene would (tests and the automation driver).
  void Emit(PointerKind kind);

 private:
  explicit PointerEvents(Node n) : node_(std::move(n)) {}
  Node node_;
};

}  // namespace platform::ui
