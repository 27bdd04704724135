/*
 * Turns Esc, the Back key and the mouse's back button into the engine's back key by filtering the
 * window's events. Returning true swallows an event, so the window itself does not see these keys
 * or this button, even when no engine exists to take the press. Other events pass through to the
 * base filter.
 */
#include "platform/qt/BackKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWindow>

#include "platform/core/Engine.h"

namespace platform::ui::qt {

namespace {

class BackKeys : public QObject {
 public:
  explicit BackKeys(QObject* parent) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!IsBackKey(key->key())) break;
        // Held down, the key repeats; it is one press.
        if (!key->isAutoRepeat()) Press();
        return true;
      }
      case QEvent::KeyRelease:
        if (IsBackKey(static_cast<QKeyEvent*>(event)->key())) return true;
        break;
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::BackButton) break;
        Press();
        return true;
      // The release and double-click belonging to a back press are swallowed without pressing
      // again, so the window is not left with half a click and a quick double click does not count
      // extra.
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) return true;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static bool IsBackKey(int key) { return key == Qt::Key_Escape || key == Qt::Key_Back; }
  static void Press() {
    if (platform::Engine* engine = platform::Engine::Current()) engine->PressKey(platform::Key::Back);
  }
};

}  // namespace

void InstallBackKeys(QWindow& window) { window.installEventFilter(new BackKeys(&window)); }

}  // namespace platform::ui::qt
