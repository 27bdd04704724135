// The in-app web view: a Qt WebEngine view made from inline QML, so the engine's QML
// module loads only when the first page opens.
#include <unistd.h>

#include <QDesktopServices>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <QVariant>
#include <QCoreApplication>
#include <cstdlib>

#include "platform/core/Diagnostics.h"
#include "platform/qt/QtBridge.h"
#include "platform/ui/WebView.h"

namespace platform::ui {
namespace {

using qt::Q;
using qt::S;

// Set in Create once the component is there, before the view itself is made, and not reset when
// that view goes.
bool g_engineStarted = false;

// The C++ below reaches zState, zError and zGate by name, so a rename here must be made there too;
// the build does not check it. zState is 0 idle, 1 loading, 2 loaded, 3 failed, and a stopped load
// returns to 0. With zGate null, navigation is not refused but new windows are ignored. An allowed
// new window opens in this same view, replacing its page.
constexpr const char* kViewQml = R"qml(
import QtQuick
import QtWebEngine
WebEngineView {
    objectName: "webView"
    anchors.fill: parent
    // Pages are laid out for a phone screen: the canvas is 1080 units wide.
    zoomFactor: 2.5
    property bool zOpaque: true
    property int zState: 0
    property string zError: ""
    property QtObject zGate: null
    profile: WebEngineProfile {
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
    }
    onLoadingChanged: function(info) {
        if (info.status === WebEngineView.LoadStartedStatus) { zState = 1; zError = "" }
        else if (info.status === WebEngineView.LoadSucceededStatus) zState = 2
        else if (info.status === WebEngineView.LoadFailedStatus) { zState = 3; zError = info.errorString }
        else zState = 0
    }
    onNavigationRequested: function(request) {
        if (zGate && !zGate.allow(request.url, request.isMainFrame))
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    onNewWindowRequested: function(request) {
        if (zGate && zGate.allow(request.requestedUrl, true)) url = request.requestedUrl
    }
}
)qml";

// Same scheme, host and port as the home address.
bool SameOrigin(const QUrl& a, const QUrl& b) {
  // The default port is filled in on both sides, so an https address without a port equals the
  // same host with port 443. A subdomain is another host and does not match.
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

}  // namespace

// Decides, for the page, which addresses stay inside the app.
class WebGate : public QObject {
  Q_OBJECT
 public:
  WebGate(QUrl home, std::function<void(const std::string&)> external, QObject* parent)
      : QObject(parent), home_(std::move(home)), external_(std::move(external)) {}

  // True keeps the address in the view. Asking has a side effect: a refused http or https address
  // goes to external_ at once, and other schemes are only logged. With an https home, an http link
  // to the same host differs in scheme and so goes outside. QML calls this by name, hence
  // Q_INVOKABLE.
  Q_INVOKABLE bool allow(const QUrl& url, bool mainFrame) {
    // Frames inside a page and the page's own scripts ("about:", "data:") stay.
    if (!mainFrame || url.scheme() == "about" || url.scheme() == "data") return true;
    if (SameOrigin(url, home_)) return true;
    if (url.scheme() == "http" || url.scheme() == "https") {
      if (external_) external_(S(url.toString()));
    } else {
      platform::Report(LogLevel::Warning, "web page: a link of scheme " + S(url.scheme()) + " is not followed");
    }
    return false;
  }

 private:
  QUrl home_;
  std::function<void(const std::string&)> external_;
};

// Application's constructor calls this before it makes QGuiApplication; Qt reads the attribute
// while that object is built, so setting it later has no effect. A sandbox variable already in the
// environment is left as it is, whatever its value.
void WebView::PrepareEngine() {
  // Chromium will not run its sandbox as root; only then is it turned off.
  if (::geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  // What QtWebEngineQuick::initialize() asks of the process before the application object
  // (a graphics context the engine can share). The engine's libraries themselves are not
  // linked: its QML module brings them in with the first page, so a run that opens no
  // page never maps them (about 20 MB of resident memory).
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool WebView::EngineStarted() { return g_engineStarted; }

// Gives an empty WebView when the area has no item, the component is not available or the view
// cannot be made.
WebView WebView::Create(const Node& area) {
  QQuickItem* parent = qt::ItemOf(area);
  if (!parent) return {};
  QQmlComponent* comp = qt::InlineComponent("ZarnWebView", kViewQml);
  if (!comp) return {};
  g_engineStarted = true;
  // Creation is split in two: bindings are first evaluated in completeCreate, so the parent set in
  // between is already there for "anchors.fill: parent".
  QObject* obj = comp->beginCreate(qt::Engine()->rootContext());
  auto* item = qobject_cast<QQuickItem*>(obj);
  if (!item) {
    delete obj;
    qt::ReportError("web page: the web view could not be made: " + S(comp->errorString()));
    return {};
  }
  // C++ ownership keeps the QML garbage collector from deleting the view. The visual parent alone
  // does not own it; setParent below makes it die with the area's item.
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setParentItem(parent);
  item->setParent(parent);
  comp->completeCreate();
  return WebView(qt::MakeNode(item));
}

// Recognises a view by its traits: the zState property from the QML above and WebEngineView's
// runJavaScript method. Another kind of node gives an empty WebView.
WebView WebView::Of(const Node& node) {
  QQuickItem* item = qt::ItemOf(node);
  if (!item || !item->property("zState").isValid() || item->metaObject()->indexOfMethod("runJavaScript(QString)") < 0)
    return {};
  return WebView(node);
}

// This and the methods below go through the meta-object by name, because the web engine's classes
// are not linked here. Without an item they do nothing or return an empty value.
void WebView::LoadUrl(const std::string& url) const {
  if (QQuickItem* item = qt::ItemOf(node_)) item->setProperty("url", QUrl(Q(url)));
}

void WebView::Reload() const {
  if (QQuickItem* item = qt::ItemOf(node_)) QMetaObject::invokeMethod(item, "reload");
}

void WebView::Stop() const {
  if (QQuickItem* item = qt::ItemOf(node_)) QMetaObject::invokeMethod(item, "stop");
}

std::string WebView::Title() const {
  QQuickItem* item = qt::ItemOf(node_);
  return item ? S(item->property("title").toString()) : std::string();
}

std::string WebView::Url() const {
  QQuickItem* item = qt::ItemOf(node_);
  return item ? S(item->property("url").toUrl().toString()) : std::string();
}

double WebView::Progress() const {
  QQuickItem* item = qt::ItemOf(node_);
  // loadProgress is a whole percentage: 45 gives 0.45.
  return item ? item->property("loadProgress").toInt() / 100.0 : 0;
}

WebLoadState WebView::State() const {
  QQuickItem* item = qt::ItemOf(node_);
  // The numbers are those set by onLoadingChanged in the QML; a missing item reads as 0 and so as
  // Idle.
  switch (item ? item->property("zState").toInt() : 0) {
    case 1: return WebLoadState::Loading;
    case 2: return WebLoadState::Loaded;
    case 3: return WebLoadState::Failed;
    default: return WebLoadState::Idle;
  }
}

std::string WebView::ErrorText() const {
  QQuickItem* item = qt::ItemOf(node_);
  return item ? S(item->property("zError").toString()) : std::string();
}

void WebView::RunScript(const std::string& script) const {
  // The script runs asynchronously and no callback is passed, so its result is dropped.
  if (QQuickItem* item = qt::ItemOf(node_)) QMetaObject::invokeMethod(item, "runJavaScript", Q_ARG(QString, Q(script)));
}

// Only the origin of url counts, not its path. Call it before the first LoadUrl, since the page's
// navigation is not filtered until zGate is set. An empty external is allowed: foreign links are
// then just refused.
void WebView::SetHome(const std::string& url, std::function<void(const std::string&)> external) const {
  QQuickItem* item = qt::ItemOf(node_);
  if (!item) return;
  auto* gate = new WebGate(QUrl(Q(url)), std::move(external), item);
  // The property is a QtObject, so the variant has to hold a plain QObject pointer. The gate is a
  // child of the view and is deleted with it.
  item->setProperty("zGate", QVariant::fromValue(static_cast<QObject*>(gate)));
}

void WebView::ClearCache() const {
  QQuickItem* item = qt::ItemOf(node_);
  if (!item) return;
  // Each view has its own profile, so other views keep their cache; cookies are not touched.
  if (auto* profile = item->property("profile").value<QObject*>()) QMetaObject::invokeMethod(profile, "clearHttpCache");
}

bool OpenInSystemBrowser(const std::string& url) {
  // True means that the desktop took the address, not that the page loaded.
  const bool opened = QDesktopServices::openUrl(QUrl(Q(url)));
  platform::Report(LogLevel::Info, std::string("web page: ") + (opened ? "opened in the system browser: " : "no system browser for: ") + url);
  return opened;
}

}  // namespace platform::ui

#include "WebViewQt.moc"
