/*
 * Works out which item ends up on top at a point of the scene, by walking the item tree in the
 * reverse of its paint order. Reachable builds on that to tell whether something else covers an
 * item's centre.
 */
#include "platform/qt/Covering.h"

#include <QColor>
#include <QQuickWindow>
#include <algorithm>

#include "platform/qt/QtBridge.h"
#include "platform/qt/ZImage.h"

namespace platform::ui::qt {

namespace {
// Whether the item itself puts pixels on screen (a clear image, a clear rectangle, which
// draws its border at most, or an empty text does not).
bool DrawsItself(QQuickItem* item) {
  if (!(item->flags() & QQuickItem::ItemHasContents)) return false;
  if (KindOf(item) == NodeKind::Text && item->property("text").toString().isEmpty()) return false;
  const QVariant colour = item->property("color");
  // Only these kinds are judged by their colour; on other items a clear "color" need not mean that
  // nothing is drawn.
  const bool clearable = qobject_cast<ZImage*>(item) || item->inherits("QQuickRectangle");
  if (clearable && colour.canConvert<QColor>() && colour.value<QColor>().alpha() == 0) return false;
  return true;
}

// An item counts as within itself.
bool Within(QQuickItem* item, QQuickItem* ancestor) {
  for (QQuickItem* p = item; p; p = p->parentItem())
    if (p == ancestor) return true;
  return false;
}
}  // namespace

QQuickItem* DrawnLastAt(QQuickItem* item, QPointF scenePoint) {
  if (!item->isVisible() || item->opacity() <= 0) return nullptr;
  const QPointF local = item->mapFromScene(scenePoint);
  const bool inside = local.x() >= 0 && local.y() >= 0 && local.x() < item->width() && local.y() < item->height();
  // A clipping item hides its children outside its bounds; without clipping they can still draw
  // there, so the search goes on.
  if (item->clip() && !inside) return nullptr;
  QList<QQuickItem*> kids = item->childItems();
  // The sort must be stable: siblings of equal z paint in list order, and the reverse walk relies
  // on it.
  std::stable_sort(kids.begin(), kids.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if ((*it)->z() >= 0)
      if (QQuickItem* hit = DrawnLastAt(*it, scenePoint)) return hit;
  if (inside && DrawsItself(item)) return item;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if ((*it)->z() < 0)
      if (QQuickItem* hit = DrawnLastAt(*it, scenePoint)) return hit;
  return nullptr;
}

std::string Describe(QQuickItem* item) {
  std::string name = item->objectName().isEmpty() ? item->metaObject()->className() : S(item->objectName());
  // Stops short of the topmost item, whose name is left out.
  for (QQuickItem* p = item->parentItem(); p && p->parentItem(); p = p->parentItem())
    if (!p->objectName().isEmpty()) name = S(p->objectName()) + "/" + name;
  return name;
}

bool Reachable(QQuickItem* item) {
  QQuickWindow* window = item ? item->window() : nullptr;
  if (!window || !item->isVisible() || !item->isEnabled()) return false;
  for (QQuickItem* p = item; p; p = p->parentItem())
    if (p->opacity() <= 0.001) return false;
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  if (centre.x() < 0 || centre.y() < 0 || centre.x() >= window->width() || centre.y() >= window->height()) return false;
  QQuickItem* last = DrawnLastAt(window->contentItem(), centre);
  // A centre where nothing is drawn counts as reachable.
  return !last || Within(last, item) || Within(item, last);
}

}  // namespace platform::ui::qt
