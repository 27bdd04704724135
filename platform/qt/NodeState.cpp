/*
 * Keeps, for a Qt Quick item, the state the UI layer needs beside Qt's own, and translates between
 * the two. Ensure makes one NodeState per item and registers it in a global map; the item owns it
 * as a child. The Connect methods wire the item's signals once each, behind a flag, and the slots
 * then compare with the last known value, apply the rules and call the listeners. Layout values
 * use a y-up, anchor-and-pivot model that is converted to Qt's y-down geometry on the way in and
 * out. Guard flags mark writes made from here, so the signals they raise are not taken for user
 * input.
 */
#include "platform/qt/NodeState.h"

#include <QHash>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QtQml/qqml.h>
#include <QVector3D>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/qt/PointerItems.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/UiHub.h"

namespace platform::ui::qt {
namespace {
// Never destroyed: items may outlive static destruction order.
QHash<QQuickItem*, NodeState*>& States() {
  static auto* states = new QHash<QQuickItem*, NodeState*>();
  return *states;
}
}  // namespace

// Maps an engine object back to its item. EnsureObject fills it and the destructor erases the
// entry; the QPointer value turns null if the item goes first.
std::unordered_map<const platform::GameObject*, QPointer<QQuickItem>>& ObjectItems() {
  static auto* map = new std::unordered_map<const platform::GameObject*, QPointer<QQuickItem>>();
  return *map;
}

// One counter serves the Listeners lists of every signature, so an id is not repeated between
// them. It starts at 1 and has no lock.
int NextListenerId() {
  static int next = 1;
  return next++;
}

NodeState::NodeState(QQuickItem* item) : QObject(item), item_(item) {
  States().insert(item, this);
  // A new parent means another size to follow and other numbers to lay out against, so both steps
  // run, the watching first.
  connect(item, &QQuickItem::parentChanged, this, [this] {
    WatchParent();
    if (rectMode) ApplyRect();
  });
}

// When the item deletes this as its child, its QQuickItem part is already gone, so item_ serves
// only as a map key here and must not be dereferenced. The reverse entry is erased before Destroy,
// so a lookup during the destruction no longer finds the item.
NodeState::~NodeState() {
  States().remove(item_);
  if (platform::GameObject* o = object.Get()) {
    ObjectItems().erase(o);
    if (o->engine()) o->engine()->Destroy(o);
  }
  UiHub::Forget(this);
}

NodeState* NodeState::Get(QQuickItem* item) { return item ? States().value(item, nullptr) : nullptr; }

NodeState* NodeState::Ensure(QQuickItem* item) {
  if (!item) return nullptr;
  if (NodeState* s = Get(item)) return s;
  // Not a leak: the constructor registers the new state and the item, as its QObject parent,
  // deletes it.
  return new NodeState(item);
}

// ---------------------------------------------------------------- rectangle

void NodeState::ReadDeclared() {
  // Read once and kept; a later change of these QML properties has no effect on the stored values.
  if (declaredRead) return;
  declaredRead = true;
  auto read = [this](const char* name, Vec2& out) {
    QVariant v = item_->property(name);
    // An item that lacks the property gives an invalid QVariant and keeps the default, which for
    // all three is {0, 1}, the top left corner with y up.
    if (v.isValid() && v.canConvert<QPointF>()) {
      QPointF p = v.toPointF();
      out = {static_cast<float>(p.x()), static_cast<float>(p.y())};
    }
  };
  read("anchorMin", declared.anchorMin);
  read("anchorMax", declared.anchorMax);
  read("pivot", declared.pivot);
}

static Vec2 ParentSize(QQuickItem* item) {
  QQuickItem* p = item->parentItem();
  return p ? Vec2{static_cast<float>(p->width()), static_cast<float>(p->height())} : Vec2{0, 0};
}

// Outside rect mode this derives the layout values from the live geometry; ApplyRect is the
// inverse. With a 200x100 parent, default anchors and pivot, and an item at (10, 20) sized 50x30:
// bottom is 100 - 50 = 50, the pivot sits at (10, 80), the anchor point at (0, 100), so
// anchoredPosition is (10, -20) and sizeDelta (50, 30).
NodeState::Rect NodeState::Current() {
  if (rectMode) return rect;
  ReadDeclared();
  Rect r = declared;
  Vec2 P = ParentSize(item_);
  float x = static_cast<float>(item_->x()), y = static_cast<float>(item_->y());
  float w = static_cast<float>(item_->width()), h = static_cast<float>(item_->height());
  float left = x, bottom = P.y - (y + h);
  Vec2 pivotPos{left + r.pivot.x * w, bottom + r.pivot.y * h};
  // The reference point lies inside the anchor span at the pivot's fraction: anchors 0 to 1 and
  // pivot 0.5 in a 200 wide parent give 100.
  Vec2 anchorRef{P.x * (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x),
                 P.y * (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y)};
  r.anchoredPosition = pivotPos - anchorRef;
  // The size is stored relative to the anchor span, so it can be negative: an item 180 wide
  // stretched over a 200 wide parent has -20.
  r.sizeDelta = {w - (r.anchorMax.x - r.anchorMin.x) * P.x, h - (r.anchorMax.y - r.anchorMin.y) * P.y};
  return r;
}

void NodeState::EnterRectMode() {
  if (rectMode) return;
  // Must come before the anchors are reset, which may move the item, and before rectMode is set,
  // since Current would then return the still unfilled rect.
  rect = Current();
  // Drop what QML lays out on this item, so the values below rule.
  for (const char* a : {"anchors.fill", "anchors.centerIn", "anchors.left", "anchors.right", "anchors.top",
                        "anchors.bottom", "anchors.horizontalCenter", "anchors.verticalCenter"}) {
    QQmlProperty p(item_, QString::fromLatin1(a));
    if (p.isValid()) p.reset();
  }
  // Writing a property's own value back through QQmlProperty removes a binding on it and leaves
  // the plain number, so QML no longer overrides what ApplyRect sets.
  for (const char* g : {"x", "y", "width", "height"}) {
    QQmlProperty p(item_, QString::fromLatin1(g));
    p.write(p.read());
  }
  // Set before the two calls below: WatchParent connects to the parent's size only in rect mode,
  // and ApplyRect does nothing outside it.
  rectMode = true;
  WatchParent();
  ApplyRect();
}

void NodeState::WatchParent() {
  QQuickItem* p = item_->parentItem();
  // Remembers the parent even outside rect mode, when nothing is connected; ApplyRect makes up for
  // that later.
  if (p == watchedParent_) return;
  disconnect(parentW_);
  disconnect(parentH_);
  watchedParent_ = p;
  if (p && rectMode) {
    parentW_ = connect(p, &QQuickItem::widthChanged, this, &NodeState::onParentSizeChanged);
    parentH_ = connect(p, &QQuickItem::heightChanged, this, &NodeState::onParentSizeChanged);
  }
}

void NodeState::onParentSizeChanged() {
  if (rectMode) ApplyRect();
}

// Turns the stored values into geometry. Anchors (0, 0) to (1, 1), pivot (0.5, 0.5), sizeDelta
// (-20, -10) and position 0 in a 200x100 parent give 180x90, left 10 and bottom 5, so Qt's y is
// 100 - 95 = 5.
void NodeState::ApplyRect() {
  if (!rectMode) return;
  // The second test catches a parent that was noted before rect mode began and so has no
  // connection. Clearing watchedParent_ gets WatchParent past its early return.
  if (watchedParent_ != item_->parentItem() || (!parentW_ && item_->parentItem())) {
    watchedParent_ = nullptr;
    WatchParent();
  }
  const Rect& r = rect;
  Vec2 P = ParentSize(item_);
  float w = (r.anchorMax.x - r.anchorMin.x) * P.x + r.sizeDelta.x;
  float h = (r.anchorMax.y - r.anchorMin.y) * P.y + r.sizeDelta.y;
  Vec2 anchorRef{P.x * (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x),
                 P.y * (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y)};
  Vec2 pivotPos = anchorRef + r.anchoredPosition;
  float left = pivotPos.x - r.pivot.x * w;
  float bottom = pivotPos.y - r.pivot.y * h;
  // Only the size given to Qt is clamped at 0; the position is worked out from the unclamped width
  // and height.
  item_->setSize(QSizeF(std::max(0.f, w), std::max(0.f, h)));
  item_->setPosition(QPointF(left, P.y - (bottom + h)));
}

void NodeState::onOwnSizeChanged() { ApplyTransform(); }

void NodeState::ApplyTransform() {
  // A rotation element that already exists counts as needed even at angle 0, or turning an item
  // back to 0 would leave the old angle in place.
  bool needRot = euler.x != 0 || euler.y != 0 || euler.z != 0 || rotT_[0] || rotT_[1] || rotT_[2];
  if (!scaleSet && !needRot) return;
  // The origins below are in pixels, so they must be worked out again whenever the item's size
  // changes.
  if (!sizeWatched_) {
    sizeWatched_ = true;
    connect(item_, &QQuickItem::widthChanged, this, &NodeState::onOwnSizeChanged);
    connect(item_, &QQuickItem::heightChanged, this, &NodeState::onOwnSizeChanged);
  }
  ReadDeclared();
  Vec2 pivot = rectMode ? rect.pivot : declared.pivot;
  // Qt measures the origin from the top, hence 1 - pivot.y: a pivot y of 0.25 on an item 40 high
  // gives 30.
  QVector3D origin(static_cast<float>(pivot.x * item_->width()), static_cast<float>((1 - pivot.y) * item_->height()), 0);
  QQmlListReference list(item_, "transform");
  if (scaleSet) {
    // Made once and then only updated. The order of the appends is the order in the item's
    // transform list: within one call the scale goes in before the rotations about x, y and z.
    if (!scaleT_) {
      if (auto* c = InlineComponent("Scale", "import QtQuick\nScale {}")) {
        scaleT_ = c->create();
        if (scaleT_) {
          scaleT_->setParent(this);
          list.append(scaleT_);
        }
      }
    }
    if (scaleT_) {
      // scaleOrigin moves only the point the scale grows from; the rotations below keep turning
      // about the pivot.
      const QVector3D scaleFrom =
          scaleOrigin ? QVector3D(static_cast<float>(scaleOrigin->x * item_->width()),
                                  static_cast<float>((1 - scaleOrigin->y) * item_->height()), 0)
                      : origin;
      scaleT_->setProperty("origin", QVariant::fromValue(scaleFrom));
      scaleT_->setProperty("xScale", scale.x);
      scaleT_->setProperty("yScale", scale.y);
    }
  }
  const float angles[3] = {euler.x, euler.y, euler.z};
  const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    if (angles[i] == 0 && !rotT_[i]) continue;
    if (!rotT_[i]) {
      if (auto* c = InlineComponent("Rotation", "import QtQuick\nRotation {}")) {
        rotT_[i] = c->create();
        if (rotT_[i]) {
          rotT_[i]->setParent(this);
          list.append(rotT_[i]);
        }
      }
    }
    if (rotT_[i]) {
      rotT_[i]->setProperty("origin", QVariant::fromValue(origin));
      rotT_[i]->setProperty("axis", QVariant::fromValue(axes[i]));
      // The layout counts angles counter-clockwise with y up; the scene clockwise with y down.
      rotT_[i]->setProperty("angle", i == 2 ? -angles[i] : angles[i]);
    }
  }
}

// ---------------------------------------------------------------- engine object

platform::GameObject* NodeState::EnsureObject() {
  // Made on first need, and again if the handle no longer resolves. Callers must accept null,
  // which comes back while no engine is current; a later call tries again.
  if (auto* o = object.Get()) return o;
  platform::Engine* e = platform::Engine::Current();
  if (!e) return nullptr;
  platform::GameObject* o = e->CreateGameObject(S(item_->objectName()));
  e->DontDestroyOnLoad(o);
  // visibleChanged reports only later changes, so the present state is copied by hand.
  o->SetActive(item_->isVisible());
  object = o->SelfHandle();
  ObjectItems()[o] = item_;
  static bool dummy = false;
  (void)dummy;
  // UniqueConnection because this point is reached again when an earlier object has gone, and the
  // slot must still run once per change.
  connect(item_, &QQuickItem::visibleChanged, this, &NodeState::onVisibleChanged, Qt::UniqueConnection);
  return o;
}

void NodeState::onVisibleChanged() {
  if (auto* o = object.Get()) o->SetActive(item_->isVisible());
}

// ---------------------------------------------------------------- text fitting

void NodeState::ConnectFit() {
  if (fitConnected) return;
  fitConnected = true;
  // Width is watched besides the implicit sizes because a wrapped text needs another height at
  // another width. Height is not a source here.
  connect(item_, &QQuickItem::implicitWidthChanged, this, &NodeState::onFitSourceChanged);
  connect(item_, &QQuickItem::implicitHeightChanged, this, &NodeState::onFitSourceChanged);
  connect(item_, &QQuickItem::widthChanged, this, &NodeState::onFitSourceChanged);
}

void NodeState::onFitSourceChanged() { ApplyFit(); }

void NodeState::ApplyFit() {
  // Setting the width below raises widthChanged, which leads straight back here; the fitting flag
  // stops that recursion.
  if (fitting || (fitH == FitMode::Unconstrained && fitV == FitMode::Unconstrained)) return;
  fitting = true;
  Node n = MakeNode(item_);
  TextElement t = TextElement::Of(n);
  if (fitH != FitMode::Unconstrained) {
    float w = fitH == FitMode::PreferredSize ? (t ? t.PreferredWidth() : static_cast<float>(item_->implicitWidth()))
                                             : (t ? t.MinWidth() : 0.f);
    // Differences up to 0.01 are left alone, so rounding does not cause endless small resizes. The
    // horizontal fit goes first because the height of wrapped text depends on the width.
    if (std::abs(w - item_->width()) > 0.01) n.SetSizeWithCurrentAnchors(Axis::Horizontal, w);
  }
  if (fitV != FitMode::Unconstrained) {
    float h = fitV == FitMode::PreferredSize ? (t ? t.PreferredHeight() : static_cast<float>(item_->implicitHeight()))
                                             : (t ? t.MinHeight() : 0.f);
    if (std::abs(h - item_->height()) > 0.01) n.SetSizeWithCurrentAnchors(Axis::Vertical, h);
  }
  fitting = false;
}

// ---------------------------------------------------------------- enabled and groups

namespace {
// Looks for an existing attached object among the item's direct children and makes none; the class
// is matched by name.
QObject* ReaderAttached(QQuickItem* item) {
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child;
  return nullptr;
}

// What a reader would report: the items told it something, and the texts and controls.
bool ReaderSees(QQuickItem* item) {
  if (ReaderAttached(item)) return true;
  switch (KindOf(item)) {
    case NodeKind::Text: case NodeKind::Button: case NodeKind::Toggle: case NodeKind::Slider: case NodeKind::InputField:
      return true;
    default:
      return false;
  }
}

// The item's Accessible attached object, made when it has none. The first one is made
// through its QML name; its type's maker then serves every other item directly, which
// costs a fraction of resolving the name again (a screen holds hundreds of texts).
QObject* MadeReaderAttached(QQuickItem* item, QQmlContext* context) {
  if (QObject* attached = ReaderAttached(item)) return attached;
  static QQmlAttachedPropertiesFunc make = nullptr;
  if (make) return qmlAttachedPropertiesObject(item, make, true);
  QQmlProperty ignored(item, QStringLiteral("Accessible.ignored"), context);
  // Writes the value back unchanged: the access is there to bring the attached object into being,
  // not to alter what readers see.
  ignored.write(ignored.read());
  QObject* attached = ReaderAttached(item);
  // Cached only when the object was found; otherwise the next item goes through the QML name
  // again.
  if (attached) make = qmlAttachedPropertiesFunction(item, attached->metaObject());
  return attached;
}

// Walks the whole subtree and leaves two marks on each item it changes. Hiding saves the item's
// own "ignored" value and showing restores it, so an item that was ignored beforehand stays
// ignored afterwards.
void HideFromReaders(QQuickItem* item, bool hide) {
  static const char* const kHidden = "_zarnReaderHidden";
  static const char* const kWasIgnored = "_zarnReaderWasIgnored";
  const bool hidden = item->property(kHidden).toBool();
  // Without this test a second hide would save the forced true as if it were the item's own value.
  if (hide != hidden) {
    QQmlContext* context = qmlContext(item);
    // Null when the item has no QML context or is nothing a reader would report; the item is then
    // left unmarked, but its children are still visited.
    QObject* attached = context && ReaderSees(item) ? MadeReaderAttached(item, context) : nullptr;
    if (attached && hide) {
      item->setProperty(kWasIgnored, attached->property("ignored").toBool());
      item->setProperty(kHidden, true);
      attached->setProperty("ignored", true);
    } else if (attached) {
      attached->setProperty("ignored", item->property(kWasIgnored).toBool());
      item->setProperty(kHidden, false);
    }
  }
  for (QQuickItem* child : item->childItems()) HideFromReaders(child, hide);
}
}  // namespace

void NodeState::ApplyReaderHidden() {
  // All of these must hold: a group that is merely transparent, or merely not interactable, stays
  // readable. The subtree is walked only when the result flips.
  const bool shut = hasGroup && alpha <= 0 && !groupInteractable && !blocksRaycasts;
  if (shut == readerHidden) return;
  readerHidden = shut;
  HideFromReaders(item_, shut);
}

void NodeState::ApplyEnabled() {
  // A group that blocks no raycasts disables the item, so input passes it by. One that blocks them
  // but is not interactable leaves the item enabled and shows an InputBlocker instead, which is
  // made once and then only shown or hidden.
  bool groupLets = !hasGroup || blocksRaycasts;
  item_->setEnabled(ownInteractable && groupLets);
  bool block = hasGroup && blocksRaycasts && !groupInteractable;
  if (block && !blocker) blocker = new InputBlocker(item_);
  if (blocker) blocker->setVisible(block);
}

// ---------------------------------------------------------------- buttons, toggles, sliders

void NodeState::ConnectClick() {
  if (clickConnected) return;
  clickConnected = true;
  // Connected by signal name, so nothing is checked at compile time: an item without clicked()
  // gives only a run-time warning, and clickConnected is set all the same.
  connect(item_, SIGNAL(clicked()), this, SLOT(onClicked()));
}

void NodeState::onClicked() {
  // A click listener may delete the item and this state with it, so the QPointer is checked before
  // any member is touched again.
  QPointer<NodeState> self = this;
  clicks.Call();
  if (self && !pointer[static_cast<int>(PointerKind::Click)].items.empty())
    pointer[static_cast<int>(PointerKind::Click)].Call(PointerEvent{PointerKind::Click, {}});
}

void NodeState::ConnectToggle() {
  if (toggleConnected) return;
  toggleConnected = true;
  // The starting value, so that the first signal is compared with what the item really showed.
  lastChecked = item_->property("checked").toBool();
  connect(item_, SIGNAL(checkedChanged()), this, SLOT(onCheckedChanged()));
}

void NodeState::onCheckedChanged() {
  bool on = item_->property("checked").toBool();
  // Drops repeats, including the nested signal raised when the group below turns a toggle back on.
  if (on == lastChecked) return;
  lastChecked = on;
  NodeState* gs = groupHolder ? Get(groupHolder) : nullptr;
  ToggleGroupState* g = gs ? gs->group.get() : nullptr;
  if (g) {
    if (on) {
      // Turning B on while A is on sets A off inside this loop. If A is connected too, its own
      // slot runs at once, finds B checked and allows the change, so A's listeners hear false
      // before B's hear true.
      for (auto& t : g->toggles)
        if (t && t != item_ && t->property("checked").toBool()) t->setProperty("checked", false);
    } else if (!g->allowSwitchOff) {
      bool any = false;
      for (auto& t : g->toggles)
        if (t && t->property("checked").toBool()) any = true;
      if (!any) {
        // The group keeps one on: turning it off again is refused.
        lastChecked = true;
        // lastChecked is already true here, so the signal from setProperty ends at the comparison
        // above and no listener hears of the refused change. The old guard value is put back, not
        // cleared, in case a caller had set it.
        bool guard = toggleGuard;
        toggleGuard = true;
        item_->setProperty("checked", true);
        toggleGuard = guard;
        return;
      }
    }
  }
  // The guard silences only the listeners; lastChecked and the group rules have been applied by
  // now.
  if (!toggleGuard) toggleListeners.Call(on);
}

void NodeState::ConnectSlider() {
  if (sliderConnected) return;
  sliderConnected = true;
  connect(item_, SIGNAL(valueChanged()), this, SLOT(onSliderValueChanged()));
}

void NodeState::onSliderValueChanged() {
  if (sliderGuard) return;
  sliderListeners.Call(static_cast<float>(item_->property("value").toDouble()));
}

// ---------------------------------------------------------------- input fields

static bool IsTextEdit(QQuickItem* item) { return item->inherits("QQuickTextEdit"); }

void NodeState::ConnectInput() {
  if (inputConnected) return;
  inputConnected = true;
  // The item's class decides the line type only if none was chosen before connecting.
  if (!lineTypeKnown) {
    lineTypeKnown = true;
    lineType = IsTextEdit(item_) ? InputLineType::MultiLineNewline : InputLineType::SingleLine;
  }
  lastInput = item_->property("text").toString();
  connect(item_, SIGNAL(textChanged()), this, SLOT(onInputTextChanged()));
  connect(item_, SIGNAL(editingFinished()), this, SLOT(onInputEditingFinished()));
  connect(item_, &QQuickItem::activeFocusChanged, this, &NodeState::onInputFocusChanged);
  // The event filter is what lets Return end or submit an edit; see eventFilter.
  EnsureFilter();
}

// Returns the text as the field may hold it: characters are dropped first, then the length is cut.
// As an IntegerNumber, "-1a2-3" becomes "-123", and with a charLimit of 3 "-12". A limit of 0 or
// less means none.
QString NodeState::FilterInput(const QString& text) const {
  QString r;
  r.reserve(text.size());
  for (QChar c : text) {
    if (lineType == InputLineType::SingleLine && (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator ||
                                                  c == QChar::LineSeparator))
      continue;
    if (contentType == InputContentType::IntegerNumber) {
      // isDigit also accepts digits of other scripts, so the range test keeps only 0 to 9. A minus
      // counts only while nothing has been kept before it.
      if (c.isDigit() && c.unicode() < 128) r += c;
      else if (c == u'-' && r.isEmpty()) r += c;
      continue;
    }
    r += c;
  }
  if (charLimit > 0 && r.size() > charLimit) {
    r.truncate(charLimit);
    // The limit counts UTF-16 units, so the cut can split a surrogate pair; the orphaned half is
    // dropped and the result is one unit shorter.
    if (!r.isEmpty() && r.back().isHighSurrogate()) r.chop(1);
  }
  return r;
}

// Sets the text from code. The guard keeps onInputTextChanged out, so lastInput and the
// placeholder are updated here, and listeners hear of it only if the filtered text changed and
// notify is set.
void NodeState::ApplyInputText(const QString& text, bool notify) {
  QString f = FilterInput(text);
  if (item_->property("text").toString() != f) {
    bool g = inputGuard;
    inputGuard = true;
    item_->setProperty("text", f);
    inputGuard = g;
  }
  bool changed = f != lastInput;
  lastInput = f;
  UpdatePlaceholder();
  if (changed && notify) inputChanged.Call(S(f));
}

void NodeState::onInputTextChanged() {
  if (inputGuard) return;
  QString t = item_->property("text").toString();
  QString f = FilterInput(t);
  if (f != t) {
    // Replacing the text can move the cursor, so it is put back, clamped to the shorter text: a
    // cursor at 4 goes to 3 in "123".
    int cursor = item_->property("cursorPosition").toInt();
    bool g = inputGuard;
    inputGuard = true;
    item_->setProperty("text", f);
    item_->setProperty("cursorPosition", std::min<int>(cursor, f.size()));
    inputGuard = g;
  }
  // Covers a field that already had focus when it was connected, for which no focus change was
  // ever reported.
  inputFocused = inputFocused || item_->hasActiveFocus();
  // When the filter removed just what was typed, the result equals lastInput and nobody is told.
  if (f == lastInput) return;
  lastInput = f;
  UpdatePlaceholder();
  inputChanged.Call(S(f));
}

void NodeState::onInputEditingFinished() {
  // inputFocused stands for one open edit. This slot, the loss of focus and the Return key each
  // clear it before calling inputEnd, so whichever comes first reports the end and the others stay
  // silent.
  if (!inputFocused) return;
  // Return in a single-line field ends the edit; losing focus later does not end it twice.
  inputFocused = false;
  inputEnd.Call(S(lastInput));
}

void NodeState::onInputFocusChanged() {
  if (item_->hasActiveFocus()) {
    inputFocused = true;
    return;
  }
  if (inputFocused) {
    inputFocused = false;
    inputEnd.Call(S(lastInput));
  }
}

void NodeState::UpdatePlaceholder() {
  if (item_->metaObject()->indexOfProperty("placeholderText") >= 0) return;  // the control shows its own
  // Only direct children named Placeholder are looked at.
  for (QQuickItem* c : item_->childItems())
    if (c->objectName() == QStringLiteral("Placeholder")) c->setVisible(lastInput.isEmpty());
}

// ---------------------------------------------------------------- scroll areas

void NodeState::ConnectScroll() {
  if (scrollConnected) return;
  scrollConnected = true;
  connect(item_, SIGNAL(contentYChanged()), this, SLOT(onScrollChanged()));
  connect(item_, SIGNAL(contentHeightChanged()), this, SLOT(onScrollChanged()));
  connect(item_, &QQuickItem::heightChanged, this, &NodeState::onScrollChanged);
}

void NodeState::ApplyScrollDirection() {
  // The values follow Flickable's direction flags: 1 horizontal, 2 vertical, 3 both. With neither,
  // the area is made non-interactive and its direction is left as it was.
  int dir = vertical && horizontal ? 3 : vertical ? 2 : horizontal ? 1 : 0;
  item_->setProperty("interactive", dir != 0);
  if (dir != 0) item_->setProperty("flickableDirection", dir);
}

void NodeState::onScrollChanged() {
  // Comes before the early return because a list must learn of the movement even when nobody
  // listens to the scroll.
  UiHub::MarkListDirty(list);
  if (scrollListeners.items.empty()) return;
  double max = item_->property("contentHeight").toDouble() - item_->height();
  double y = item_->property("contentY").toDouble();
  // 1 is the top and 0 the bottom: content 500 high in a 100 high area, scrolled by 100, gives 1 -
  // 100/400 = 0.75. Content that fits gives 1. The value is not clamped, so an overshoot to -40
  // reports 1.1.
  float v = max > 0 ? static_cast<float>(1 - y / max) : 1.f;
  scrollListeners.Call(Vec2{0, v});
}

// ---------------------------------------------------------------- pointer events

void NodeState::EnsureFilter() {
  if (filterInstalled_) return;
  filterInstalled_ = true;
  item_->installEventFilter(this);
}

void NodeState::ConnectPointer() {
  if (pointerConnected) return;
  pointerConnected = true;
  // An item that takes mouse buttons itself is observed through the event filter; any other gets a
  // PointerArea. The filter tests for pointerArea, so the two routes do not both deliver an event.
  // Hover must be switched on or Enter and Exit would not arrive.
  if (IsButtonLike(item_) || item_->acceptedMouseButtons() != Qt::NoButton) {
    item_->setAcceptHoverEvents(true);
    EnsureFilter();
    if (IsButtonLike(item_)) ConnectClick();
  } else {
    pointerArea = new PointerArea(item_, this);
  }
}

// Pointer events are only observed: false is returned and the item still handles them. True, which
// swallows the event, is returned only for a Return key used up here.
bool NodeState::eventFilter(QObject* watched, QEvent* event) {
  if (watched != item_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (pointerConnected && !pointerArea) DeliverPointer(PointerKind::Down, static_cast<QMouseEvent*>(event)->position());
      break;
    case QEvent::MouseButtonRelease:
      if (pointerConnected && !pointerArea) DeliverPointer(PointerKind::Up, static_cast<QMouseEvent*>(event)->position());
      break;
    case QEvent::HoverEnter:
      if (pointerConnected && !pointerArea) DeliverPointer(PointerKind::Enter, static_cast<QHoverEvent*>(event)->position());
      break;
    case QEvent::HoverLeave:
      if (pointerConnected && !pointerArea) DeliverPointer(PointerKind::Exit, static_cast<QHoverEvent*>(event)->position());
      break;
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      if (inputConnected && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
          lineType == InputLineType::SingleLine && IsTextEdit(item_)) {
        // Return ends a single-line edit instead of breaking the line.
        item_->setFocus(false);
        if (inputFocused) {
          inputFocused = false;
          inputEnd.Call(S(lastInput));
        }
        return true;
      }
      // With no inputSubmit set, Return goes on to the field and breaks the line as usual.
      if (inputConnected && inputSubmit && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
          lineType == InputLineType::MultiLineNewline && !(k->modifiers() & Qt::ShiftModifier)) {
        // Return submits; Shift+Return reaches the field and breaks the line.
        auto submit = inputSubmit;  // the action may replace itself
        submit();
        return true;
      }
      break;
    }
    default: break;
  }
  return false;
}

// The press state is updated before the listener check, since long presses need it even when no
// pointer listener exists. Exit ends a press just as Up does.
void NodeState::DeliverPointer(PointerKind kind, QPointF localPos) {
  if (kind == PointerKind::Down) {
    pressed = true;
    platform::Engine* e = platform::Engine::Current();
    pressTime = e ? e->Time() : 0;
    // Each new press arms all the long presses again.
    for (auto& lp : longPresses) lp.fired = false;
    if (!longPresses.empty()) UiHub::WatchPress(this);
  } else if (kind == PointerKind::Up || kind == PointerKind::Exit) {
    pressed = false;
  }
  auto& ls = pointer[static_cast<int>(kind)];
  if (ls.items.empty()) return;
  // Listeners get y measured upwards from the bottom edge: 10 from the top of an item 40 high is
  // reported as 30.
  PointerEvent ev{kind, {static_cast<float>(localPos.x()), static_cast<float>(item_->height() - localPos.y())}};
  ls.Call(ev);
}

}  // namespace platform::ui::qt
