#pragma once
// Buttons, toggles (with groups) and sliders. Listeners run on the main thread, in the
// order they were added; a listener added or removed during a call affects the next call.
// A button is any element with a clicked() signal (QML Button, MouseArea); a toggle is a
// checkable one (CheckBox, Switch, a Button with checkable: true); a slider is a QML Slider.
#include <functional>
#include <memory>

#include "platform/ui/Node.h"

namespace platform::ui {

class Button {
 public:
  Button() = default;
  static Button Of(const Node& node);
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }

  int AddClick(std::function<void()> listener);
  void RemoveClick(int id);
  void RemoveAllClicks();
  int ClickListenerCount() const;
  // Runs the click listeners as a click would (also when not interactable).
  void InvokeClick();
  bool Interactable() const;
  void SetInteractable(bool on);
  // Takes the keyboard focus: Return, Enter and Space then press it.
  void Focus();

 private:
  explicit Button(Node n) : node_(std::move(n)) {}
  Node node_;
};

class ToggleGroup;

class Toggle {
 public:
  Toggle() = default;
  static Toggle Of(const Node& node);
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }

  bool IsOn() const;
  // Runs the value listeners when the state changes (and notify is true).
  void SetIsOn(bool on, bool notify = true);
  int AddValueChanged(std::function<void(bool)> listener);
  void RemoveValueChanged(int id);
  bool Interactable() const;
  void SetInteractable(bool on);
  void SetGroup(const ToggleGroup& group);

 private:
  explicit Toggle(Node n) : node_(std::move(n)) {}
  Node node_;
};

// At most one toggle of a group is on; with allowSwitchOff false, turning the one that is
// on off again is refused.
class ToggleGroup {
 public:
  ToggleGroup() = default;
  // The group held by a node (made on first use).
  static ToggleGroup Of(const Node& holder);
  bool Valid() const;
  bool AllowSwitchOff() const;
  void SetAllowSwitchOff(bool on);
  void Add(const Toggle& t);
  bool AnyTogglesOn() const;
  void SetAllTogglesOff();
  Node holder() const { return holder_; }

 private:
  explicit ToggleGroup(Node n) : holder_(std::move(n)) {}
  Node holder_;
};

class Slider {
 public:
  Slider() = default;
  static Slider Of(const Node& node);
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }

  float Value() const;
  void SetValue(float v, bool notify = true);  // clamped to the range
  float MinValue() const;
  float MaxValue() const;
  void SetRange(float min, float max);
  int AddValueChanged(std::function<void(float)> listener);
  void RemoveValueChanged(int id);
  bool Interactable() const;
  void SetInteractable(bool on);

 private:
  explicit Slider(Node n) : node_(std::move(n)) {}
  Node node_;
};

}  // namespace platform::ui
