/*
 * Gives Node, a handle to a QQuickItem, a layout model with anchors, pivots and y pointing up, on
 * top of Qt Quick's items, whose y points down. Methods resolve the handle first and give an empty
 * or neutral value when there is no item. What Qt has no place for (anchors, the own active flag,
 * a scale per axis, z, the template name) lives in the item's NodeState; setters change that state
 * and then apply it to the item. Look-ups, child lists and sibling indices all start from
 * HeldChildren.
 */
#include <QJsonDocument>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/qt/NodeState.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/ZImage.h"
#include "platform/ui/Node.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace qt {
std::unordered_map<const platform::GameObject*, QPointer<QQuickItem>>& ObjectItems();
}
using namespace qt;

namespace {
// Such items are left out of child lists and sibling indices. Find does not apply this test, so a
// path that names one still reaches it.
bool Internal(QQuickItem* c) { return c->objectName().startsWith(QStringLiteral("__")); }

// Items that draw foreign content (the web view) keep their inner items to themselves:
// those are the engine's, often of classes without run-time type information.
// An element may draw in a later layer than its view (the tab shell's top bar above the tab
// screens): its QML moves it there with `parent:` and names its own holder in `zHolder`. It
// stays the holder's child for paths and look-ups, and is no child of the layer it draws in.
QQuickItem* HolderOf(QQuickItem* c) {
  const QVariant v = c->property("zHolder");
  return v.isValid() ? qobject_cast<QQuickItem*>(v.value<QObject*>()) : nullptr;
}

// The items below `item` as paths see them: its own, less those held elsewhere, plus the
// ones it holds that draw in another layer.
std::vector<QQuickItem*> HeldChildren(QQuickItem* item) {
  // The first pass takes the items drawn here, in their order. The second goes through QObject
  // ownership, since an item moved by `parent:` leaves childItems() but stays in children(); its
  // parentItem() test keeps an item from being listed twice. A bar declared in T, drawn in L and
  // naming T as `zHolder` is thus listed last under T and not at all under L.
  std::vector<QQuickItem*> out;
  for (QQuickItem* c : item->childItems())
    if (QQuickItem* h = HolderOf(c); !h || h == item) out.push_back(c);
  for (QObject* o : item->children())
    if (auto* c = qobject_cast<QQuickItem*>(o); c && c->parentItem() != item && HolderOf(c) == item) out.push_back(c);
  return out;
}

std::vector<QQuickItem*> VisibleChildren(QQuickItem* item) {
  std::vector<QQuickItem*> out;
  // An item with `zOpaque` set counts as having no children: ChildCount gives 0 for it.
  if (item->property("zOpaque").toBool()) return out;
  for (QQuickItem* c : HeldChildren(item))
    if (!Internal(c)) out.push_back(c);
  return out;
}

NodeState* St(const Node& n) { return NodeState::Ensure(ItemOf(n)); }

// The canvas a node lies on (an ancestor added with Window::AddCanvas), or the topmost item.
QQuickItem* CanvasOf(QQuickItem* item) {
  // `top` trails the walk, so when it runs out of parents it holds the last real item; for a
  // non-null item the result is never null. The item itself may be the canvas.
  QQuickItem* top = item;
  for (QQuickItem* p = item; p; p = p->parentItem()) {
    if (NodeState* s = NodeState::Get(p); s && s->isCanvas) return p;
    top = p;
  }
  return top;
}

// Pivot point of the item in its own scene coordinates (y down).
QPointF PivotPoint(QQuickItem* item) {
  NodeState* s = NodeState::Ensure(item);
  Vec2 pivot = s->Current().pivot;
  // The pivot counts from the bottom left, Qt from the top left: an item of 200 by 100 with pivot
  // (0.5, 1) gives (100, 0), the middle of its top edge.
  return {pivot.x * item->width(), (1 - pivot.y) * item->height()};
}
}  // namespace

bool Node::Valid() const { return ItemOf(*this) != nullptr; }
// 0 for an empty node. The key is the item's address, so it identifies the item only while that
// item lives.
uintptr_t Node::Key() const { return reinterpret_cast<uintptr_t>(ItemOf(*this)); }

std::string Node::Name() const {
  QQuickItem* i = ItemOf(*this);
  return i ? S(i->objectName()) : std::string();
}

void Node::SetName(const std::string& name) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  i->setObjectName(Q(name));
  // Keeps an object that already exists in step with the item's name; none is made just for this.
  if (NodeState* s = NodeState::Get(i))
    if (auto* o = s->ObjectOrNull()) o->SetName(name);
}

NodeKind Node::Kind() const { return KindOf(ItemOf(*this)); }

Node Node::Parent() const {
  QQuickItem* i = ItemOf(*this);
  // The item this one is drawn in. With a `zHolder` elsewhere that is the layer, not the holder
  // whose Children() lists it.
  return i ? MakeNode(i->parentItem()) : Node();
}

int Node::ChildCount() const {
  QQuickItem* i = ItemOf(*this);
  return i ? static_cast<int>(VisibleChildren(i).size()) : 0;
}

Node Node::Child(int index) const {
  QQuickItem* i = ItemOf(*this);
  if (!i || index < 0) return Node();
  auto kids = VisibleChildren(i);
  return index < static_cast<int>(kids.size()) ? MakeNode(kids[index]) : Node();
}

// Child and ChildCount build the whole list at each call, so a loop over all children is cheaper
// through this one.
std::vector<Node> Node::Children() const {
  std::vector<Node> out;
  if (QQuickItem* i = ItemOf(*this))
    for (QQuickItem* c : VisibleChildren(i)) out.push_back(MakeNode(c));
  return out;
}

namespace {
// The item at `path` below `cur`. Where several children share a name (two overlays both
// called "Native", say), each is tried in order until one holds the rest of the path.
QQuickItem* FindBelow(QQuickItem* cur, std::string_view path) {
  // Extra slashes do no harm: "A//B" reads as "A/B", "A/" finds A, and an empty path gives the
  // starting item.
  size_t start = 0;
  while (start < path.size() && (path[start] == '/')) ++start;
  if (start >= path.size()) return cur;
  size_t end = path.find('/', start);
  if (end == std::string_view::npos) end = path.size();
  std::string_view seg = path.substr(start, end - start);
  std::string_view rest = end < path.size() ? path.substr(end + 1) : std::string_view();
  if (seg == ".") return FindBelow(cur, rest);
  QString name = QString::fromUtf8(seg.data(), static_cast<qsizetype>(seg.size()));
  for (QQuickItem* c : HeldChildren(cur)) {
    if (c->objectName() != name) continue;
    // Destroy clears the visual parent, but an item held through `zHolder` stays a QObject child,
    // and so in this list, until its deferred deletion runs.
    if (NodeState* s = NodeState::Get(c); s && s->destroyed) continue;
    if (QQuickItem* found = FindBelow(c, rest)) return found;
  }
  return nullptr;
}
}  // namespace

Node Node::Find(std::string_view path) const {
  QQuickItem* cur = ItemOf(*this);
  if (!cur) return Node();
  QQuickItem* found = FindBelow(cur, path);
  return found ? MakeNode(found) : Node();
}

// The names below `ancestor`, without its own: Close in Native in Root gives "Native/Close" from
// Root. The same node gives an empty path; an ancestor that is empty or not above this node gives
// the path from the topmost item.
std::string Node::PathFrom(const Node& ancestor) const {
  QQuickItem* a = ItemOf(ancestor);
  std::string path;
  for (QQuickItem* p = ItemOf(*this); p && p != a; p = p->parentItem())
    path = path.empty() ? S(p->objectName()) : S(p->objectName()) + "/" + path;
  return path;
}

// True at any depth, and for the node itself.
bool Node::IsChildOf(const Node& ancestor) const {
  QQuickItem* a = ItemOf(ancestor);
  if (!a) return false;
  for (QQuickItem* p = ItemOf(*this); p; p = p->parentItem())
    if (p == a) return true;
  return false;
}

void Node::SetParent(const Node& parent, bool worldPositionStays) const {
  QQuickItem* i = ItemOf(*this);
  QQuickItem* p = ItemOf(parent);
  if (!i) return;
  // Read before the move, because afterwards the item may lie on another canvas and map to another
  // place.
  Vec3 world = worldPositionStays ? WorldPosition() : Vec3{};
  // The visual parent places and shows the item, the QObject parent owns it. Both must move, or
  // the item would be deleted along with its former owner.
  i->setParentItem(p);
  i->setParent(p ? static_cast<QObject*>(p) : static_cast<QObject*>(i->window()));
  // Anchors refer to the parent's size, so the rectangle is worked out for the new parent first;
  // SetWorldPosition then reads the item's resulting size.
  if (NodeState* s = NodeState::Get(i); s && s->rectMode) s->ApplyRect();
  if (worldPositionStays) SetWorldPosition(world);
}

int Node::SiblingIndex() const {
  QQuickItem* i = ItemOf(*this);
  if (!i || !i->parentItem()) return 0;
  auto kids = VisibleChildren(i->parentItem());
  for (size_t k = 0; k < kids.size(); ++k)
    if (kids[k] == i) return static_cast<int>(k);
  // An item that is in no such list, such as an internal one, also reads as 0.
  return 0;
}

void Node::SetSiblingIndex(int index) const {
  QQuickItem* i = ItemOf(*this);
  if (!i || !i->parentItem()) return;
  auto kids = VisibleChildren(i->parentItem());
  // The item is taken out first, so `index` counts among the others and is its final place. With
  // A, B, C, moving A to 1 stacks it before C (B, A, C); moving it to 2 reaches the end of the
  // list and stacks it after C.
  std::erase(kids, i);
  if (kids.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(kids.size()));
  if (index == static_cast<int>(kids.size())) i->stackAfter(kids.back());
  else i->stackBefore(kids[index]);
}

// The large index is clamped to the number of siblings.
void Node::SetAsLastSibling() const { SetSiblingIndex(1 << 30); }
void Node::SetAsFirstSibling() const { SetSiblingIndex(0); }

bool Node::ActiveSelf() const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return false;
  NodeState* s = NodeState::Get(i);
  if (s && s->activeKnown) return s->activeSelf;
  // Qt tells only whether the item shows; under a shown parent that is its own flag.
  if (!i->parentItem() || i->parentItem()->isVisible()) return i->isVisible();
  // Under a hidden parent the item's own flag cannot be read, so it counts as active until
  // SetActive records one.
  return true;
}

bool Node::ActiveInHierarchy() const {
  QQuickItem* i = ItemOf(*this);
  return i && i->isVisible();
}

void Node::SetActive(bool active) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  // Recorded before setVisible, whose change signals may run handlers that ask ActiveSelf. Under a
  // hidden parent isVisible() stays false after SetActive(true), and only this record tells that
  // the node itself is active.
  s->activeKnown = true;
  s->activeSelf = active;
  i->setVisible(active);
}

// ---------------------------------------------------------------- rectangle

Vec2 Node::AnchorMin() const { auto* s = St(*this); return s ? s->Current().anchorMin : Vec2{}; }
Vec2 Node::AnchorMax() const { auto* s = St(*this); return s ? s->Current().anchorMax : Vec2{}; }
Vec2 Node::Pivot() const { auto* s = St(*this); return s ? s->Current().pivot : Vec2{}; }
Vec2 Node::AnchoredPosition() const { auto* s = St(*this); return s ? s->Current().anchoredPosition : Vec2{}; }
Vec2 Node::SizeDelta() const { auto* s = St(*this); return s ? s->Current().sizeDelta : Vec2{}; }

Vec2 Node::Size() const {
  QQuickItem* i = ItemOf(*this);
  return i ? Vec2{static_cast<float>(i->width()), static_cast<float>(i->height())} : Vec2{};
}

namespace {
// The one path of the rectangle setters: enters rect mode, lets `f` change the stored rectangle,
// then applies it once. A setter that changes two fields, such as SetAnchors, therefore never lays
// out with only one of them changed. Does nothing for an empty node.
template <class F>
void EditRect(const Node& n, F&& f) {
  NodeState* s = St(n);
  if (!s) return;
  s->EnterRectMode();
  f(s->rect);
  s->ApplyRect();
  s->ApplyTransform();
}
}  // namespace

void Node::SetAnchorMin(Vec2 v) const {
  // Changing anchors keeps the anchored position and size delta, as the layout model says.
  EditRect(*this, [&](NodeState::Rect& r) { r.anchorMin = v; });
}
void Node::SetAnchorMax(Vec2 v) const {
  EditRect(*this, [&](NodeState::Rect& r) { r.anchorMax = v; });
}
void Node::SetAnchors(Vec2 min, Vec2 max) const {
  EditRect(*this, [&](NodeState::Rect& r) {
    r.anchorMin = min;
    r.anchorMax = max;
  });
}
void Node::SetPivot(Vec2 v) const {
  EditRect(*this, [&](NodeState::Rect& r) { r.pivot = v; });
}
void Node::SetAnchoredPosition(Vec2 v) const {
  EditRect(*this, [&](NodeState::Rect& r) { r.anchoredPosition = v; });
}
void Node::SetSizeDelta(Vec2 v) const {
  EditRect(*this, [&](NodeState::Rect& r) { r.sizeDelta = v; });
}

void Node::SetSizeWithCurrentAnchors(Axis axis, float size) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  Vec2 P = i->parentItem() ? Vec2{static_cast<float>(i->parentItem()->width()), static_cast<float>(i->parentItem()->height())}
                           : Vec2{};
  EditRect(*this, [&](NodeState::Rect& r) {
    // The anchors already span part of the parent, and the size delta is what is added to that. In
    // a parent 400 wide, anchors at 0.25 and 0.75 span 200, so a size of 300 needs a delta of 100.
    // Where the anchors meet, or there is no parent, the delta is the size itself.
    if (axis == Axis::Horizontal) r.sizeDelta.x = size - (r.anchorMax.x - r.anchorMin.x) * P.x;
    else r.sizeDelta.y = size - (r.anchorMax.y - r.anchorMin.y) * P.y;
  });
}

void Node::SetSize(Vec2 size) const {
  SetSizeWithCurrentAnchors(Axis::Horizontal, size.x);
  SetSizeWithCurrentAnchors(Axis::Vertical, size.y);
}

Vec3 Node::LocalPosition() const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return {};
  NodeState* s = NodeState::Ensure(i);
  QQuickItem* p = i->parentItem();
  // The result is the way from the parent's pivot to the item's, with y turned up. A parent pivot
  // at (200, 100) and an item pivot at (250, 60), both in the parent's coordinates, give (50, 40).
  QPointF own = PivotPoint(i);
  QPointF inParent(i->x() + own.x(), i->y() + own.y());
  QPointF parentPivot = p ? PivotPoint(p) : QPointF();
  return {static_cast<float>(inParent.x() - parentPivot.x()), static_cast<float>(parentPivot.y() - inParent.y()), s->z};
}

void Node::SetLocalPosition(Vec3 v) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  QQuickItem* p = i->parentItem();
  QPointF own = PivotPoint(i);
  QPointF parentPivot = p ? PivotPoint(p) : QPointF();
  // LocalPosition solved for the top left corner. Going through PlaceTopLeft keeps an anchored
  // item's stored rectangle right.
  PlaceTopLeft(static_cast<float>(parentPivot.x() + v.x - own.x()), static_cast<float>(parentPivot.y() - v.y - own.y()));
  s->z = v.z;
}

Vec3 Node::WorldPosition() const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return {};
  QQuickItem* canvas = CanvasOf(i);
  QPointF c = i->mapToItem(canvas, PivotPoint(i));
  // World space has its origin at the canvas's centre and is 10 units high, whatever the canvas's
  // size. On a canvas of 1000 by 2000 a unit is 200, so a pivot at (700, 600) reads as (1, 2). A
  // canvas without height uses a unit of 1, which avoids dividing by zero.
  double unit = canvas->height() > 0 ? canvas->height() / 10 : 1;
  NodeState* s = NodeState::Ensure(i);
  return {static_cast<float>((c.x() - canvas->width() / 2) / unit), static_cast<float>((canvas->height() / 2 - c.y()) / unit),
          s->z};
}

void Node::SetWorldPosition(Vec3 v) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  QQuickItem* canvas = CanvasOf(i);
  double unit = canvas->height() > 0 ? canvas->height() / 10 : 1;
  // The reverse of WorldPosition: first a point on the canvas, then the same point in the parent's
  // coordinates, since an item's x and y count from its parent.
  QPointF c(canvas->width() / 2 + v.x * unit, canvas->height() / 2 - v.y * unit);
  QQuickItem* p = i->parentItem();
  QPointF inParent = p ? p->mapFromItem(canvas, c) : c;
  QPointF own = PivotPoint(i);
  PlaceTopLeft(static_cast<float>(inParent.x() - own.x()), static_cast<float>(inParent.y() - own.y()));
  NodeState::Ensure(i)->z = v.z;
}

void Node::PlaceTopLeft(float x, float y) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  NodeState* s = NodeState::Get(i);
  // In rect mode the position follows from the anchors, and one set directly would be lost at the
  // next ApplyRect. So the anchored position that leads to this corner is worked out and applied.
  if (s && s->rectMode) {
    NodeState::Rect& r = s->rect;
    QQuickItem* p = i->parentItem();
    Vec2 P = p ? Vec2{static_cast<float>(p->width()), static_cast<float>(p->height())} : Vec2{};
    float w = static_cast<float>(i->width()), h = static_cast<float>(i->height());
    // Measured from the parent's bottom. With a parent 800 high, y 100, height 200 and pivot 0.5,
    // the bottom edge is at 500 and the pivot at 600; anchors that meet at 0.5 lie at 400, so the
    // anchored y becomes 200.
    Vec2 pivotPos{x + r.pivot.x * w, P.y - (y + h) + r.pivot.y * h};
    // Between separate anchors the reference point lies at the pivot's fraction of the way from
    // the lower to the upper one.
    Vec2 anchorRef{P.x * (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x),
                   P.y * (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y)};
    r.anchoredPosition = pivotPos - anchorRef;
    s->ApplyRect();
    return;
  }
  i->setPosition(QPointF(x, y));
}

// As Qt holds it: from the parent's top left corner, with y down.
float Node::SceneX() const { QQuickItem* i = ItemOf(*this); return i ? static_cast<float>(i->x()) : 0; }
float Node::SceneY() const { QQuickItem* i = ItemOf(*this); return i ? static_cast<float>(i->y()) : 0; }

Vec3 Node::LocalScale() const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return {};
  NodeState* s = NodeState::Get(i);
  if (s && s->scaleSet) return s->scale;
  // Until SetLocalScale is called the item's own Qt scale answers, which is the same on both axes.
  float k = static_cast<float>(i->scale());
  return {k, k, 1};
}

void Node::SetLocalScale(Vec3 v) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  // On the first call the scale set in QML is reset, so that it does not act on top of the one
  // kept in the state.
  if (!s->scaleSet) i->setScale(1);
  s->scaleSet = true;
  s->scale = v;
  s->ApplyTransform();
}

void Node::SetScaleOrigin(Vec2 fraction) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  s->scaleOrigin = fraction;
  s->ApplyTransform();
}

Vec3 Node::LocalEulerAngles() const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return {};
  NodeState* s = NodeState::Get(i);
  // Qt turns clockwise for positive angles, this model the other way: an item without a state and
  // with rotation 30 reads as z -30.
  return s ? s->euler : Vec3{0, 0, static_cast<float>(-i->rotation())};
}

void Node::SetLocalEulerAngles(Vec3 v) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  // fmod keeps the sign, so 450 is stored as 90 and -450 as -90; an angle read back can differ
  // from the one set by whole turns.
  s->euler = {std::fmod(v.x, 360.f), std::fmod(v.y, 360.f), std::fmod(v.z, 360.f)};
  s->ApplyTransform();
}

// ---------------------------------------------------------------- objects

platform::GameObject* Node::Object() const {
  // Makes the object when there is none yet. To test for one, use ExistingObject, which makes
  // nothing.
  NodeState* s = St(*this);
  return s ? s->EnsureObject() : nullptr;
}

platform::GameObject* Node::ExistingObject() const {
  NodeState* s = NodeState::Get(ItemOf(*this));
  return s ? s->ObjectOrNull() : nullptr;
}

Node Node::Of(const platform::GameObject* object) {
  if (!object) return Node();
  auto& map = ObjectItems();
  auto it = map.find(object);
  // The QPointer turns null when its item is deleted, so an entry can outlast the item.
  if (it == map.end() || !it->second) return Node();
  NodeState* s = NodeState::Get(it->second);
  // The map's key is a bare address, which a later object may reuse, so the item's state must
  // still name this very object.
  if (!s || s->ObjectOrNull() != object) return Node();
  return MakeNode(it->second);
}

// ---------------------------------------------------------------- templates

namespace {
// The second half of making an instance: it takes what beginCreate returned, gives it a parent and
// completes it.
Node Place(QObject* obj, QQmlComponent* comp, QQuickItem* parent) {
  auto* item = qobject_cast<QQuickItem*>(obj);
  if (!item) {
    ReportError("UI: template root is not an item: " + S(comp->url().toString()));
    delete obj;
    return Node();
  }
  // Keeps the QML engine's garbage collector from deleting the item; from here its QObject parent
  // or Destroy ends it.
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  if (parent) {
    item->setParentItem(parent);
    item->setParent(parent);
  }
  // Called after the parent is set, so that bindings and Component.onCompleted handlers already
  // find it.
  comp->completeCreate();
  return MakeNode(item);
}

QQuickItem* DefaultParent() {
  return Window::Exists() ? ItemOf(Window::Main().Root()) : nullptr;
}
}  // namespace

bool Node::Preload(const std::string& templateFile) { return FileComponent(templateFile) != nullptr; }

Node Node::Instantiate(const std::string& templateFile, const Node& parent) {
  QQmlComponent* comp = FileComponent(templateFile);
  if (!comp) return Node();
  QQuickItem* p = ItemOf(parent);
  // An empty parent means the main window's root; without a window the instance is made with no
  // parent.
  if (!p) p = DefaultParent();
  QObject* obj = comp->beginCreate(Engine()->rootContext());
  if (!obj) {
    ReportError("UI: template " + templateFile + " makes no instance: " + S(comp->errorString()));
    return Node();
  }
  Node n = Place(obj, comp, p);
  if (!n) return n;
  // Clone works only with this name. It is stored before the hook runs, so the hook finds it too.
  NodeState::Ensure(ItemOf(n))->templateFile = templateFile;
  RunInstantiateHook(ItemOf(n));
  return n;
}

Node Node::Clone(const Node& parent) const {
  QQuickItem* i = ItemOf(*this);
  NodeState* s = NodeState::Get(i);
  if (!s || s->templateFile.empty()) {
    ReportError("UI: only template instances can be copied: " + Name());
    return Node();
  }
  // A fresh instance of the template: apart from the name, changes made to this node since it was
  // made are not carried over. An empty `parent` means the window's root, not this node's parent.
  Node copy = Instantiate(s->templateFile, parent);
  if (copy) copy.SetName(Name());
  return copy;
}

std::string Node::TemplateFile() const {
  NodeState* s = NodeState::Get(ItemOf(*this));
  return s ? s->templateFile : std::string();
}

Node Node::Create(const Node& parent, const std::string& name, NodeKind kind) {
  QQuickItem* p = ItemOf(parent);
  if (!p) p = DefaultParent();
  QQuickItem* item = nullptr;
  switch (kind) {
    case NodeKind::Image: item = new ZImage(); break;
    case NodeKind::Text: {
      // Made through QML because Qt Quick has no public C++ class for its Text element.
      QQmlComponent* c = InlineComponent("Text", "import QtQuick\nText {}");
      if (c) item = qobject_cast<QQuickItem*>(c->create());
      break;
    }
    default: item = new QQuickItem(); break;
  }
  if (!item) return Node();
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setObjectName(Q(name));
  if (p) {
    item->setParentItem(p);
    item->setParent(p);
  }
  return MakeNode(item);
}

void Node::Destroy() const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return;
  NodeState* s = NodeState::Ensure(i);
  // Marked first, so look-ups skip the node while the rest of the teardown runs.
  s->destroyed = true;
  if (auto* o = s->ObjectOrNull())
    if (o->engine()) o->engine()->Destroy(o);
  // Hidden and detached at once but deleted only from the event loop, since the call may come from
  // one of the item's own signal handlers.
  i->setVisible(false);
  i->setParentItem(nullptr);
  i->deleteLater();
}

// ---------------------------------------------------------------- properties

bool Node::HasProperty(const std::string& name) const {
  QQuickItem* i = ItemOf(*this);
  // QQmlProperty also understands grouped names such as "font.bold", which QObject::property does
  // not.
  return i && QQmlProperty(i, Q(name)).isValid();
}

std::optional<std::string> Node::TextProperty(const std::string& name) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return std::nullopt;
  QQmlProperty p(i, Q(name));
  if (!p.isValid()) return std::nullopt;
  // Only a missing property gives nullopt; a value that has no text form gives an empty string.
  return S(p.read().toString());
}

std::optional<double> Node::NumberProperty(const std::string& name) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return std::nullopt;
  QQmlProperty p(i, Q(name));
  if (!p.isValid()) return std::nullopt;
  bool ok = false;
  // Text that reads as a number counts: "12" gives 12, "abc" gives nullopt.
  double d = p.read().toDouble(&ok);
  return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<bool> Node::BoolProperty(const std::string& name) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return std::nullopt;
  QQmlProperty p(i, Q(name));
  if (!p.isValid()) return std::nullopt;
  // toBool cannot fail: for text, an empty string, "0" and "false" give false and anything else
  // true.
  return p.read().toBool();
}

std::string Node::JsonProperty(const std::string& name) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return {};
  QQmlProperty p(i, Q(name));
  if (!p.isValid()) return {};
  QVariant v = p.read();
  // A `var` property holding a script array or object arrives as a QJSValue, which must become
  // plain lists and maps before it can turn into JSON.
  if (v.canConvert<QJSValue>()) v = v.value<QJSValue>().toVariant();
  QJsonDocument doc = QJsonDocument::fromVariant(v);
  // Only lists and maps make a document: [1, 2] gives "[1,2]", while a plain 5 gives an empty
  // string.
  if (doc.isNull()) return {};
  return doc.toJson(QJsonDocument::Compact).toStdString();
}

bool Node::SetProperty(const std::string& name, const PropertyValue& value) const {
  QQuickItem* i = ItemOf(*this);
  if (!i) return false;
  QQmlProperty p(i, Q(name));
  if (!p.isValid()) return false;
  QVariant v = std::visit(
      [](const auto& x) -> QVariant {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>) return Q(x);
        else return QVariant(x);
      },
      value);
  // False as well when the property exists but does not take the value, for example because it is
  // read-only.
  return p.write(v);
}

float Node::Opacity() const {
  QQuickItem* i = ItemOf(*this);
  return i ? static_cast<float>(i->opacity()) : 0;
}

float Node::EffectiveOpacity() const {
  float o = 1;
  // Opacities multiply up the tree: 0.5 in a parent of 0.5 gives 0.25. Visibility is not looked
  // at, so a hidden item keeps its product.
  for (QQuickItem* p = ItemOf(*this); p; p = p->parentItem()) o *= static_cast<float>(p->opacity());
  return ItemOf(*this) ? o : 0;
}

}  // namespace platform::ui
