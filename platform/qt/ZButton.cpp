#include "platform/qt/ZButton.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlProperty>

namespace platform::ui::qt {

namespace {
// Whether an item was given a width or height of its own, rather than following its
// implicit size (QQuickItem asks only subclasses).
struct SizeOf : QQuickItem {
  static bool OwnWidth(const QQuickItem* i) { return (i->*(&SizeOf::widthValid))(); }
  static bool OwnHeight(const QQuickItem* i) { return (i->*(&SizeOf::heightValid))(); }
};
}  // namespace

ZButton::ZButton(QQuickItem* parent) : ZButton(false, parent) {}

ZButton::ZButton(bool checkBox, QQuickItem* parent) : QQuickItem(parent), checkable_(checkBox) {
  if (checkBox) padding_ = 6;
  setAcceptedMouseButtons(Qt::LeftButton);
  setActiveFocusOnTab(true);
}

void ZButton::componentComplete() {
  QQuickItem::componentComplete();
  Place();
  ConnectAccessible();
}

// Tells a screen reader what this is, and lets its press (or toggle) act as a tap.
void ZButton::ConnectAccessible() {
  QQmlContext* context = qmlContext(this);
  if (!context) return;
  QQmlProperty role(this, QStringLiteral("Accessible.role"), context);
  if (!role.isValid()) return;
  role.write(static_cast<int>(checkable_ ? QAccessible::CheckBox : QAccessible::Button));
  for (QObject* child : children()) {
    if (!child->inherits("QQuickAccessibleAttached")) continue;
    connect(child, SIGNAL(pressAction()), this, SLOT(click()));
    if (checkable_) connect(child, SIGNAL(toggleAction()), this, SLOT(click()));
    break;
  }
}

// Puts `item` in `slot`, in place of the part there before: a child of the button at
// depth `z` whose implicit size the button follows. False when it was there already.
bool ZButton::Adopt(QPointer<QQuickItem>& slot, QQuickItem* item, qreal z) {
  if (slot == item) return false;
  if (slot) {
    disconnect(slot, nullptr, this, nullptr);
    slot->setParentItem(nullptr);
  }
  slot = item;
  if (item) {
    item->setParentItem(this);
    item->setZ(z);
    connect(item, &QQuickItem::implicitWidthChanged, this, &ZButton::UpdateImplicitSize);
    connect(item, &QQuickItem::implicitHeightChanged, this, &ZButton::UpdateImplicitSize);
  }
  UpdateImplicitSize();
  return true;
}

// Without a size of its own the button is as big as its background, or its content and
// padding, whichever is larger.
void ZButton::UpdateImplicitSize() {
  qreal w = 0, h = 0;
  if (background_) {
    w = background_->implicitWidth();
    h = background_->implicitHeight();
  }
  if (content_) {
    w = qMax(w, content_->implicitWidth() + 2 * padding_);
    h = qMax(h, content_->implicitHeight() + 2 * padding_);
  }
  if (indicator_) h = qMax(h, indicator_->implicitHeight() + 2 * padding_);
  setImplicitSize(w, h);
}

void ZButton::setBackground(QQuickItem* item) {
  // Whether it came with a size of its own, before the button sizes it.
  const bool ownWidth = item && SizeOf::OwnWidth(item), ownHeight = item && SizeOf::OwnHeight(item);
  if (!Adopt(background_, item, -1)) return;
  backgroundOwnWidth_ = ownWidth;
  backgroundOwnHeight_ = ownHeight;
  Place();
  emit backgroundChanged();
}

void ZButton::setContentItem(QQuickItem* item) {
  if (!Adopt(content_, item, 0)) return;
  Place();
  emit contentItemChanged();
}

void ZButton::setIndicator(QQuickItem* item) {
  if (Adopt(indicator_, item, 1)) emit indicatorChanged();
}

void ZButton::setText(const QString& text) {
  if (text_ == text) return;
  text_ = text;
  emit textChanged();
}

void ZButton::setPadding(qreal padding) {
  if (padding_ == padding) return;
  padding_ = padding;
  UpdateImplicitSize();
  Place();
  emit paddingChanged();
  emit availableSizeChanged();
}

void ZButton::setCheckable(bool on) {
  if (checkable_ == on) return;
  checkable_ = on;
  emit checkableChanged();
}

void ZButton::setChecked(bool on) {
  if (checked_ == on) return;
  checked_ = on;
  emit checkedChanged();
}

// The background fills the button unless it came with a size of its own; the content always
// fills the padded inside.
void ZButton::Place() {
  if (background_) {
    background_->setPosition({0, 0});
    if (!backgroundOwnWidth_) background_->setWidth(width());
    if (!backgroundOwnHeight_) background_->setHeight(height());
  }
  if (content_) {
    content_->setPosition({padding_, padding_});
    content_->setSize({availableWidth(), availableHeight()});
  }
}

void ZButton::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (now.size() != before.size()) {
    Place();
    emit availableSizeChanged();
  }
}

void ZButton::SetPressed(bool on) {
  if (pressed_ == on) return;
  pressed_ = on;
  emit pressedChanged();
}

void ZButton::click() {
  if (!isEnabled()) return;
  if (checkable_) {
    setChecked(!checked_);
    emit toggled();
  }
  emit clicked();
}

void ZButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  forceActiveFocus(Qt::MouseFocusReason);
  SetPressed(true);
  e->accept();
}

void ZButton::mouseMoveEvent(QMouseEvent* e) {
  SetPressed(contains(e->position()));
  e->accept();
}

void ZButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  const bool inside = pressed_ && contains(e->position());
  SetPressed(false);
  e->accept();
  emit released();
  if (inside) click();
}

void ZButton::mouseUngrabEvent() {
  if (!pressed_) return;
  SetPressed(false);
  emit canceled();
}

namespace {
// The keys that press a focused button, as a desktop dialog's default button.
bool PressesButton(int key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }
}  // namespace

void ZButton::keyPressEvent(QKeyEvent* e) {
  if (!PressesButton(e->key()) || e->isAutoRepeat()) {
    e->ignore();
    return;
  }
  keyDown_ = true;
  SetPressed(true);
  e->accept();
}

void ZButton::keyReleaseEvent(QKeyEvent* e) {
  if (!PressesButton(e->key()) || e->isAutoRepeat() || !keyDown_) {
    e->ignore();
    return;
  }
  keyDown_ = false;
  SetPressed(false);
  e->accept();
  click();
}

void ZButton::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if ((change == ItemVisibleHasChanged && !data.boolValue) || (change == ItemEnabledHasChanged && !data.boolValue)) {
    keyDown_ = false;
    SetPressed(false);
  }
}

}  // namespace platform::ui::qt
