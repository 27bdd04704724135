#include "platform/qt/TextSelection.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QStyleHints>

#include "platform/qt/NodeState.h"
#include "platform/qt/Theme.h"
#include "platform/qt/QtBridge.h"
#include "platform/ui/Clipboard.h"

namespace platform::ui::qt {
namespace {

// One selection at a time in the window, as on a page: selecting in one text lets go of
// the other's.
QPointer<TextSelection>& Current() {
  static QPointer<TextSelection> current;
  return current;
}
}  // namespace

TextSelection::TextSelection(QQuickItem* host, MarkdownBlocks* blocks) : QQuickItem(host), m_blocks(blocks) {
  setObjectName(QStringLiteral("__selection"));
  setParent(blocks);
  setAcceptedMouseButtons(Qt::LeftButton);
  setZ(-1);
  setCursor(Qt::IBeamCursor);
  connect(host, &QQuickItem::widthChanged, this, &TextSelection::Fit);
  connect(host, &QQuickItem::heightChanged, this, &TextSelection::Fit);
  Fit();
}

TextSelection::~TextSelection() = default;

void TextSelection::Fit() {
  if (QQuickItem* p = parentItem()) {
    setPosition({0, 0});
    setSize(p->size());
  }
}

void TextSelection::SelectAll() {
  m_blocks->Select({}, m_blocks->End());
  ToPrimarySelection();
}

void TextSelection::SelectionChanged() {
  m_rects = m_blocks->SelectionRects();
  if (!m_rects.empty() && Current() != this) {
    QPointer<TextSelection> before = Current();
    Current() = this;
    if (before) before->m_blocks->ClearSelection();
  }
  // A text never selected draws nothing of its own; once it has been, its paint node goes
  // with the selection (updatePaintNode), which the item must keep its contents for.
  if (!m_rects.empty()) setFlag(ItemHasContents, true);
  update();
}

QSGNode* TextSelection::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  delete old;
  if (m_rects.empty() || !window()) return nullptr;
  auto* root = new QSGNode;
  for (const QRectF& r : m_rects) {
    QSGRectangleNode* mark = window()->createRectangleNode();
    mark->setRect(r);
    mark->setColor(Theme::Inst().Colour("selection"));
    root->appendChildNode(mark);
  }
  return root;
}

void TextSelection::PassOn(PointerKind kind, QPointF localPos) {
  for (QQuickItem* p = parentItem(); p; p = p->parentItem()) {
    NodeState* s = NodeState::Get(p);
    if (!s || !s->pointerConnected) continue;
    const QPointF there = mapToItem(p, localPos);
    if (kind != PointerKind::Click || p->contains(there)) s->DeliverPointer(kind, there);
    return;
  }
}

void TextSelection::TakeFocus(bool always) {
  // A tap leaves the keyboard with the field being typed in; a selection takes it.
  QQuickItem* focused = window() ? window()->activeFocusItem() : nullptr;
  const bool typing = focused && (focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit"));
  if (always || !typing) forceActiveFocus(Qt::MouseFocusReason);
}

void TextSelection::ToPrimarySelection() {
  if (m_blocks->HasSelection()) Clipboard::WriteSelection(S(m_blocks->SelectedText()));
}

void TextSelection::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  e->accept();
  m_down = true;
  m_dragging = false;
  m_pressAt = e->position();
  // The mouse drags over words to select them; a finger on them still scrolls the list.
  setKeepMouseGrab(e->device() && e->device()->type() == QInputDevice::DeviceType::Mouse);
  QPointer<TextSelection> self = this;
  TakeFocus(false);
  if (self) PassOn(PointerKind::Down, m_pressAt);
}

void TextSelection::mouseMoveEvent(QMouseEvent* e) {
  if (!m_down) return;
  e->accept();
  if (!m_dragging) {
    if ((e->position() - m_pressAt).manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) return;
    m_dragging = true;
    m_anchor = m_blocks->CaretAt(m_pressAt);
    QPointer<TextSelection> self = this;
    // Neither a tap nor a long press any more.
    PassOn(PointerKind::Up, e->position());
    if (!self) return;
    TakeFocus(true);
  }
  m_blocks->Select(m_anchor, m_blocks->CaretAt(e->position()));
}

void TextSelection::mouseReleaseEvent(QMouseEvent* e) {
  if (!m_down) return;
  e->accept();
  m_down = false;
  setKeepMouseGrab(false);
  if (m_dragging) {
    m_dragging = false;
    m_blocks->Select(m_anchor, m_blocks->CaretAt(e->position()));
    ToPrimarySelection();
    return;
  }
  // A tap lets go of the selection and reaches the listeners as it always did.
  m_blocks->ClearSelection();
  QPointer<TextSelection> self = this;
  const QPointF at = e->position();
  PassOn(PointerKind::Up, at);
  if (self && contains(at)) PassOn(PointerKind::Click, at);
}

void TextSelection::mouseUngrabEvent() {
  if (m_down && !m_dragging) PassOn(PointerKind::Up, {});
  m_down = false;
  m_dragging = false;
  setKeepMouseGrab(false);
}

void TextSelection::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::Copy) && m_blocks->HasSelection()) {
    Clipboard::Write(S(m_blocks->SelectedText()));
    e->accept();
  } else if (e->matches(QKeySequence::SelectAll)) {
    SelectAll();
    e->accept();
  } else {
    e->ignore();
  }
}

}  // namespace platform::ui::qt
