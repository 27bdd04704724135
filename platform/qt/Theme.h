#pragma once
// The templates' `Theme` (module Zarn, a singleton): `Theme.c.<role>` is the role's colour
// in the theme in use, `Theme.fontScale` multiplies every text size, `Theme.dark` tells which
// theme is in use. Bindings on them follow every change.
#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "platform/ui/Appearance.h"

class QDBusVariant;

namespace platform::ui::qt {

class Theme : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantMap c READ Colours NOTIFY changed)
  Q_PROPERTY(bool dark READ Dark NOTIFY changed)
  Q_PROPERTY(qreal fontScale READ FontScale NOTIFY changed)

 public:
  static Theme& Inst();

  QVariantMap Colours() const { return m_colours; }
  bool Dark() const { return m_dark; }
  qreal FontScale() const { return m_fontScale; }
  QColor Colour(const char* role) const;

  void Apply(ThemeChoice theme, TextSize size);
  ThemeChoice Choice() const { return m_choice; }
  TextSize Size() const { return m_size; }
  SystemScheme System();
  void AddSystemListener(std::function<void()> listener) { m_systemListeners.push_back(std::move(listener)); }

 signals:
  void changed();

 private slots:
  void OnPortalSetting(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  Theme();
  void Update();
  SystemScheme AskSystem();

  QVariantMap m_colours;
  bool m_dark = false;
  qreal m_fontScale = 1;
  ThemeChoice m_choice = ThemeChoice::Light;
  TextSize m_size = TextSize::Standard;
  bool m_systemAsked = false;
  SystemScheme m_system = SystemScheme::Unknown;
  std::vector<std::function<void()>> m_systemListeners;
};

}  // namespace platform::ui::qt
