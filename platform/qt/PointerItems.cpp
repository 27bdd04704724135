/*
 * Turns Qt mouse and hover events into pointer events for a node's state, using invisible child
 * items that follow their parent's size. A press sets a flag, and the release or a lost grab
 * clears it, so one press yields one Up; a Click follows that Up only when the release lies inside
 * the area.
 */
#include "platform/qt/PointerItems.h"

#include <QMouseEvent>

#include "platform/qt/NodeState.h"

namespace platform::ui::qt {

PointerArea::PointerArea(QQuickItem* parent, NodeState* owner) : QQuickItem(parent), owner_(owner) {
  setObjectName(QStringLiteral("__pointer"));
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
  setZ(-100000);
  connect(parent, &QQuickItem::widthChanged, this, &PointerArea::fit);
  connect(parent, &QQuickItem::heightChanged, this, &PointerArea::fit);
  fit();
}

void PointerArea::fit() {
  if (QQuickItem* p = parentItem()) {
    setPosition({0, 0});
    setSize(p->size());
  }
}

void PointerArea::mousePressEvent(QMouseEvent* e) {
  e->accept();
  down_ = true;
  if (owner_) owner_->DeliverPointer(PointerKind::Down, e->position());
}

void PointerArea::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!down_) return;
  down_ = false;
  QPointF pos = e->position();
  // A handler of the Up may delete the node and this area with it, so the check before the Click
  // reads a guarded local copy, not the member.
  QPointer<NodeState> owner = owner_;
  if (owner) owner->DeliverPointer(PointerKind::Up, pos);
  if (owner && contains(pos)) owner->DeliverPointer(PointerKind::Click, pos);
}

// Qt also calls this after an ordinary release; the flag is already clear then, so no second Up
// goes out. A grab lost mid-press sends Up at (0, 0) and no Click.
void PointerArea::mouseUngrabEvent() {
  if (down_ && owner_) owner_->DeliverPointer(PointerKind::Up, {});
  down_ = false;
}

void PointerArea::hoverEnterEvent(QHoverEvent* e) {
  if (owner_) owner_->DeliverPointer(PointerKind::Enter, e->position());
}

void PointerArea::hoverLeaveEvent(QHoverEvent* e) {
  if (owner_) owner_->DeliverPointer(PointerKind::Exit, e->position());
}

InputBlocker::InputBlocker(QQuickItem* parent) : QQuickItem(parent) {
  setObjectName(QStringLiteral("__blocker"));
  setAcceptedMouseButtons(Qt::AllButtons);
  setAcceptTouchEvents(true);
  setZ(1000000);
  connect(parent, &QQuickItem::widthChanged, this, &InputBlocker::fit);
  connect(parent, &QQuickItem::heightChanged, this, &InputBlocker::fit);
  fit();
}

void InputBlocker::fit() {
  if (QQuickItem* p = parentItem()) {
    setPosition({0, 0});
    setSize(p->size());
  }
}

}  // namespace platform::ui::qt
