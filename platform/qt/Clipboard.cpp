/*
 * Reads and writes the desktop clipboard for the app through Qt. Every entry point goes through
 * SystemClipboard, which yields null without a GUI application or off its thread; writes then do
 * nothing and reads give an empty string.
 */
#include "platform/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

#include "platform/qt/QtBridge.h"

namespace platform::ui {
namespace {
QClipboard* SystemClipboard() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread()) return nullptr;
  return QGuiApplication::clipboard();
}
}  // namespace

bool Clipboard::Write(const std::string& text) {
  QClipboard* clipboard = SystemClipboard();
  if (!clipboard) return false;
  const QString q = qt::Q(text);
  clipboard->setText(q, QClipboard::Clipboard);
  // X11 pastes the selection with the middle button; copying sets it as well.
  if (clipboard->supportsSelection()) clipboard->setText(q, QClipboard::Selection);
  // Reading the text back tells whether the system took it, so a refused write returns false.
  return clipboard->text(QClipboard::Clipboard) == q;
}

void Clipboard::WriteSelection(const std::string& text) {
  if (QClipboard* clipboard = SystemClipboard(); clipboard && clipboard->supportsSelection())
    clipboard->setText(qt::Q(text), QClipboard::Selection);
}

std::string Clipboard::Text() {
  QClipboard* clipboard = SystemClipboard();
  return clipboard ? qt::S(clipboard->text(QClipboard::Clipboard)) : std::string();
}

}  // namespace platform::ui
