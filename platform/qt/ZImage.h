#pragma once
// Internal to platform/qt: the image element of the templates (QML type ZImage in the
// module "Zarn"). Draws its sprite, or a plain (optionally rounded) rectangle without
// one, tinted by `color`, greyed by `materialValue` (0..1, negative = no material) and
// cut to `fillAmount` in the filled type. It draws straight into the scene graph: a
// rectangle node, or image nodes over a texture that every image with the same picture and
// look shares (ImageTextures.h); no image keeps a buffer of its own.
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <memory>
#include <string>

#include "platform/ui/Image.h"

namespace platform::ui {
struct Sprite::Data {
  QImage image;
  std::string source;
};
}  // namespace platform::ui

namespace platform::ui::qt {

void RegisterTypes();

class ZImage : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(int type READ type WRITE setType NOTIFY changed)
  Q_PROPERTY(int fillMethod READ fillMethod WRITE setFillMethod NOTIFY changed)
  Q_PROPERTY(int fillOrigin READ fillOrigin WRITE setFillOrigin NOTIFY changed)
  Q_PROPERTY(qreal fillAmount READ fillAmount WRITE setFillAmount NOTIFY changed)
  Q_PROPERTY(qreal materialValue READ materialValue WRITE setMaterialValue NOTIFY changed)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
  Q_PROPERTY(qreal sliceBorder READ sliceBorder WRITE setSliceBorder NOTIFY changed)
  Q_PROPERTY(bool raycastTarget READ raycastTarget WRITE setRaycastTarget NOTIFY changed)
  Q_PROPERTY(bool preserveAspect READ preserveAspect WRITE setPreserveAspect NOTIFY changed)
  Q_PROPERTY(bool raw MEMBER raw_ NOTIFY changed)
  Q_PROPERTY(int spriteWidth READ spriteWidth NOTIFY changed)
  Q_PROPERTY(int spriteHeight READ spriteHeight NOTIFY changed)

 public:
  explicit ZImage(QQuickItem* parent = nullptr);

  QString source() const { return source_; }
  void setSource(const QString& s);
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  int type() const { return type_; }
  void setType(int t);
  int fillMethod() const { return fillMethod_; }
  void setFillMethod(int m);
  int fillOrigin() const { return fillOrigin_; }
  void setFillOrigin(int o);
  qreal fillAmount() const { return fillAmount_; }
  void setFillAmount(qreal a);
  qreal materialValue() const { return material_; }
  void setMaterialValue(qreal v);
  qreal radius() const { return radius_; }
  void setRadius(qreal r);
  qreal sliceBorder() const { return slice_; }
  void setSliceBorder(qreal b);
  bool raycastTarget() const { return raycast_; }
  void setRaycastTarget(bool on);
  bool preserveAspect() const { return preserve_; }
  void setPreserveAspect(bool on);
  bool raw() const { return raw_; }
  int spriteWidth() const { return sprite_ ? sprite_->image.width() : 0; }
  int spriteHeight() const { return sprite_ ? sprite_->image.height() : 0; }

  Sprite sprite() const { return Sprite(sprite_); }
  void setSprite(const Sprite& s);

 signals:
  void changed();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

 private:
  void changedLook();
  qreal DeviceScale() const;

  QString source_;
  std::shared_ptr<Sprite::Data> sprite_;
  QColor color_ = Qt::white;
  int type_ = 0;
  int fillMethod_ = 0;
  int fillOrigin_ = 0;
  qreal fillAmount_ = 1;
  qreal material_ = -1;
  qreal radius_ = 0;
  qreal slice_ = 0;
  bool raycast_ = false;
  bool preserve_ = false;
  bool raw_ = false;
};

// Sprites by file, shared while in use.
std::shared_ptr<Sprite::Data> LoadSpriteFile(const std::string& path);
// "Sprites/white" under the resource root (.png, .jpg), or a file path as it stands.
std::string ResolveSpriteSource(const std::string& source);

}  // namespace platform::ui::qt
