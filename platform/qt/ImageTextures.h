#pragma once
// Internal to platform/qt: the textures that images draw with. There is one texture per
// picture and look (tint, grey material) and window, shared by every image that shows it;
// it lives while some scene-graph node uses it. Rounded rectangles without a sprite draw
// as nine slices of a small shared picture of their corners, so no image holds pixels of
// its own size.
#include <QColor>
#include <QSize>
#include <memory>

#include "platform/qt/ZImage.h"

class QQuickWindow;
class QSGTexture;

namespace platform::ui::qt {

class SharedTexture {
 public:
  // What the texture shows: a sprite's picture (or none, for a rounded rectangle) with a look.
  struct Key {
    const QQuickWindow* window = nullptr;
    const Sprite::Data* sprite = nullptr;
    QRgb color = 0;
    int material = 0;  // the grey material in 1/1024 (0: none)
    int rx = 0, ry = 0;  // rounded rectangles: corner radii in 1/16 device pixels
    auto operator<=>(const Key&) const = default;
  };

  ~SharedTexture();
  SharedTexture(const SharedTexture&) = delete;
  SharedTexture& operator=(const SharedTexture&) = delete;

  QSGTexture* texture() const { return texture_.get(); }
  QSize size() const { return size_; }
  // Rounded rectangles: the corner slice in texture pixels; the column and row right after
  // it are the straight edge that stretches.
  QSize corner() const { return corner_; }

 private:
  friend struct TextureCache;
  SharedTexture() = default;
  Key key_;
  std::unique_ptr<QSGTexture> texture_;
  std::shared_ptr<Sprite::Data> sprite_;  // the picture stays while its texture does
  QSize size_, corner_;
};

// Both are called on the render thread, while the main thread waits.
// The sprite tinted by `color` (multiplied, alpha included) and greyed by `material`
// (values <= 0 leave the colours as they are).
std::shared_ptr<SharedTexture> SpriteTexture(QQuickWindow* window, const std::shared_ptr<Sprite::Data>& sprite,
                                             QColor color, qreal material);
// A rectangle of `color` with corner radii in device pixels.
std::shared_ptr<SharedTexture> RoundedTexture(QQuickWindow* window, QColor color, qreal rx, qreal ry);

// The textures alive now, across windows.
int LiveImageTextures();

}  // namespace platform::ui::qt
