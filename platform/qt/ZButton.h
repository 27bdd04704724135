#pragma once
// Internal to platform/qt: the button and check box of the templates (QML types Button and
// CheckBox in the module "Zarn"). A plain item that takes the pointer and, focused, the
// space, Return and Enter keys:
// `background` fills it, `contentItem` fills it inside `padding`, `indicator` (check box)
// stays where the template puts it. A click is a press and a release inside; a check box, or
// a button made `checkable`, flips `checked` before `clicked`. A press takes the keyboard
// focus, as a desktop button does, so an input being edited ends its edit.
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace platform::ui::qt {

class ZButton : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(QQuickItem* background READ background WRITE setBackground NOTIFY backgroundChanged)
  Q_PROPERTY(QQuickItem* contentItem READ contentItem WRITE setContentItem NOTIFY contentItemChanged)
  Q_PROPERTY(QQuickItem* indicator READ indicator WRITE setIndicator NOTIFY indicatorChanged)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(qreal padding READ padding WRITE setPadding NOTIFY paddingChanged)
  Q_PROPERTY(qreal availableWidth READ availableWidth NOTIFY availableSizeChanged)
  Q_PROPERTY(qreal availableHeight READ availableHeight NOTIFY availableSizeChanged)
  Q_PROPERTY(bool checkable READ checkable WRITE setCheckable NOTIFY checkableChanged)
  Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
  Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
  Q_PROPERTY(bool down READ pressed NOTIFY pressedChanged)
  Q_PROPERTY(bool flat MEMBER flat_ NOTIFY flatChanged)

 public:
  explicit ZButton(QQuickItem* parent = nullptr);

  QQuickItem* background() const { return background_; }
  void setBackground(QQuickItem* item);
  QQuickItem* contentItem() const { return content_; }
  void setContentItem(QQuickItem* item);
  QQuickItem* indicator() const { return indicator_; }
  void setIndicator(QQuickItem* item);
  QString text() const { return text_; }
  void setText(const QString& text);
  qreal padding() const { return padding_; }
  void setPadding(qreal padding);
  qreal availableWidth() const { return qMax<qreal>(0, width() - 2 * padding_); }
  qreal availableHeight() const { return qMax<qreal>(0, height() - 2 * padding_); }
  bool checkable() const { return checkable_; }
  void setCheckable(bool on);
  bool checked() const { return checked_; }
  void setChecked(bool on);
  bool pressed() const { return pressed_; }

 public slots:
  // What a tap on the button does, also for a screen reader's press.
  void click();

 signals:
  void backgroundChanged();
  void contentItemChanged();
  void indicatorChanged();
  void textChanged();
  void paddingChanged();
  void availableSizeChanged();
  void checkableChanged();
  void checkedChanged();
  void pressedChanged();
  void flatChanged();
  void clicked();
  void toggled();
  void released();
  void canceled();

 protected:
  void componentComplete() override;
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseUngrabEvent() override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;

  // A check box: checkable from the start, with the check box's padding.
  explicit ZButton(bool checkBox, QQuickItem* parent);

 private:
  bool Adopt(QPointer<QQuickItem>& slot, QQuickItem* item, qreal z);
  void Place();
  void UpdateImplicitSize();
  void SetPressed(bool on);
  void ConnectAccessible();

  QPointer<QQuickItem> background_, content_, indicator_;
  QString text_;
  qreal padding_ = 4;
  bool checkable_ = false, checked_ = false, pressed_ = false, flat_ = false, keyDown_ = false;
  bool backgroundOwnWidth_ = false, backgroundOwnHeight_ = false;
};

class ZCheckBox : public ZButton {
  Q_OBJECT
 public:
  explicit ZCheckBox(QQuickItem* parent = nullptr) : ZButton(true, parent) {}
};

}  // namespace platform::ui::qt
