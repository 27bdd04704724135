/*
 * Turns an image item's properties into scene-graph nodes, and loads the pictures it shows. A
 * setter stores its value and calls changedLook, which schedules a later updatePaintNode. That
 * pass picks one of two forms: a rectangle node for a square-cornered box without a sprite, or a
 * list of patches over one shared texture for sprites and rounded boxes. The patches are cut to
 * the filled part, then matched to the child nodes left from the pass before. Sprites loaded from
 * the same path share one decoded image for as long as something holds it.
 */
#include "platform/qt/ZImage.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QtMath>
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "platform/core/Files.h"
#include "platform/qt/ImageTextures.h"
#include "platform/qt/ZButton.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/Theme.h"

namespace platform::ui {
namespace qt {

// Has to run before QML that imports "Zarn" is loaded. Later calls do nothing.
void RegisterTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<ZImage>("Zarn", 1, 0, "ZImage");
  qmlRegisterType<ZButton>("Zarn", 1, 0, "Button");
  qmlRegisterType<ZCheckBox>("Zarn", 1, 0, "CheckBox");
  qmlRegisterType(QUrl(QStringLiteral("qrc:/zarn/TextArea.qml")), "Zarn", 1, 0, "TextArea");
  qmlRegisterType(QUrl(QStringLiteral("qrc:/zarn/TextField.qml")), "Zarn", 1, 0, "TextField");
  qmlRegisterSingletonInstance("Zarn", 1, 0, "Theme", &Theme::Inst());
  qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/zarn/Metrics.qml")), "Zarn", 1, 0, "Metrics");
}

// Turns a source into a file path, or an empty string if nothing fits. An absolute path that does
// not exist falls through and is tried below the resource root.
std::string ResolveSpriteSource(const std::string& source) {
  if (source.empty()) return {};
  if (source.front() == '/' && QFileInfo::exists(Q(source))) return source;
  if (source.find("..") != std::string::npos) return {};
  std::string base = platform::ResourceRoot() + "/" + source;
  // The bare name comes first, so "a/b.png" is taken as written and "a/b" may end up as "a/b.png".
  // The isFile test lets a folder "a/b" be passed over for the picture beside it.
  for (const char* ext : {"", ".png", ".jpg"}) {
    std::string f = base + ext;
    QFileInfo info(Q(f));
    if (info.exists() && info.isFile()) return f;
  }
  return {};
}

// The cache holds weak references, so an image is freed with its last user and read from disk
// again at the next load. A failed load is not remembered: the next call tries again.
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

// Without this flag Qt Quick does not call updatePaintNode.
ZImage::ZImage(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void ZImage::changedLook() {
  update();
  emit changed();
}

// The source is kept even when its file fails to load; the item is then drawn as a box in its
// color. An empty source drops the sprite without a warning.
void ZImage::setSource(const QString& s) {
  if (s == source_) return;
  source_ = s;
  std::string file = ResolveSpriteSource(S(s));
  sprite_ = file.empty() ? nullptr : LoadSpriteFile(file);
  if (!s.isEmpty() && !sprite_) ReportWarning("UI: sprite not found: " + S(s));
  changedLook();
}

// Compares the shared data, not the pixels. The source then reads as the sprite's file path, or
// empty for a sprite made from bytes.
void ZImage::setSprite(const Sprite& s) {
  if (s.data() == sprite_) return;
  sprite_ = s.data();
  source_ = sprite_ ? Q(sprite_->source) : QString();
  changedLook();
}

void ZImage::setColor(const QColor& c) {
  if (c == color_) return;
  color_ = c;
  changedLook();
}
void ZImage::setType(int t) {
  if (t == type_) return;
  type_ = t;
  changedLook();
}
void ZImage::setFillMethod(int m) {
  if (m == fillMethod_) return;
  fillMethod_ = m;
  changedLook();
}
void ZImage::setFillOrigin(int o) {
  if (o == fillOrigin_) return;
  fillOrigin_ = o;
  changedLook();
}
void ZImage::setFillAmount(qreal a) {
  // Clamped before the comparison, so setting 1.2 on a full image counts as no change.
  a = std::clamp<qreal>(a, 0, 1);
  if (a == fillAmount_) return;
  fillAmount_ = a;
  changedLook();
}
void ZImage::setMaterialValue(qreal v) {
  if (v > 1) v = 1;
  if (v == material_) return;
  material_ = v;
  changedLook();
}
void ZImage::setRadius(qreal r) {
  if (r == radius_) return;
  radius_ = r;
  changedLook();
}
void ZImage::setSliceBorder(qreal b) {
  if (b == slice_) return;
  slice_ = b;
  changedLook();
}
// Does not touch the look, so it signals the change without a repaint. With no accepted buttons,
// presses pass to the items below.
void ZImage::setRaycastTarget(bool on) {
  if (on == raycast_) return;
  raycast_ = on;
  setAcceptedMouseButtons(on ? Qt::AllButtons : Qt::NoButton);
  emit changed();
}
void ZImage::setPreserveAspect(bool on) {
  if (on == preserve_) return;
  preserve_ = on;
  changedLook();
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

namespace {

// One piece of an image: where it goes in the item and which part of the texture it shows.
struct Patch {
  // The target is in item units, the source in texture pixels.
  QRectF target, source;
};
struct Span {
  qreal from, to;
};
using Spans = std::array<Span, 3>;

// Nine slices: the spans of the columns and rows in the item and in the texture.
void AddNine(std::vector<Patch>& out, const Spans& tx, const Spans& ty, const Spans& sx, const Spans& sy) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const QRectF t(QPointF(tx[c].from, ty[r].from), QPointF(tx[c].to, ty[r].to));
      const QRectF s(QPointF(sx[c].from, sy[r].from), QPointF(sx[c].to, sy[r].to));
      // Empty pieces are left out: a 40 wide box with corners of 20 has no middle column. This
      // also keeps ClipPatches from dividing by a zero target size.
      if (t.width() > 0 && t.height() > 0 && s.width() > 0 && s.height() > 0) out.push_back({t, s});
    }
}

// Cuts the pieces to `clip`, each keeping the part of the texture that falls inside it.
void ClipPatches(std::vector<Patch>& patches, const QRectF& clip) {
  std::vector<Patch> kept;
  for (const Patch& p : patches) {
    const QRectF t = p.target & clip;
    if (t.width() <= 0 || t.height() <= 0) continue;
    // Texture pixels per item unit. A piece 100 wide showing 50 pixels has kx 0.5; cut to 70..100,
    // it shows 15 pixels starting at 35.
    const qreal kx = p.source.width() / p.target.width(), ky = p.source.height() / p.target.height();
    kept.push_back({t, QRectF(p.source.x() + (t.x() - p.target.x()) * kx, p.source.y() + (t.y() - p.target.y()) * ky,
                              t.width() * kx, t.height() * ky)});
  }
  patches = std::move(kept);
}

// The image's scene-graph node: a rectangle node, or image nodes over one shared texture.
// A transform node (always the identity), because the software renderer places a child
// added later by the state of its parent, which it keeps for transform nodes only.
class ImageRoot final : public QSGTransformNode {
 public:
  ~ImageRoot() override { Clear(); }  // the pieces go before the texture they show
  void Clear() {
    while (QSGNode* c = firstChild()) {
      removeChildNode(c);
      delete c;
    }
  }
  // The image nodes do not own their texture, so this reference keeps it alive while they show it.
  std::shared_ptr<SharedTexture> texture;
  // True while the single child is a rectangle node; the casts in updatePaintNode rely on it.
  bool plain = false;
};

}  // namespace

qreal ZImage::DeviceScale() const {
  // The canvases are laid out at the reference size and scaled down to the window: corners
  // are drawn at the size they are shown at.
  qreal scale = 1;
  for (const QQuickItem* p = this; p; p = p->parentItem()) scale *= p->scale();
  if (window()) scale *= window()->effectiveDevicePixelRatio();
  // In eighths, so a press or pop tween on the way does not make new corners every frame.
  return std::clamp<qreal>(std::ceil(scale * 8) / 8, 0.125, 4);
}

// The node returned here comes back as `old` next time; null means nothing is drawn, and the old
// node must be deleted first. Qt holds the GUI thread during this call, so the members can be read
// without a lock.
QSGNode* ZImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* root = static_cast<ImageRoot*>(old);
  const qreal w = width(), h = height();
  const QRectF whole(0, 0, w, h);
  QRectF clip = whole;
  // Filling cuts the image rather than squeezing it. At 0.25, a 200 wide item shows 0..50, or
  // 150..200 with origin 1. In the vertical case y runs downward, so origin 0 keeps the bottom
  // part.
  if (type_ == static_cast<int>(ImageType::Filled)) {
    const qreal a = fillAmount_;
    if (fillMethod_ == static_cast<int>(FillMethod::Horizontal)) {
      clip.setWidth(w * a);
      if (fillOrigin_ == 1) clip.moveLeft(w - w * a);
    } else {
      clip.setHeight(h * a);
      if (fillOrigin_ == 0) clip.moveTop(h - h * a);
    }
  }
  QColor plainColor = color_;
  // Moves each channel toward the color's grey and leaves alpha alone. Pure red has grey 87, so at
  // 0.5 it becomes 171, 43, 43.
  if (!sprite_ && material_ > 0) {
    const int l = qGray(plainColor.rgb());
    auto mix = [&](int v) { return static_cast<int>(v + (l - v) * material_); };
    plainColor = QColor(mix(plainColor.red()), mix(plainColor.green()), mix(plainColor.blue()), plainColor.alpha());
  }
  if (w <= 0 || h <= 0 || clip.width() <= 0 || clip.height() <= 0 || color_.alpha() == 0 || !window()) {
    delete root;
    return nullptr;
  }
  if (!root) root = new ImageRoot();

  if (!sprite_ && radius_ <= 0) {
    // A new root also gets here, as it starts out not plain. Clear comes before the texture reset
    // because the image nodes still point at that texture.
    if (!root->plain) {
      root->Clear();
      root->appendChildNode(window()->createRectangleNode());
      root->plain = true;
      root->texture.reset();
    }
    auto* r = static_cast<QSGRectangleNode*>(root->firstChild());
    r->setRect(clip);
    r->setColor(plainColor);
    return root;
  }

  std::vector<Patch> patches;
  std::shared_ptr<SharedTexture> texture;
  if (!sprite_) {
    const qreal s = DeviceScale();
    // Each radius is capped on its own side: radius 30 in a 100 by 20 box gives corners 30 wide
    // and 10 high, then scaled to device pixels.
    texture = RoundedTexture(window(), plainColor, std::min(radius_, w / 2) * s, std::min(radius_, h / 2) * s);
    if (texture) {
      const QSize corner = texture->corner(), size = texture->size();
      // Back from pixels to item units, at most half the item. A 24 pixel corner at scale 2 is 12
      // units; in a 20 wide item it is cut to 10, and sx to 20 pixels.
      const qreal cx = std::min(corner.width() / s, w / 2), cy = std::min(corner.height() / s, h / 2);
      const qreal sx = cx * s, sy = cy * s;
      // The middle spans stretch a single texture pixel just past the corner.
      AddNine(patches, {{{0, cx}, {cx, w - cx}, {w - cx, w}}}, {{{0, cy}, {cy, h - cy}, {h - cy, h}}},
              {{{0, sx}, {qreal(corner.width()), corner.width() + 1.0}, {size.width() - sx, qreal(size.width())}}},
              {{{0, sy}, {qreal(corner.height()), corner.height() + 1.0}, {size.height() - sy, qreal(size.height())}}});
    }
  } else {
    // Color and material are part of the texture request, since an image node has no tint of its
    // own.
    texture = SpriteTexture(window(), sprite_, color_, material_);
    if (texture) {
      const qreal iw = texture->size().width(), ih = texture->size().height();
      if (type_ == static_cast<int>(ImageType::Sliced) && slice_ > 0) {
        // The corners keep their size, the edges and the middle stretch.
        const qreal b = std::min({slice_, w / 2, h / 2});
        // Capped by the image, while b is capped by the item. With a border of 20, a 64 pixel
        // image and an item 30 high, 20 source pixels are squeezed into 15 units.
        const qreal sb = std::min<qreal>(slice_, std::min(iw, ih) / 2.0);
        AddNine(patches, {{{0, b}, {b, w - b}, {w - b, w}}}, {{{0, b}, {b, h - b}, {h - b, h}}},
                {{{0, sb}, {sb, iw - sb}, {iw - sb, iw}}}, {{{0, sb}, {sb, ih - sb}, {ih - sb, ih}}});
      } else {
        QRectF target = whole;
        if (preserve_) {
          // A 200 by 100 image in a 100 by 100 item becomes 100 by 50, placed at y 25.
          const QSizeF fit = QSizeF(iw, ih).scaled(whole.size(), Qt::KeepAspectRatio);
          target = QRectF((w - fit.width()) / 2, (h - fit.height()) / 2, fit.width(), fit.height());
        }
        patches.push_back({target, QRectF(0, 0, iw, ih)});
      }
    }
  }
  // The cut is measured over the whole item, so margins left by a preserved aspect count as filled
  // area. Without filling, the clip is the whole item.
  ClipPatches(patches, clip);
  if (!texture || patches.empty()) {
    delete root;
    return nullptr;
  }

  if (root->plain) {
    root->Clear();
    root->plain = false;
  }
  // Nodes are reused from the front and the surplus is dropped from the end, as when nine slices
  // become one piece.
  while (root->childCount() > static_cast<int>(patches.size())) {
    QSGNode* last = root->lastChild();
    root->removeChildNode(last);
    delete last;
  }
  // Walks the old nodes alongside the patches. Once they run out, child stays null and the
  // remaining patches get new nodes.
  QSGNode* child = root->firstChild();
  for (const Patch& p : patches) {
    auto* n = static_cast<QSGImageNode*>(child);
    const bool fresh = !n;
    if (fresh) {
      n = window()->createImageNode();
      // Several nodes show the same texture, so none may delete it.
      n->setOwnsTexture(false);
      n->setFiltering(QSGTexture::Linear);
    }
    n->setTexture(texture->texture());
    n->setRect(p.target);
    n->setSourceRect(p.source);
    // The renderer looks at a node's texture as soon as the node joins the tree.
    if (fresh) root->appendChildNode(n);
    else child = child->nextSibling();
  }
  root->texture = std::move(texture);  // the one shown before may go now that no piece shows it
  return root;
}

}  // namespace qt

// ---- Sprite

Sprite Sprite::FromFile(const std::string& path) { return Sprite(qt::LoadSpriteFile(path)); }

// Goes around the cache: equal bytes decoded twice give two separate images. Empty or unreadable
// bytes give an empty sprite.
Sprite Sprite::FromBytes(const std::vector<uint8_t>& bytes) {
  QImage img;
  if (bytes.empty() || !img.loadFromData(bytes.data(), static_cast<int>(bytes.size()))) return Sprite();
  auto d = std::make_shared<Data>();
  d->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return Sprite(std::move(d));
}

// In image pixels; an empty sprite measures 0.
int Sprite::Width() const { return data_ ? data_->image.width() : 0; }
int Sprite::Height() const { return data_ ? data_->image.height() : 0; }
std::string Sprite::Source() const { return data_ ? data_->source : std::string(); }

}  // namespace platform::ui
