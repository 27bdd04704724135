#pragma once
// Internal to platform/qt: the words of a Markdown text selected with the mouse, as in
// any desktop program. A press and drag selects (painted under the words), Ctrl+C copies
// the selection as plain text, Ctrl+A selects the whole text once it has the keyboard; the
// selection also goes to the X11 selection. A press that does not move stays a tap (or a
// long press) of the listeners above the text: it is passed on to them.
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <vector>

#include "platform/qt/Markdown.h"
#include "platform/ui/PointerEvents.h"

namespace platform::ui::qt {

class NodeState;

// Fills its text element below the blocks (a link in a block still takes its own press).
class TextSelection : public QQuickItem {
 public:
  TextSelection(QQuickItem* host, MarkdownBlocks* blocks);
  ~TextSelection() override;

  void SelectAll();
  // The blocks' selection changed: paint it anew.
  void SelectionChanged();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseUngrabEvent() override;
  void keyPressEvent(QKeyEvent* e) override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  void Fit();
  // A press, a release or a tap for the nearest node above with pointer listeners.
  void PassOn(PointerKind kind, QPointF localPos);
  void TakeFocus(bool always);
  void ToPrimarySelection();

  MarkdownBlocks* m_blocks;
  std::vector<QRectF> m_rects;
  QPointF m_pressAt;
  MarkdownBlocks::Caret m_anchor;
  bool m_down = false;
  bool m_dragging = false;
};

}  // namespace platform::ui::qt
