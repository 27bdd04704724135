#pragma once
// UI nodes: handles to the elements of the window's scene (Qt Quick items underneath).
// A Node is a cheap value; it stays safe after its element is gone (it then reads as
// invalid, and every operation on it does nothing and returns an empty value).
//
// Layout model (how the rectangle operations below map onto the scene)
// ---------------------------------------------------------------------
// * Units: layout units of the canvas, half a logical pixel (1080 across the phone's window).
// * Axes: x grows to the right, y grows UP. Normalised points (anchors, pivot) have (0,0)
//   at the bottom-left and (1,1) at the top-right of a rectangle.
// * Each node's rectangle is given relative to its parent's rectangle by
//     anchorMin, anchorMax  the corners of the anchor box, normalised in the parent;
//     pivot                 the node's reference point, normalised in the node;
//     anchoredPosition      the pivot's offset from the anchor box's point at `pivot`;
//     sizeDelta             the node's size minus the anchor box's size.
//   size = (anchorMax - anchorMin) * parentSize + sizeDelta.
// * A node whose template does not declare anchors and pivot (QML properties
//   `property point anchorMin`, `anchorMax`, `pivot`) counts as anchored and pivoted at
//   its parent's / its own top-left corner: anchors (0,1)-(0,1), pivot (0,1). Its
//   anchoredPosition is then (x, -y) of its QML geometry.
// * Setting any rectangle value hands the node's geometry to the code: the node keeps its
//   current place, QML anchors on it are dropped, and from then on its x/y/size follow
//   the values above (re-applied when the parent's size changes).
// * World space (for things placed "at the screen's middle"): origin at the canvas
//   centre, y up, one world unit = one tenth of the canvas height.
// * Scale and rotation act about the pivot.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ui/Types.h"

namespace platform {
class GameObject;
}

namespace platform::ui {

enum class NodeKind { Invalid, Empty, Text, Image, Button, Toggle, Slider, InputField, ScrollArea, Other };
const char* NodeKindName(NodeKind kind);

enum class Axis { Horizontal = 0, Vertical = 1 };

using PropertyValue = std::variant<bool, double, std::string>;

class Node {
 public:
  struct Impl;
  Node() = default;
  explicit Node(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  // Same element (two invalid nodes are equal).
  friend bool operator==(const Node& a, const Node& b) { return a.Key() == b.Key(); }
  // An identity for tables; 0 for an invalid node.
  uintptr_t Key() const;

  std::string Name() const;
  void SetName(const std::string& name) const;
  NodeKind Kind() const;

  // ---- hierarchy (children in drawing order: later children draw above earlier ones)
  Node Parent() const;
  int ChildCount() const;
  Node Child(int index) const;
  std::vector<Node> Children() const;
  // A path of names relative to this node, "bg/loadingBG/loading"; "" or "." is the node.
  Node Find(std::string_view path) const;
  // The names from `ancestor` (exclusive) down to this node, joined by "/".
  std::string PathFrom(const Node& ancestor) const;
  bool IsChildOf(const Node& ancestor) const;  // also true for the node itself
  // Moves the node under `parent`, keeping its local layout values (anchors, position,
  // size), or its world place when worldPositionStays.
  void SetParent(const Node& parent, bool worldPositionStays = false) const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index) const;
  void SetAsLastSibling() const;
  void SetAsFirstSibling() const;

  // ---- activity (shown or not)
  bool ActiveSelf() const;
  bool ActiveInHierarchy() const;
  void SetActive(bool active) const;

  // ---- rectangle (see the layout model above)
  Vec2 AnchorMin() const;
  Vec2 AnchorMax() const;
  Vec2 Pivot() const;
  Vec2 AnchoredPosition() const;
  Vec2 SizeDelta() const;
  Vec2 Size() const;  // the rectangle's width and height
  void SetAnchorMin(Vec2 v) const;
  void SetAnchorMax(Vec2 v) const;
  void SetAnchors(Vec2 min, Vec2 max) const;
  void SetPivot(Vec2 v) const;
  void SetAnchoredPosition(Vec2 v) const;
  void SetSizeDelta(Vec2 v) const;
  // Width or height becomes `size` with the current anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size) const;
  void SetSize(Vec2 size) const;
  // The pivot's position relative to the parent's pivot.
  Vec3 LocalPosition() const;
  void SetLocalPosition(Vec3 v) const;
  Vec3 WorldPosition() const;
  void SetWorldPosition(Vec3 v) const;
  Vec3 LocalScale() const;
  void SetLocalScale(Vec3 v) const;
  // The scale grows from this point (fractions of the size, y up) instead of the pivot.
  void SetScaleOrigin(Vec2 fraction) const;
  // Euler angles in degrees; z turns in the screen plane (counter-clockwise, y up).
  Vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(Vec3 v) const;
  // Sets x and y of the node's top-left corner in its parent (y down, as the scene counts).
  void PlaceTopLeft(float x, float y) const;
  float SceneX() const;  // top-left in the parent, y down
  float SceneY() const;

  // ---- objects and components: the engine object that carries this node's components.
  // Made on first use; it is active exactly while the node is shown in the hierarchy and
  // is destroyed with the node.
  GameObject* Object() const;
  GameObject* ExistingObject() const;
  static Node Of(const GameObject* object);

  // ---- templates
  // A new instance of the template file (a .qml) under parent; invalid when the file is
  // missing or broken (the error is reported).
  static Node Instantiate(const std::string& templateFile, const Node& parent);
  // Compiles the template (and the modules it imports) ahead of its first instance; false
  // when the file is missing or broken (reported as Instantiate would).
  static bool Preload(const std::string& templateFile);
  // Another instance of the template this node was made from, named like this node.
  Node Clone(const Node& parent) const;
  std::string TemplateFile() const;
  // A new element made in code: Empty, Image or Text.
  static Node Create(const Node& parent, const std::string& name, NodeKind kind);
  // Runs after every template instance is made (views, list items, clones).
  static void SetInstantiateHook(std::function<void(const Node& root)> hook);
  // Destroys the element and its children now (their objects at the end of the frame).
  void Destroy() const;

  // ---- the template's own properties, by name
  bool HasProperty(const std::string& name) const;
  std::optional<std::string> TextProperty(const std::string& name) const;
  std::optional<double> NumberProperty(const std::string& name) const;
  std::optional<bool> BoolProperty(const std::string& name) const;
  // A property holding a JavaScript value (array, object), as JSON text; "" when absent.
  std::string JsonProperty(const std::string& name) const;
  bool SetProperty(const std::string& name, const PropertyValue& value) const;

  // Drawing opacity of this node alone / multiplied with its ancestors'.
  float Opacity() const;
  float EffectiveOpacity() const;

  Impl* impl() const { return impl_.get(); }

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform::ui
