#pragma once
// Canvas groups: the opacity of a node and its children, and whether they take pointer
// input. alpha is the node's opacity; a group that is not interactable disables its
// buttons and fields; one that does not block raycasts lets pointer input through to what
// lies below. A group that blocks but is not interactable swallows pointer input.
#include "platform/ui/Node.h"

namespace platform::ui {

class CanvasGroup {
 public:
  CanvasGroup() = default;
  // The group of a node (every node can carry one).
  static CanvasGroup Of(const Node& node);
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }

  float Alpha() const;
  void SetAlpha(float a);  // clamped to 0..1
  bool Interactable() const;
  void SetInteractable(bool on);
  bool BlocksRaycasts() const;
  void SetBlocksRaycasts(bool on);

 private:
  explicit CanvasGroup(Node n) : node_(std::move(n)) {}
  Node node_;
};

}  // namespace platform::ui
