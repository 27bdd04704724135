#pragma once
// Internal to platform/qt: invisible items that take pointer input for a node.
#include <QPointer>
#include <QQuickItem>

namespace platform::ui::qt {

class NodeState;

// Fills its parent and sits below the parent's other children: takes the pointer where no
// child takes it, and reports to the parent's state.
class PointerArea : public QQuickItem {
  Q_OBJECT
 public:
  PointerArea(QQuickItem* parent, NodeState* owner);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseUngrabEvent() override;
  void hoverEnterEvent(QHoverEvent* e) override;
  void hoverLeaveEvent(QHoverEvent* e) override;

 private slots:
  void fit();

 private:
  QPointer<NodeState> owner_;
  bool down_ = false;
};

// Fills its parent above every sibling and swallows pointer input (a canvas group that
// blocks but is not interactable).
class InputBlocker : public QQuickItem {
  Q_OBJECT
 public:
  explicit InputBlocker(QQuickItem* parent);

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void touchEvent(QTouchEvent* e) override { e->accept(); }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }

 private slots:
  void fit();
};

}  // namespace platform::ui::qt
