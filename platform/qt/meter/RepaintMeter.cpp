/*
 * Sums the area the software renderer repaints in each frame, until Take hands the totals over and
 * starts again from zero. The constructor hooks the count to the window's afterRendering signal;
 * without a window, or with another graphics API, nothing is connected and the totals stay 0.
 */
#include "platform/ui/RepaintMeter.h"

#include <QMetaObject>
#include <QQuickWindow>
#include <QRegion>
#include <QSGRendererInterface>
// The region the software renderer painted in its last frame is kept by the renderer only.
#include <QtQuick/private/qquickwindow_p.h>
#include <QtQuick/private/qsgsoftwarerenderer_p.h>

#include "platform/qt/QtBridge.h"
#include "platform/ui/Window.h"

namespace platform::ui {

struct RepaintMeter::Impl {
  QQuickWindow* window = nullptr;
  QMetaObject::Connection rendered;
  long long area = 0;
  int frames = 0;

  // Called on the thread that renders, after each frame's scene graph is drawn.
  void Count() {
    auto* renderer = dynamic_cast<QSGSoftwareRenderer*>(QQuickWindowPrivate::get(window)->renderer);
    if (!renderer) return;
    const QRegion painted = renderer->flushRegion();
    // The rectangles of a QRegion never overlap, so their areas add up exactly: 100x20 and 50x10
    // give 2500.
    for (const QRect& r : painted) area += static_cast<long long>(r.width()) * r.height();
    ++frames;
  }
};

RepaintMeter::RepaintMeter(Window& window) : impl_(std::make_unique<Impl>()) {
  QQuickItem* root = qt::ItemOf(window.Root());
  impl_->window = root ? root->window() : nullptr;
  if (!impl_->window || impl_->window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) return;
  Impl* d = impl_.get();
  // Direct, so that Count runs on the emitting thread before the next frame replaces the region.
  impl_->rendered =
      QObject::connect(impl_->window, &QQuickWindow::afterRendering, impl_->window, [d] { d->Count(); }, Qt::DirectConnection);
}

// The connected lambda holds a bare Impl pointer, so the connection must end before impl_ is
// freed.
RepaintMeter::~RepaintMeter() { QObject::disconnect(impl_->rendered); }

bool RepaintMeter::Active() const { return static_cast<bool>(impl_->rendered); }

// The frame count restarts too when `frames` is null.
long long RepaintMeter::Take(int* frames) {
  const long long area = impl_->area;
  if (frames) *frames = impl_->frames;
  impl_->area = 0;
  impl_->frames = 0;
  return area;
}

}  // namespace platform::ui
