#pragma once
// Internal to platform/qt: how facade handles reach Qt Quick items.
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <string>

#include "platform/ui/Node.h"

class QQmlEngine;
class QQmlComponent;

namespace platform::ui {

struct Node::Impl {
  QPointer<QQuickItem> item;
};

namespace qt {

// The one QML engine of the process (made on first use; needs the application).
QQmlEngine* Engine();
// A component from QML text (cached by key).
QQmlComponent* InlineComponent(const char* key, const char* qml);
// A component from a file (cached by path); null when it has errors (reported once).
QQmlComponent* FileComponent(const std::string& file);

QQuickItem* ItemOf(const Node& node);
Node MakeNode(QQuickItem* item);

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

NodeKind KindOf(QQuickItem* item);
bool IsButtonLike(QQuickItem* item);

// Items made from a template: the instantiate hook runs for them.
void RunInstantiateHook(QQuickItem* root);

// Reports through the platform diagnostics.
void ReportError(const std::string& message);
void ReportWarning(const std::string& message);

}  // namespace qt
}  // namespace platform::ui
