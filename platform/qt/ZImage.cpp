#include "platform/qt/ZImage.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QtMath>
#include <algorithm>
#include <map>

#include <QQmlEngine>

#include "platform/core/Files.h"
#include "platform/qt/QtBridge.h"

namespace platform::ui {
namespace qt {

void RegisterTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<ZImage>("Zarn", 1, 0, "ZImage");
}

std::string ResolveSpriteSource(const std::string& source) {
  if (source.empty()) return {};
  if (source.front() == '/' && QFileInfo::exists(Q(source))) return source;
  if (source.find("..") != std::string::npos) return {};
  std::string base = platform::ResourceRoot() + "/" + source;
  for (const char* ext : {"", ".png", ".jpg"}) {
    std::string f = base + ext;
    QFileInfo info(Q(f));
    if (info.exists() && info.isFile()) return f;
  }
  return {};
}

std::shared_ptr<Sprite::Data> LoadSpriteFile(const std::string& path) {
  static std::map<std::string, std::weak_ptr<Sprite::Data>> cache;
  if (auto it = cache.find(path); it != cache.end())
    if (auto d = it->second.lock()) return d;
  QImage img(Q(path));
  if (img.isNull()) return nullptr;
  auto d = std::make_shared<Sprite::Data>();
  d->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  d->source = path;
  cache[path] = d;
  return d;
}

ZImage::ZImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

QSGNode* ZImage::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) {
  // The canvases are laid out at the reference size and scaled down to the window, so a
  // texture of the item's own size would hold several times the pixels that reach the
  // screen: paint at the size it is shown at instead (paint() keeps item coordinates).
  qreal scale = 1;
  for (const QQuickItem* p = this; p; p = p->parentItem()) scale *= p->scale();
  if (window()) scale *= window()->effectiveDevicePixelRatio();
  // In eighths, so a press or pop tween on the way does not repaint every frame.
  scale = std::clamp<qreal>(std::ceil(scale * 8) / 8, 0.125, 2);
  const QSize wanted(std::max(1, qCeil(width() * scale)), std::max(1, qCeil(height() * scale)));
  if (textureSize() != wanted) setTextureSize(wanted);
  return QQuickPaintedItem::updatePaintNode(node, data);
}

void ZImage::invalidate() {
  dirty_ = true;
  update();
  emit changed();
}

void ZImage::setSource(const QString& s) {
  if (s == source_) return;
  source_ = s;
  std::string file = ResolveSpriteSource(S(s));
  sprite_ = file.empty() ? nullptr : LoadSpriteFile(file);
  if (!s.isEmpty() && !sprite_) ReportWarning("UI: sprite not found: " + S(s));
  invalidate();
}

void ZImage::setSprite(const Sprite& s) {
  if (s.data() == sprite_) return;
  sprite_ = s.data();
  source_ = sprite_ ? Q(sprite_->source) : QString();
  invalidate();
}

void ZImage::setColor(const QColor& c) {
  if (c == color_) return;
  color_ = c;
  invalidate();
}
void ZImage::setType(int t) {
  if (t == type_) return;
  type_ = t;
  update();
  emit changed();
}
void ZImage::setFillMethod(int m) {
  if (m == fillMethod_) return;
  fillMethod_ = m;
  update();
  emit changed();
}
void ZImage::setFillOrigin(int o) {
  if (o == fillOrigin_) return;
  fillOrigin_ = o;
  update();
  emit changed();
}
void ZImage::setFillAmount(qreal a) {
  a = std::clamp<qreal>(a, 0, 1);
  if (a == fillAmount_) return;
  fillAmount_ = a;
  update();
  emit changed();
}
void ZImage::setMaterialValue(qreal v) {
  if (v > 1) v = 1;
  if (v == material_) return;
  material_ = v;
  invalidate();
}
void ZImage::setRadius(qreal r) {
  if (r == radius_) return;
  radius_ = r;
  update();
  emit changed();
}
void ZImage::setSliceBorder(qreal b) {
  if (b == slice_) return;
  slice_ = b;
  update();
  emit changed();
}
void ZImage::setRaycastTarget(bool on) {
  if (on == raycast_) return;
  raycast_ = on;
  setAcceptedMouseButtons(on ? Qt::AllButtons : Qt::NoButton);
  emit changed();
}
void ZImage::setPreserveAspect(bool on) {
  if (on == preserve_) return;
  preserve_ = on;
  update();
  emit changed();
}

void ZImage::mousePressEvent(QMouseEvent* e) {
  // A raycast target takes the press so nothing below it gets it.
  if (raycast_) e->accept();
  else e->ignore();
}
void ZImage::mouseReleaseEvent(QMouseEvent* e) {
  if (raycast_) e->accept();
  else e->ignore();
}

const QImage& ZImage::processed() {
  if (!dirty_) return processed_;
  dirty_ = false;
  processed_ = QImage();
  if (!sprite_) return processed_;
  QImage img = sprite_->image;  // premultiplied ARGB
  bool tint = color_ != QColor(Qt::white);
  bool grey = material_ >= 0 && material_ > 0;
  if (tint || grey) {
    img.detach();
    const float cr = color_.redF(), cg = color_.greenF(), cb = color_.blueF(), ca = color_.alphaF();
    const float g = grey ? static_cast<float>(material_) : 0.f;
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
  }
  processed_ = img;
  return processed_;
}

void ZImage::paint(QPainter* painter) {
  const qreal w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  QRectF target(0, 0, w, h);
  if (type_ == static_cast<int>(ImageType::Filled)) {
    qreal a = fillAmount_;
    if (a <= 0) return;
    QRectF clip = target;
    if (fillMethod_ == static_cast<int>(FillMethod::Horizontal)) {
      clip.setWidth(w * a);
      if (fillOrigin_ == 1) clip.moveLeft(w - w * a);
    } else {
      clip.setHeight(h * a);
      if (fillOrigin_ == 0) clip.moveTop(h - h * a);
    }
    painter->setClipRect(clip);
  }
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter->setRenderHint(QPainter::Antialiasing, true);
  const QImage& img = processed();
  if (img.isNull()) {
    QColor c = color_;
    if (material_ > 0) {
      int l = qGray(c.rgb());
      auto mix = [&](int v) { return static_cast<int>(v + (l - v) * material_); };
      c = QColor(mix(c.red()), mix(c.green()), mix(c.blue()), c.alpha());
    }
    if (radius_ > 0) {
      QPainterPath path;
      path.addRoundedRect(target, radius_, radius_);
      painter->fillPath(path, c);
    } else {
      painter->fillRect(target, c);
    }
    return;
  }
  if (type_ == static_cast<int>(ImageType::Sliced) && slice_ > 0) {
    // Nine slices: the corners keep their size, the edges and the middle stretch.
    const qreal b = std::min({slice_, w / 2, h / 2});
    const qreal sb = std::min<qreal>(slice_, std::min(img.width(), img.height()) / 2.0);
    const qreal iw = img.width(), ih = img.height();
    const qreal tx[4] = {0, b, w - b, w}, ty[4] = {0, b, h - b, h};
    const qreal sx[4] = {0, sb, iw - sb, iw}, sy[4] = {0, sb, ih - sb, ih};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        painter->drawImage(QRectF(tx[c], ty[r], tx[c + 1] - tx[c], ty[r + 1] - ty[r]), img,
                           QRectF(sx[c], sy[r], sx[c + 1] - sx[c], sy[r + 1] - sy[r]));
    return;
  }
  if (preserve_) {
    QSizeF s = QSizeF(img.size()).scaled(target.size(), Qt::KeepAspectRatio);
    target = QRectF((w - s.width()) / 2, (h - s.height()) / 2, s.width(), s.height());
  }
  painter->drawImage(target, img);
}

}  // namespace qt

// ---- Sprite

Sprite Sprite::FromFile(const std::string& path) { return Sprite(qt::LoadSpriteFile(path)); }

Sprite Sprite::FromBytes(const std::vector<uint8_t>& bytes) {
  QImage img;
  if (bytes.empty() || !img.loadFromData(bytes.data(), static_cast<int>(bytes.size()))) return Sprite();
  auto d = std::make_shared<Data>();
  d->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return Sprite(std::move(d));
}

int Sprite::Width() const { return data_ ? data_->image.width() : 0; }
int Sprite::Height() const { return data_ ? data_->image.height() : 0; }
std::string Sprite::Source() const { return data_ ? data_->source : std::string(); }

}  // namespace platform::ui
