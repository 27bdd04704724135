#pragma once
// Internal to platform/qt: what the scene draws where, in its paint order.
#include <QPointF>
#include <QQuickItem>
#include <string>

namespace platform::ui::qt {

// The item drawn last at `scenePoint` below `item`: children by z (the stable order of the
// list), those with a negative z before the item's own content. Null where nothing draws.
QQuickItem* DrawnLastAt(QQuickItem* item, QPointF scenePoint);

// The item's name with the names of its named ancestors ("bg/Mid/UserSubsBtn").
std::string Describe(QQuickItem* item);

// Whether the user can reach the item: it and its ancestors show (visible, not transparent),
// its centre lies in the window, and what is drawn last there is the item, a part of it or
// one of its ancestors (a clear button over its own card) rather than something above it.
bool Reachable(QQuickItem* item);

}  // namespace platform::ui::qt
