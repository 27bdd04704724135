// The yardstick for the app's start: a bare Qt Quick window with one line of Chinese text,
// which prints "first frame" the moment its first frame is on screen, stays half a second
// (as the app's start-up drive does after the tab shell's frame, so both are measured while
// they idle) and quits.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {
constexpr const char* kQml = R"(import QtQuick
Window {
  width: 540; height: 1170; visible: true; color: "#F4F6FA"
  Text { anchors.centerIn: parent; text: "智能AI助手"; font.family: "Noto Sans CJK SC"; font.pixelSize: 36 }
})";
constexpr int kLingerMs = 500;
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData(kQml);
  auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (!window) {
    std::fprintf(stderr, "bare window: the scene did not load\n");
    return 1;
  }
  QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
    std::printf("first frame\n");
    std::fflush(stdout);
    QTimer::singleShot(kLingerMs, [] { QGuiApplication::quit(); });
  }, Qt::SingleShotConnection);
  return app.exec();
}
