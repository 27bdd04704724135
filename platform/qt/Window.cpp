#include "platform/ui/Window.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/AppName.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"
#include "platform/core/ResidentMemory.h"
#include "platform/qt/BackKeys.h"
#include "platform/qt/FocusKeys.h"

#include "platform/qt/Markdown.h"
#include "platform/qt/NodeState.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/Theme.h"
#include "platform/qt/ZImage.h"
#include "platform/ui/WebView.h"

namespace platform::ui {
using namespace qt;

namespace {
Application* g_app = nullptr;
QtMessageHandler g_previousHandler = nullptr;

// Known harmless noise of headless machines (no sound server, no runtime dir).
void MessageFilter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  static const char* const noise[] = {"PulseAudioService", "XDG_RUNTIME_DIR", "pa_context_connect",
                                      "This plugin does not support propagateSizeHints",
                                      "This plugin does not support raise()"};
  for (const char* n : noise)
    if (message.contains(QLatin1String(n))) return;
  if (type == QtFatalMsg && g_previousHandler) {
    g_previousHandler(type, context, message);
    return;
  }
  platform::Report(type == QtWarningMsg || type == QtInfoMsg || type == QtDebugMsg ? platform::LogLevel::Warning
                                                                                   : platform::LogLevel::Error,
                   "Qt: " + message.toStdString());
}

bool NoDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (!x || !*x) && (!w || !*w);
}
}  // namespace

struct Application::Impl {
  std::unique_ptr<QGuiApplication> app;
  bool headless = false;
  std::string font, codeFont, emojiFont;
  int exitCode = 0;
};

Application::Application(int& argc, char** argv, const AppOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->headless = options.headless || NoDisplay();
  if (impl_->headless) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("QT_QUICK_BACKEND")) setenv("QT_QUICK_BACKEND", "software", 1);
  }
  g_previousHandler = qInstallMessageHandler(&MessageFilter);
  // Before the application object; the web engine itself starts with the first page.
  WebView::PrepareEngine();
  impl_->app = std::make_unique<QGuiApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zarn-assistant"));
  impl_->font = options.fontFamily;
  impl_->codeFont = options.codeFamily;
  impl_->emojiFont = options.emojiFamily;
  const QStringList installed = QFontDatabase::families();
  for (const std::string* family : {&options.fontFamily, &options.codeFamily, &options.emojiFamily})
    if (!family->empty() && !installed.contains(Q(*family))) ReportWarning("UI: font family not installed: " + *family);
  if (!options.fontFamily.empty()) {
    QFont f(Q(options.fontFamily));
    // Emoji come from the colour font, not from whatever face the system falls back to.
    if (!options.emojiFamily.empty()) f.setFamilies({Q(options.fontFamily), Q(options.emojiFamily)});
    f.setPixelSize(32);
    QGuiApplication::setFont(f);
  }
  RegisterTypes();
  MarkdownBlocks::FollowReaders();
  g_app = this;
}

void DestroyMainWindow();

Application::~Application() {
  // The scene goes before the application object it stands on.
  DestroyMainWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  g_app = nullptr;
}

Application* Application::Inst() { return g_app; }

namespace {
// Frames woken by work come at most this often, so a stream of arrivals (download
// progress, a chatty thread) cannot spin the loop; the first few in a frame interval come
// sooner, so a reply or a message from another thread that the next step waits on is
// taken almost at once (a start-up takes several such steps in a row).
constexpr double kMinFrameGap = 0.002;
constexpr double kQuickFrameGap = 0.0005;
constexpr int kQuickFrames = 4;

// Steps the engine on the Qt event loop: every interval, and as soon as work arrives in
// between (a finished request, a posted message, a wait falling due). One timer holds the
// next frame; every frame and every wake-up sets it again, so frames never overlap and
// keep their order.
class FrameLoop {
 public:
  FrameLoop(platform::Engine& engine, double interval) : engine_(engine), interval_(interval) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Frame(); });
    // Any thread: the new schedule is worked out on the main thread.
    engine_.SetWakeHandler([this] { QMetaObject::invokeMethod(&timer_, [this] { Arm(); }, Qt::QueuedConnection); });
  }
  ~FrameLoop() {
    engine_.SetWakeHandler(nullptr);
    timer_.stop();
  }
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // The first frame runs as soon as the event loop does.
  void Start() { timer_.start(0); }

 private:
  void Frame() {
    // A nested event loop inside a frame must not start another one; the outer frame
    // sets the timer again when it ends.
    if (engine_.InFrame()) return;
    engine_.Step();
    Arm();
  }
  void Arm() {
    if (engine_.InFrame()) return;
    const double wait = engine_.NextFrameDue(interval_, kMinFrameGap, kQuickFrameGap, kQuickFrames) - engine_.RealTime();
    // Whole milliseconds, rounded up: a frame that comes early would find its deadline
    // not yet passed.
    const int ms = wait > 0 ? static_cast<int>(std::ceil(wait * 1000 - 1e-6)) : 0;
    if (timer_.isActive() && timer_.remainingTime() <= ms) return;
    timer_.start(ms);
  }

  platform::Engine& engine_;
  const double interval_;
  QTimer timer_;
};
}  // namespace

int Application::Run(platform::Engine& engine, int frameIntervalMs) {
  int code = 0;
  {
    FrameLoop loop(engine, std::max(1, frameIntervalMs) / 1000.0);
    loop.Start();
    code = QGuiApplication::exec();
  }
  return code != 0 ? code : impl_->exitCode;
}

void Application::Quit(int code) {
  impl_->exitCode = code;
  QCoreApplication::exit(code);
}

namespace {
int g_signalPipe[2] = {-1, -1};

// Async-signal-safe: one byte into the pipe, the event loop does the rest.
void OnTerminationSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}
}  // namespace

void Application::QuitOnTerminationSignals() {
  if (g_signalPipe[0] >= 0) return;
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    ReportWarning(std::string("signals: no pipe (") + std::strerror(errno) + "); SIGTERM ends the app at once");
    return;
  }
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, impl_->app.get());
  Impl* d = impl_.get();
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [d] {
    unsigned char byte = 0;
    while (::read(g_signalPipe[0], &byte, 1) == 1) {
      Report(platform::LogLevel::Info, std::string("ending on ") + (byte == SIGINT ? "SIGINT" : "SIGTERM"));
    }
    d->exitCode = 0;
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

void Application::ProcessEvents() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool Application::Headless() const { return impl_->headless; }
std::string Application::FontFamily() const { return impl_->font; }
std::string Application::CodeFontFamily() const { return impl_->codeFont; }
std::string Application::EmojiFontFamily() const { return impl_->emojiFont; }

// ================================================================ window

struct Window::Impl {
  static constexpr int kIdleAfterMs = 250;
  std::unique_ptr<QQuickWindow> window;
  QTimer idle;
  QPointer<QQuickItem> root;
  std::vector<QPointer<QQuickItem>> canvases;
  QPointer<QQuickItem> overlay;
  QPointer<QQuickItem> top;
  int colours = 0;
  int raised = 0;

  // Text keeps its size whatever the window's: a canvas unit is half a logical pixel (the
  // phone's 1080 units across a 540-pixel window), and the canvas takes the window's size
  // in those units, so the screens reflow into it. The scale factor and the font-size
  // setting make text larger; the window does not, down to the narrowest window (360
  // pixels, 720 units).
  static constexpr float kScale = 540 / kReferenceWidth;
  float Scale() const { return kScale; }
  void Layout() {
    if (!window || !root) return;
    const float k = Scale();
    const QSizeF units(window->width() / k, window->height() / k);
    root->setSize(QSizeF(window->width(), window->height()));
    root->setPosition({0, 0});
    for (auto& c : canvases) {
      if (!c) continue;
      c->setTransformOrigin(QQuickItem::TopLeft);
      c->setPosition({0, 0});
      c->setSize(units);
      c->setScale(k);
    }
    SaveGeometry();
  }

  // A desktop window keeps the size and place the user gives it (not an offscreen one: its
  // size is the test's).
  static bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }
  void SaveGeometry() {
    if (!m_restored || !window->isVisible() || Offscreen()) return;
    if (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QRect now(window->position(), window->size());
    if (now == m_savedGeometry) return;
    m_savedGeometry = now;
    QSettings s(QStringLiteral("zarn-assistant"), QStringLiteral("window"));
    s.setValue(QStringLiteral("size"), window->size());
    s.setValue(QStringLiteral("position"), window->position());
  }
  // The first window fits the screen it opens on; a saved size or place that no longer
  // fits (a smaller screen, a screen unplugged) is brought inside the available area.
  void PlaceOnScreen() {
    QSettings s(QStringLiteral("zarn-assistant"), QStringLiteral("window"));
    const QSize saved = s.value(QStringLiteral("size")).toSize();
    const QVariant savedPos = s.value(QStringLiteral("position"));
    QScreen* screen = nullptr;
    if (savedPos.isValid()) screen = QGuiApplication::screenAt(savedPos.toPoint() + QPoint(40, 40));
    const bool offAll = savedPos.isValid() && !screen;
    if (!screen) screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const WindowSize first = FirstSize({saved.isValid() ? saved.width() : 0, saved.isValid() ? saved.height() : 0},
                                       {area.width(), area.height()},
                                       {window->minimumWidth(), window->minimumHeight()});
    const QSize fit(first.width, first.height);
    window->resize(fit);
    if (savedPos.isValid() && !offAll) {
      QPoint p = savedPos.toPoint();
      p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - fit.width())));
      p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - fit.height())));
      window->setPosition(p);
    } else {
      window->setPosition(area.left() + (area.width() - fit.width()) / 2, area.top() + (area.height() - fit.height()) / 2);
    }
  }

  // Set once the first Show placed the window: what it has from then on is the user's.
  bool m_restored = false;
  QRect m_savedGeometry;
};

WindowSize Window::FirstSize(WindowSize saved, WindowSize available, WindowSize minimum) {
  // At most 90 % of the screen's height (the title bar and some desktop stay in sight) and
  // its width; the phone's width where that fits.
  const int maxW = std::max(minimum.width, available.width * 9 / 10);
  const int maxH = std::max(minimum.height, available.height * 9 / 10);
  WindowSize size = saved.width > 0 && saved.height > 0 ? saved : WindowSize{kDefaultWidth, kDefaultHeight};
  size.width = std::max(minimum.width, std::min(size.width, maxW));
  size.height = std::max(minimum.height, std::min(size.height, maxH));
  return size;
}

namespace {
std::unique_ptr<Window>& MainWindow() {
  static std::unique_ptr<Window> w;
  return w;
}
}  // namespace

Window::Window() : impl_(std::make_unique<Impl>()) {
  impl_->window = std::make_unique<QQuickWindow>();
  impl_->window->setTitle(QString::fromUtf8(platform::kAppName));
  impl_->window->setColor(Theme::Inst().Colour("letterbox"));
  impl_->window->resize(kDefaultWidth, kDefaultHeight);
  impl_->window->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
  impl_->root = new QQuickItem(impl_->window->contentItem());
  impl_->root->setObjectName(QStringLiteral("WindowRoot"));
  InstallBackKeys(*impl_->window);
  InstallFocusKeys(*impl_->window);
  Impl* d = impl_.get();
  QObject::connect(impl_->window.get(), &QWindow::widthChanged, impl_->root, [d] { d->Layout(); });
  QObject::connect(impl_->window.get(), &QWindow::heightChanged, impl_->root, [d] { d->Layout(); });
  // A window the user moves keeps its new place.
  QObject::connect(impl_->window.get(), &QWindow::xChanged, impl_->root, [d] { d->SaveGeometry(); });
  QObject::connect(impl_->window.get(), &QWindow::yChanged, impl_->root, [d] { d->SaveGeometry(); });
  impl_->Layout();
  // Once no frame has been drawn for a moment the app is idle: what drawing held and no
  // longer needs goes back to the system (see ResidentMemory.h).
  impl_->idle.setSingleShot(true);
  impl_->idle.setInterval(Impl::kIdleAfterMs);
  QObject::connect(&impl_->idle, &QTimer::timeout, impl_->root, [] { platform::ReleaseIdleMemory(); });
  QObject::connect(impl_->window.get(), &QQuickWindow::frameSwapped, impl_->root, [d] { d->idle.start(); });
}

void DestroyMainWindow() { MainWindow().reset(); }

Window& Window::Main() {
  if (!MainWindow()) MainWindow().reset(new Window());
  return *MainWindow();
}

bool Window::Exists() { return MainWindow() != nullptr; }

Node Window::Root() const { return MakeNode(impl_->root); }

void Window::AddCanvas(const Node& canvas) {
  QQuickItem* c = ItemOf(canvas);
  if (!c) return;
  if (c->parentItem() != impl_->root) {
    c->setParentItem(impl_->root);
    c->setParent(impl_->root);
  }
  NodeState::Ensure(c)->isCanvas = true;
  impl_->canvases.push_back(c);
  impl_->Layout();
}

Node Window::TopCanvas() {
  if (!impl_->top) {
    auto* c = new QQuickItem(impl_->root);
    c->setObjectName(QStringLiteral("TopCanvas"));
    // Above the overlays, which are canvases added later at z 0.
    c->setZ(1e6);
    impl_->top = c;
    AddCanvas(MakeNode(c));
  }
  return MakeNode(impl_->top);
}

float Window::CanvasScale() const { return impl_->Scale(); }
Vec2 Window::CanvasSize() const {
  const float k = CanvasScale();
  return {impl_->window->width() / k, impl_->window->height() / k};
}
int Window::Width() const { return impl_->window->width(); }
int Window::Height() const { return impl_->window->height(); }
void Window::Resize(int width, int height) {
  impl_->window->resize(std::max(1, width), std::max(1, height));
  impl_->Layout();
}
void Window::Show() {
  if (!impl_->m_restored && !Impl::Offscreen()) impl_->PlaceOnScreen();
  impl_->window->show();
  impl_->m_restored = true;
  impl_->Layout();
}
bool Window::Visible() const { return impl_->window->isVisible(); }

void Window::Raise() {
  QQuickWindow* w = impl_->window.get();
  w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
  if (!w->isVisible()) Show();
  w->raise();
  w->requestActivate();
  ++impl_->raised;
}

int Window::TimesRaised() const { return impl_->raised; }

std::string Window::Title() const { return S(impl_->window->title()); }

bool Window::SaveScreenshot(const std::string& path, std::string* error) {
  impl_->Layout();
  QImage img = impl_->window->grabWindow();
  if (img.isNull()) {
    if (error) *error = "the window could not be rendered";
    return false;
  }
  QSet<QRgb> seen;
  const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height() && seen.size() < 100000; y += 1) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) seen.insert(line[x]);
  }
  impl_->colours = static_cast<int>(seen.size());
  if (!img.save(Q(path), "PNG")) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool Window::Render() {
  impl_->Layout();
  return !impl_->window->grabWindow().isNull();
}

void Window::WhenFrameShown(std::function<void()> shown) {
  if (!shown) return;
  QQuickWindow* w = impl_->window.get();
  // Queued to the root's thread when a render thread swaps; at once when the main thread does.
  QObject::connect(w, &QQuickWindow::frameSwapped, impl_->root, std::move(shown), Qt::SingleShotConnection);
}

void Window::RequestFrame() { impl_->window->update(); }

int Window::LastScreenshotColours() const { return impl_->colours; }

void Window::SetOverlayText(const std::string& text, int pixelSize, Color color) {
  if (!impl_->overlay) {
    QQmlComponent* c = InlineComponent("Overlay", "import QtQuick\nText { }");
    if (!c) return;
    impl_->overlay = qobject_cast<QQuickItem*>(c->create());
    if (!impl_->overlay) return;
    impl_->overlay->setObjectName(QStringLiteral("__overlay"));
    impl_->overlay->setParentItem(impl_->window->contentItem());
    impl_->overlay->setParent(impl_->window->contentItem());
    impl_->overlay->setZ(1e9);
    impl_->overlay->setPosition({20, 20});
    impl_->overlay->setSize({200, 200});
  }
  QFont f = QGuiApplication::font();
  f.setPixelSize(pixelSize);
  impl_->overlay->setProperty("font", f);
  impl_->overlay->setProperty("color", QColor::fromRgbF(color.r, color.g, color.b, color.a));
  impl_->overlay->setProperty("text", Q(text));
  impl_->overlay->setVisible(!text.empty());
}

std::string Window::OverlayText() const {
  return impl_->overlay && impl_->overlay->isVisible() ? S(impl_->overlay->property("text").toString()) : std::string();
}

bool Window::Tap(const Node& node) {
  QQuickItem* i = ItemOf(node);
  if (!i || !i->isVisible()) return false;
  impl_->Layout();
  QQuickWindow* w = impl_->window.get();
  QPointF p = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
  QPointF g = w->mapToGlobal(p);
  // A finger: it arrives, goes down and up, and leaves again.
  QMouseEvent move(QEvent::MouseMove, p, p, g, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
  QMouseEvent press(QEvent::MouseButtonPress, p, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, p, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
  QPointF away(-10, -10);
  QMouseEvent leave(QEvent::MouseMove, away, away, w->mapToGlobal(away), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &leave);
  return true;
}

bool Window::Drag(const Node& node, Vec2 from, Vec2 to) {
  QQuickItem* i = ItemOf(node);
  if (!i || !i->isVisible()) return false;
  impl_->Layout();
  QQuickWindow* w = impl_->window.get();
  // Each event carries its time, as the window system's do: a scroll area follows a drag
  // only by the times of its moves. The steps come a frame apart.
  static ulong clock = 1;
  auto send = [w](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, p, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    e.setTimestamp(clock += 16);
    QCoreApplication::sendEvent(w, &e);
  };
  const QPointF a = i->mapToScene(QPointF(from.x, from.y)), b = i->mapToScene(QPointF(to.x, to.y));
  send(QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  constexpr int kSteps = 8;
  for (int k = 1; k <= kSteps; ++k) send(QEvent::MouseMove, a + (b - a) * k / kSteps, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
  return true;
}

void Window::PressReturn() { PressKey("Return"); }

namespace {

// A key by the name the driver and the shortcuts use ("Escape", "Ctrl+N", "Shift+Tab"):
// its key, its modifiers and what it types; false for another name.
bool ParseKeyName(const std::string& name, int* keyOut, Qt::KeyboardModifiers* modifiersOut, QString* textOut) {
  struct Named {
    const char* name;
    Qt::Key key;
    const char* text;
  };
  static constexpr Named kKeys[] = {
      {"Escape", Qt::Key_Escape, "\x1b"}, {"Return", Qt::Key_Return, "\r"}, {"Enter", Qt::Key_Enter, "\r"},
      {"Space", Qt::Key_Space, " "},       {"Tab", Qt::Key_Tab, "\t"},        {"PageUp", Qt::Key_PageUp, ""},
      {"PageDown", Qt::Key_PageDown, ""},  {"Home", Qt::Key_Home, ""},         {"End", Qt::Key_End, ""},
      {"Up", Qt::Key_Up, ""},              {"Down", Qt::Key_Down, ""},         {"Left", Qt::Key_Left, ""},
      {"Right", Qt::Key_Right, ""}};
  static constexpr std::pair<const char*, Qt::KeyboardModifier> kModifiers[] = {
      {"Ctrl+", Qt::ControlModifier}, {"Shift+", Qt::ShiftModifier}, {"Alt+", Qt::AltModifier}};
  std::string rest = name;
  Qt::KeyboardModifiers modifiers;
  for (bool more = true; more;) {
    more = false;
    for (const auto& [prefix, modifier] : kModifiers)
      if (rest.size() > std::strlen(prefix) && rest.rfind(prefix, 0) == 0) {
        modifiers |= modifier;
        rest = rest.substr(std::strlen(prefix));
        more = true;
      }
  }
  int key = 0;
  QString text;
  for (const Named& k : kKeys)
    if (rest == k.name) {
      key = k.key;
      text = QString::fromLatin1(k.text);
    }
  if (!key && rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    key = c;  // Qt::Key_A.. and Qt::Key_0.. are the characters' own codes
    // What the key types: Ctrl with a letter types its control character.
    if (modifiers & Qt::ControlModifier)
      text = std::isalpha(static_cast<unsigned char>(c)) ? QString(QChar(c - 'A' + 1)) : QString();
    else
      text = QString(QChar(modifiers & Qt::ShiftModifier ? c : std::tolower(static_cast<unsigned char>(c))));
  }
  if (!key) return false;
  *keyOut = key;
  *modifiersOut = modifiers;
  *textOut = text;
  return true;
}

}  // namespace

bool Window::SetShortcut(const std::string& name, std::function<void()> action) {
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  QString text;
  if (!ParseKeyName(name, &key, &modifiers, &text)) return false;
  SetKeyShortcut(*impl_->window, key, static_cast<int>(modifiers), std::move(action));
  return true;
}

bool Window::PressKey(const std::string& name) {
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  QString text;
  if (!ParseKeyName(name, &key, &modifiers, &text)) return false;
  // Shift+Tab arrives as its own key, as the window systems send it.
  if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)) key = Qt::Key_Backtab;
  QQuickWindow* w = impl_->window.get();
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(w, &release);
  return true;
}

Node Window::Focused() const {
  QQuickItem* item = impl_->window->activeFocusItem();
  return item && item != impl_->window->contentItem() ? MakeNode(item) : Node();
}

}  // namespace platform::ui
