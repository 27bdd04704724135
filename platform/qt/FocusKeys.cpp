/*
 * Gives a window keyboard control: Tab and Shift+Tab walk its focusable items, a ring marks the
 * item reached that way, registered shortcuts run, and paging keys scroll. An event filter on the
 * window sees key presses first and either consumes them or lets them pass on. The tab order is
 * rebuilt from the live item tree at each Tab press, so nothing has to be registered when the
 * scene changes. InstallFocusKeys must run before SetKeyShortcut, which looks for the filter among
 * the window's children and does nothing if there is none.
 */
#include "platform/qt/FocusKeys.h"

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <map>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/qt/Covering.h"
#include "platform/qt/QtBridge.h"
#include "platform/ui/ListView.h"

namespace platform::ui::qt {

namespace {

// Input fields take part even when they don't set activeFocusOnTab.
bool Focusable(QQuickItem* item) { return item->activeFocusOnTab() || KindOf(item) == NodeKind::InputField; }

void Collect(QQuickItem* item, std::vector<QQuickItem*>& out) {
  // Returning here drops the whole subtree. An item's opacity() is its own value, so a child of a
  // fully faded parent could still report 1 if it were visited.
  if (!item->isVisible() || item->opacity() <= 0.001) return;
  if (Focusable(item) && Reachable(item)) out.push_back(item);
  for (QQuickItem* child : item->childItems()) Collect(child, out);
}

bool InWebPage(QQuickItem* item) {
  for (QQuickItem* p = item; p; p = p->parentItem())
    if (p->inherits("QQuickWebEngineView")) return true;
  return false;
}

// The ring is this far outside the control, in window pixels.
constexpr qreal kRingGap = 4;

class FocusKeys : public QObject {
 public:
  explicit FocusKeys(QQuickWindow& window) : QObject(&window), m_window(&window) {
    // Placing the ring again on each frame lets it follow a control that is moving, scrolling or
    // being covered without a focus change.
    QObject::connect(&window, &QQuickWindow::afterAnimating, this, [this] { PlaceRing(); });
    QObject::connect(&window, &QQuickWindow::activeFocusItemChanged, this, [this] { PlaceRing(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped so that keypad keys match the same shortcuts and the same "no
    // modifier" tests as the main keys.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // A web page moves through its own links and scrolls itself.
    if (InWebPage(m_window->activeFocusItem()) && key->key() != Qt::Key_Q) return QObject::eventFilter(watched, event);
    // Shift+Tab can arrive as Backtab or as Tab with Shift, so both forms step backwards.
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier)) {
      Move(false);
      return true;
    }
    if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
      Move(true);
      return true;
    }
    // Modifiers must match exactly. The lookup comes after Tab but before Ctrl+Q, so a registered
    // Ctrl+Q replaces quitting while plain Tab and Shift+Tab can't be taken over. Repeats are
    // swallowed too, so they don't reach the focused item.
    if (auto found = m_shortcuts.find({key->key(), static_cast<int>(mods)}); found != m_shortcuts.end()) {
      // Held down, the key repeats; it is one press. The action may replace the map's entry.
      if (!key->isAutoRepeat()) std::function<void()>(found->second)();
      return true;
    }
    if (key->key() == Qt::Key_Q && mods == Qt::ControlModifier) {
      if (!key->isAutoRepeat())
        if (platform::Engine* engine = platform::Engine::Current()) engine->Quit();
      return true;
    }
    if (mods == Qt::NoModifier && Scroll(key->key())) return true;
    return QObject::eventFilter(watched, event);
  }

 public:
  std::map<std::pair<int, int>, std::function<void()>> m_shortcuts;

 private:
  // Steps through the chain and wraps at both ends. If the focused item isn't in the chain, or
  // nothing has focus, forward starts at the first control and backward at the last.
  void Move(bool forward) {
    const std::vector<QQuickItem*> chain = FocusChain(*m_window);
    if (chain.empty()) return;
    QQuickItem* now = m_window->activeFocusItem();
    auto at = std::find(chain.begin(), chain.end(), now);
    QQuickItem* next = nullptr;
    if (at == chain.end()) next = forward ? chain.front() : chain.back();
    else if (forward) next = std::next(at) == chain.end() ? chain.front() : *std::next(at);
    else next = at == chain.begin() ? chain.back() : *std::prev(at);
    // Set before the focus moves, because the focus change signal calls PlaceRing, which reads it.
    // The direct call below also covers a chain of one, where the focus may not change at all.
    m_ringFor = next;
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    PlaceRing();
  }

  // Around the control Tab focused, while it keeps the focus and shows.
  void PlaceRing() {
    QQuickItem* target = m_ringFor;
    // Not over what covers it (a dialog opened above, a list scrolled it away).
    const bool show = target && target->hasActiveFocus() && target->isVisible() && Reachable(target);
    if (!show) {
      // The target is forgotten only when it is gone or has lost the focus. While it is merely
      // hidden or covered it is kept, so the ring comes back once the control shows again.
      if (!target || !target->hasActiveFocus()) m_ringFor = nullptr;
      if (m_ring) m_ring->setVisible(false);
      return;
    }
    if (!m_ring) {
      QQmlComponent* c = InlineComponent(
          "FocusRing", "import QtQuick\nRectangle { color: \"transparent\"; border.width: 3; border.color: \"#2F5BD3\"; radius: 10 }");
      m_ring = c ? qobject_cast<QQuickItem*>(c->create()) : nullptr;
      if (!m_ring) return;
      m_ring->setObjectName(QStringLiteral("__focusRing"));
      m_ring->setParentItem(m_window->contentItem());
      // setParentItem only places the ring in the scene; setParent makes the content item own and
      // delete it.
      m_ring->setParent(m_window->contentItem());
      m_ring->setZ(1e9 - 1);
      // A disabled item takes no mouse input, so clicks go through to the control beneath.
      m_ring->setEnabled(false);
    }
    const QRectF r = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()))
                         .adjusted(-kRingGap, -kRingGap, kRingGap, kRingGap);
    m_ring->setPosition(r.topLeft());
    m_ring->setSize(r.size());
    m_ring->setVisible(true);
  }

  // The scroll area the user is looking at: the largest one reachable.
  QQuickItem* ScrollTarget() const {
    QQuickItem* best = nullptr;
    qreal bestArea = 0;
    std::vector<QQuickItem*> stack{m_window->contentItem()};
    while (!stack.empty()) {
      QQuickItem* item = stack.back();
      stack.pop_back();
      if (!item->isVisible() || item->opacity() <= 0.001) continue;
      if (KindOf(item) == NodeKind::ScrollArea && Reachable(item)) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // The strict comparison leaves out areas of zero size and keeps the first one found on a
        // tie.
        if (r.width() * r.height() > bestArea) {
          best = item;
          bestArea = r.width() * r.height();
        }
      }
      for (QQuickItem* child : item->childItems()) stack.push_back(child);
    }
    return best;
  }

  // Returns true only if the key was used; otherwise the filter passes it on to the focused item.
  bool Scroll(int key) {
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown && key != Qt::Key_Home && key != Qt::Key_End) return false;
    // Home and End move the caret of an input being edited.
    QQuickItem* focus = m_window->activeFocusItem();
    if ((key == Qt::Key_Home || key == Qt::Key_End) && focus && KindOf(focus) == NodeKind::InputField) return false;
    QQuickItem* flick = ScrollTarget();
    if (!flick) return false;
    const double page = flick->height() * 0.9;
    // Never below zero, so content shorter than the view stays at the top and the clamp below gets
    // valid bounds. With a view of 500 and content of 1200, maxY is 700 and a page is 450:
    // PageDown from 400 aims at 850 and stops at 700.
    const double maxY = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
    const double y = flick->property("contentY").toDouble();
    // A recycling list knows its last item's height only once laid out: it goes to the end itself.
    if (key == Qt::Key_End)
      if (ListView list = ListView::Of(MakeNode(flick)); list && list.Initialised() && list.ItemCount() > 0) {
        const int last = list.ItemCount() - 1;
        // The offset is the view height less the item's height, for example 500 - 80 = 420, which
        // leaves just enough room for the last item at the bottom.
        list.MovePanelToItemIndex(last, static_cast<float>(flick->height()) - list.ItemHeight(last));
        return true;
      }
    double to = y;
    switch (key) {
      case Qt::Key_PageUp: to = y - page; break;
      case Qt::Key_PageDown: to = y + page; break;
      case Qt::Key_Home: to = 0; break;
      case Qt::Key_End: to = maxY; break;
    }
    flick->setProperty("contentY", std::clamp(to, 0.0, maxY));
    return true;
  }

  QQuickWindow* m_window;
  // Both are QPointers because the scene may delete these items at any time; they then read as
  // null, and a lost ring is created again when next needed.
  QPointer<QQuickItem> m_ringFor;
  QPointer<QQuickItem> m_ring;
};

}  // namespace

// The pointers returned are not owned and hold only while the items live, so use the result at
// once rather than storing it.
std::vector<QQuickItem*> FocusChain(QQuickWindow& window) {
  std::vector<QQuickItem*> items;
  Collect(window.contentItem(), items);
  struct Placed {
    QQuickItem* item;
    QRectF rect;
  };
  std::vector<Placed> placed;
  for (QQuickItem* i : items) placed.push_back({i, i->mapRectToScene(QRectF(0, 0, i->width(), i->height()))});
  // Reading order: rows from the top, each from the left; a control joins the row whose
  // first control's bottom lies below its centre.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
  std::vector<QQuickItem*> out;
  // Each pass takes one row off the list sorted by top edge. If the first control spans 0 to 40,
  // one spanning 10 to 50 has its centre at 30 and joins; one spanning 25 to 65 has its centre at
  // 45 and starts the next row. Stable sorting keeps tree order for equal edges.
  for (size_t start = 0; start < placed.size();) {
    size_t end = start + 1;
    while (end < placed.size() && placed[end].rect.center().y() < placed[start].rect.bottom()) ++end;
    std::stable_sort(placed.begin() + start, placed.begin() + end,
                     [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
    for (size_t k = start; k < end; ++k) out.push_back(placed[k].item);
    start = end;
  }
  return out;
}

// The filter is created as a child of the window, which deletes it.
void InstallFocusKeys(QQuickWindow& window) { window.installEventFilter(new FocusKeys(window)); }

// Setting the same key and modifiers again replaces the earlier action. The modifiers must not
// include the keypad flag, since the filter strips it before the lookup and such an entry would
// never match.
void SetKeyShortcut(QQuickWindow& window, int key, int modifiers, std::function<void()> action) {
  for (QObject* child : window.children())
    if (auto* keys = dynamic_cast<FocusKeys*>(child)) keys->m_shortcuts[{key, modifiers}] = std::move(action);
}

}  // namespace platform::ui::qt
