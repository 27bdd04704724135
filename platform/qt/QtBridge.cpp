/*
 * Joins the facade's Node handles to live Qt Quick items. Components compile against one lazily
 * made QML engine and are cached behind QPointers, because the application object owns the engine
 * and the engine owns them. A handle refers to its item weakly, so ItemOf can come back null for a
 * node that once had one. Once a template's items exist, RunInstantiateHook prepares their texts
 * and then calls the hook set through Node.
 */
#include "platform/qt/QtBridge.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <functional>
#include <map>

#include "platform/core/Diagnostics.h"
#include "platform/qt/NodeState.h"
#include "platform/qt/ZButton.h"
#include "platform/qt/ZImage.h"

namespace platform::ui {
namespace qt {
namespace {
std::function<void(const Node&)>& InstantiateHook() {
  static std::function<void(const Node&)> hook;
  return hook;
}
}  // namespace

QQmlEngine* Engine() {
  static QPointer<QQmlEngine> engine;
  // Null again once the application object has deleted the engine, so a later call builds a new
  // one instead of returning a dangling pointer.
  if (!engine) {
    if (!QCoreApplication::instance()) {
      ReportError("UI: the QML engine needs the application object first");
      return nullptr;
    }
    RegisterTypes();
    engine = new QQmlEngine(QCoreApplication::instance());
  }
  return engine;
}

QQmlComponent* InlineComponent(const char* key, const char* qml) {
  static QHash<QString, QPointer<QQmlComponent>> cache;
  QString k = QString::fromLatin1(key);
  // An entry whose component died with its engine reads as null here; it is compiled anew and
  // overwritten by the insert below.
  if (auto it = cache.find(k); it != cache.end() && *it) return *it;
  QQmlEngine* e = Engine();
  if (!e) return nullptr;
  auto* c = new QQmlComponent(e, e);
  // A local name (no file behind it) lets the QML imports resolve.
  c->setData(QByteArray(qml), QUrl::fromLocalFile(QStringLiteral("/zarn-inline/") + k + QStringLiteral(".qml")));
  if (c->isError()) {
    ReportError("UI: inline component " + std::string(key) + ": " + S(c->errorString()));
    return nullptr;
  }
  cache.insert(k, c);
  return c;
}

QQmlComponent* FileComponent(const std::string& file) {
  static std::map<std::string, QPointer<QQmlComponent>> cache;
  static std::map<std::string, bool> failed;
  if (auto it = cache.find(file); it != cache.end() && it->second) return it->second;
  // A path that failed stays failed for the rest of the process, which keeps the error to one
  // report; a missing engine is not recorded, so that case can be retried.
  if (failed.count(file)) return nullptr;
  QQmlEngine* e = Engine();
  if (!e) return nullptr;
  if (!QFileInfo::exists(Q(file))) {
    ReportError("UI: template file not found: " + file);
    failed[file] = true;
    return nullptr;
  }
  auto* c = new QQmlComponent(e, QUrl::fromLocalFile(Q(file)), QQmlComponent::PreferSynchronous, e);
  // A component that is still loading counts as a failure too: what is returned has to be ready to
  // create from at once.
  if (c->isError() || c->status() != QQmlComponent::Ready) {
    ReportError("UI: template " + file + " does not load: " + S(c->errorString()));
    failed[file] = true;
    delete c;
    return nullptr;
  }
  cache[file] = c;
  return c;
}

QQuickItem* ItemOf(const Node& node) {
  auto* impl = node.impl();
  if (!impl || !impl->item) return nullptr;
  // An item marked destroyed may still exist in Qt; it is treated as gone already.
  if (NodeState* s = NodeState::Get(impl->item); s && s->destroyed) return nullptr;
  return impl->item;
}

Node MakeNode(QQuickItem* item) {
  if (!item) return Node();
  auto impl = std::make_shared<Node::Impl>();
  impl->item = item;
  return Node(std::move(impl));
}

// Qt's own item classes are private, so they are matched by class name through the meta-object
// chain, which also finds types derived from them. Only an exact QQuickItem is Empty; an unlisted
// subclass is Other.
NodeKind KindOf(QQuickItem* item) {
  if (!item) return NodeKind::Invalid;
  if (qobject_cast<ZImage*>(item)) return NodeKind::Image;
  if (item->inherits("QQuickText")) return NodeKind::Text;
  if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) return NodeKind::InputField;
  if (item->inherits("QQuickSlider")) return NodeKind::Slider;
  if (auto* button = qobject_cast<ZButton*>(item)) return button->checkable() ? NodeKind::Toggle : NodeKind::Button;
  if (item->inherits("QQuickMouseArea")) return NodeKind::Button;
  if (item->inherits("QQuickFlickable")) return NodeKind::ScrollArea;
  if (item->metaObject() == &QQuickItem::staticMetaObject) return NodeKind::Empty;
  return NodeKind::Other;
}

bool IsButtonLike(QQuickItem* item) {
  return item && (qobject_cast<ZButton*>(item) || item->inherits("QQuickMouseArea"));
}

namespace {
// Every text of a template reaches a screen reader as a text to read, saying its words as
// they change (Qt Quick reports a text only once it is told to).
void MakeTextsReadable(QQuickItem* item) {
  // Texts without a QML context are passed over. The unique connection keeps a second run over the
  // same tree from announcing each change twice.
  if (KindOf(item) == NodeKind::Text && qmlContext(item)) {
    NodeState* s = NodeState::Ensure(item);
    s->onReaderText();
    QObject::connect(item, SIGNAL(textChanged(QString)), s, SLOT(onReaderText()), Qt::UniqueConnection);
  }
  for (QQuickItem* child : item->childItems()) MakeTextsReadable(child);
}
}  // namespace

void RunInstantiateHook(QQuickItem* root) {
  MakeTextsReadable(root);
  // Calling an empty std::function would throw, so an unset hook is skipped.
  if (InstantiateHook()) InstantiateHook()(MakeNode(root));
}

void ReportError(const std::string& message) { platform::Report(platform::LogLevel::Error, message); }
void ReportWarning(const std::string& message) { platform::Report(platform::LogLevel::Warning, message); }

}  // namespace qt

void Node::SetInstantiateHook(std::function<void(const Node& root)> hook) { qt::InstantiateHook() = std::move(hook); }

const char* NodeKindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Invalid: return "Invalid";
    case NodeKind::Empty: return "Node";
    case NodeKind::Text: return "Text";
    case NodeKind::Image: return "Image";
    case NodeKind::Button: return "Button";
    case NodeKind::Toggle: return "Toggle";
    case NodeKind::Slider: return "Slider";
    case NodeKind::InputField: return "InputField";
    case NodeKind::ScrollArea: return "ScrollArea";
    case NodeKind::Other: return "Item";
  }
  return "Item";
}

}  // namespace platform::ui
