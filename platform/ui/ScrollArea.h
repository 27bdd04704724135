#pragma once
// Scroll areas (QML Flickable / ScrollView's flickable). Normalised positions count as the
// app's toolkit does: vertical 1 = top, 0 = bottom.
#include <functional>

#include "platform/ui/Node.h"

namespace platform::ui {

class ScrollArea {
 public:
  ScrollArea() = default;
  static ScrollArea Of(const Node& node);
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }
  // The moving content; its children scroll.
  Node Content() const;

  bool Vertical() const;
  void SetVertical(bool on);
  bool Horizontal() const;
  void SetHorizontal(bool on);
  float ContentHeight() const;
  void SetContentHeight(float h);
  float ViewportHeight() const;
  float ViewportWidth() const;
  // Distance scrolled from the top, 0 .. ContentHeight - ViewportHeight.
  float ScrollY() const;
  void SetScrollY(float y);  // clamped
  float VerticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  void ScrollToTop();
  void ScrollToBottom();
  void StopMovement();
  int AddValueChanged(std::function<void(Vec2)> listener);  // normalised position
  void RemoveValueChanged(int id);

 private:
  explicit ScrollArea(Node n) : node_(std::move(n)) {}
  Node node_;
};

}  // namespace platform::ui
