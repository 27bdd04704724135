#include "platform/qt/ImageTextures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGTexture>
#include <QtMath>
#include <map>
#include <mutex>

namespace platform::ui::qt {

// Textures are made and dropped on the render thread, which may not be the main one.
struct TextureCache {
  std::mutex lock;
  std::map<SharedTexture::Key, std::weak_ptr<SharedTexture>> live;

  static TextureCache& Inst() {
    static auto* cache = new TextureCache();  // outlives every node that still holds a texture
    return *cache;
  }

  // The texture of `key`, made from the picture that paint() returns when there is none yet.
  template <typename Paint>
  std::shared_ptr<SharedTexture> Get(QQuickWindow* window, const SharedTexture::Key& key,
                                     std::shared_ptr<Sprite::Data> sprite, QSize corner, Paint&& paint) {
    {
      std::lock_guard<std::mutex> g(lock);
      if (auto it = live.find(key); it != live.end())
        if (auto t = it->second.lock()) return t;
    }
    std::unique_ptr<QSGTexture> texture(window->createTextureFromImage(paint()));
    if (!texture) return nullptr;
    std::shared_ptr<SharedTexture> t(new SharedTexture());
    t->key_ = key;
    t->size_ = texture->textureSize();
    t->texture_ = std::move(texture);
    t->sprite_ = std::move(sprite);
    t->corner_ = corner;
    std::lock_guard<std::mutex> g(lock);
    live[key] = t;
    return t;
  }
};

SharedTexture::~SharedTexture() {
  TextureCache& c = TextureCache::Inst();
  std::lock_guard<std::mutex> g(c.lock);
  if (auto it = c.live.find(key_); it != c.live.end() && it->second.expired()) c.live.erase(it);
}

namespace {
// The grey material as drawn: steps finer than a colour channel, so that a value moved by
// a hair does not make another texture.
int MaterialStep(qreal material) { return material > 0 ? qRound(std::min<qreal>(material, 1) * 1024) : 0; }

QImage TintedImage(const QImage& image, QColor color, qreal material) {
  const int step = MaterialStep(material);
  if (color == QColor(Qt::white) && step == 0) return image;
  QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  img.detach();
  const float cr = color.redF(), cg = color.greenF(), cb = color.blueF(), ca = color.alphaF();
  const float g = step / 1024.f;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = line[x];
      float r = qRed(p), gr = qGreen(p), b = qBlue(p), a = qAlpha(p);
      if (g > 0) {
        float l = 0.299f * r + 0.587f * gr + 0.114f * b;
        r += (l - r) * g;
        gr += (l - gr) * g;
        b += (l - b) * g;
      }
      line[x] = qRgba(static_cast<int>(r * cr * ca), static_cast<int>(gr * cg * ca), static_cast<int>(b * cb * ca),
                      static_cast<int>(a * ca));
    }
  }
  return img;
}
}  // namespace

std::shared_ptr<SharedTexture> SpriteTexture(QQuickWindow* window, const std::shared_ptr<Sprite::Data>& sprite,
                                             QColor color, qreal material) {
  if (!window || !sprite || sprite->image.isNull()) return nullptr;
  const SharedTexture::Key key{window, sprite.get(), color.rgba(), MaterialStep(material)};
  // Untinted, the texture shares the sprite's pixels (the software renderer keeps no copy).
  return TextureCache::Inst().Get(window, key, sprite, QSize(),
                                  [&] { return TintedImage(sprite->image, color, material); });
}

std::shared_ptr<SharedTexture> RoundedTexture(QQuickWindow* window, QColor color, qreal rx, qreal ry) {
  if (!window) return nullptr;
  const SharedTexture::Key key{window, nullptr, color.rgba(), 0, qRound(std::max<qreal>(rx, 0) * 16),
                               qRound(std::max<qreal>(ry, 0) * 16)};
  const qreal x = key.rx / 16.0, y = key.ry / 16.0;
  // The corner, one straight column (row) of the edge, the middle texel, and the same
  // mirrored: what the sampler reads beside the middle texel is straight edge too.
  const QSize corner(qCeil(x) + 1, qCeil(y) + 1);
  return TextureCache::Inst().Get(window, key, nullptr, corner, [&] {
    QImage img(corner.width() * 2 + 1, corner.height() * 2 + 1, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(img.rect()), x, y);
    p.fillPath(path, color);
    p.end();
    return img;
  });
}

int LiveImageTextures() {
  TextureCache& c = TextureCache::Inst();
  std::lock_guard<std::mutex> g(c.lock);
  int n = 0;
  for (const auto& [key, t] : c.live) n += !t.expired();
  return n;
}

}  // namespace platform::ui::qt
