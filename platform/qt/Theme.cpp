/*
 * Turns the chosen theme and text size into the colours, dark flag and font scale that QML binds
 * to. Apply and a portal change that is being followed both end in Update, which rebuilds the
 * colour map, recolours the open Quick windows and emits changed. The desktop's own scheme comes
 * from the D-Bus portal or, failing that, from Qt's palette; it is asked for on first need,
 * cached, and later replaced by the portal's change signal. The static Appearance functions
 * forward to the one Theme instance.
 */
#include "platform/qt/Theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickWindow>
#include <string>

#include "platform/core/Palette.h"

namespace platform::ui {
namespace qt {
namespace {

// The desktop portal's appearance setting: 0 no preference, 1 dark, 2 light.
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// A bus without the portal answers at once; a hung one must not hold the start.
constexpr int kPortalTimeoutMs = 300;

// A value that does not convert to an unsigned number gives Unknown, as does any number but 1 and
// 2. A Read reply holding 1 inside two variants is unwrapped twice and gives Dark.
SystemScheme FromPortal(const QVariant& value) {
  QVariant v = value;
  // Read answers a variant in a variant; the change signal a plain one.
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  if (!ok) return SystemScheme::Unknown;
  return scheme == 1 ? SystemScheme::Dark : scheme == 2 ? SystemScheme::Light : SystemScheme::Unknown;
}

// Qt's own palette, which stays in place when no platform theme gives the desktop's.
bool IsQtBuiltInPalette(const QPalette& p) { return p.color(QPalette::Window) == QColor(0xEF, 0xEF, 0xEF); }

}  // namespace

Theme& Theme::Inst() {
  static Theme* theme = new Theme;  // owned by the QML engines' lifetime: never deleted
  return *theme;
}

// The default choice is Light, so Update's test stops before System and building the singleton
// makes no D-Bus call.
Theme::Theme() { Update(); }

// Reads m_dark, so it answers for the theme of the last Update; an unknown role gives black.
QColor Theme::Colour(const char* role) const {
  const auto hex = platform::ColourOf(role, m_dark);
  return hex ? QColor(QString::fromUtf8(hex->data(), static_cast<int>(hex->size()))) : QColor(Qt::black);
}

void Theme::Apply(ThemeChoice theme, TextSize size) {
  m_choice = theme;
  m_size = size;
  Update();
}

SystemScheme Theme::System() {
  // The flag marks the answer as known, not the value: Unknown is cached too, so the blocking call
  // is not repeated.
  if (!m_systemAsked) {
    m_systemAsked = true;
    m_system = AskSystem();
  }
  return m_system;
}

SystemScheme Theme::AskSystem() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage ask = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, "Read");
    ask << QString(kAppearance) << QString(kColorScheme);
    const QDBusMessage reply = bus.call(ask, QDBus::Block, kPortalTimeoutMs);
    // Subscribed even when the read failed, so a later signal can still bring the scheme. The slot
    // is matched by its text signature: a rename or changed parameters would fail at run time, not
    // in the build.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", this,
                SLOT(OnPortalSetting(QString, QString, QDBusVariant)));
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      const SystemScheme s = FromPortal(reply.arguments().first());
      if (s != SystemScheme::Unknown) return s;
    }
  }
  // A platform theme (GTK, KDE) hands Qt the desktop's palette; Qt's own says nothing.
  if (!qGuiApp) return SystemScheme::Unknown;
  const QPalette p = QGuiApplication::palette();
  if (IsQtBuiltInPalette(p)) return SystemScheme::Unknown;
  // Lightness runs from 0 to 255: a window colour of #202020 has 32 and counts as dark.
  return p.color(QPalette::Window).lightness() < 128 ? SystemScheme::Dark : SystemScheme::Light;
}

void Theme::OnPortalSetting(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != kAppearance || key != kColorScheme) return;
  m_systemAsked = true;
  // Kept even under a fixed theme, so a later switch to System finds the current value without
  // asking.
  m_system = FromPortal(value.variant());
  if (m_choice != ThemeChoice::System) return;
  Update();
  // After Update, so that listeners already read the new colours.
  for (const auto& l : m_systemListeners) l();
}

void Theme::Update() {
  const bool dark = m_choice == ThemeChoice::Dark || (m_choice == ThemeChoice::System && System() == SystemScheme::Dark);
  // Set before the window loop below, because Colour picks its variant by m_dark. An Unknown
  // system scheme counts as light.
  m_dark = dark;
  m_fontScale = Appearance::TextScale(m_size);
  QVariantMap colours;
  for (const PaletteColour& c : platform::PaletteColours()) {
    const std::string_view hex = dark ? c.dark : c.light;
    colours.insert(QString::fromUtf8(c.role.data(), static_cast<int>(c.role.size())),
                   QColor(QString::fromUtf8(hex.data(), static_cast<int>(hex.size()))));
  }
  m_colours = colours;
  // The window's own ground shows around the canvas.
  if (qGuiApp)
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (auto* q = qobject_cast<QQuickWindow*>(w)) q->setColor(Colour("letterbox"));
  emit changed();
}

}  // namespace qt

void Appearance::Apply(ThemeChoice theme, TextSize size) { qt::Theme::Inst().Apply(theme, size); }
ThemeChoice Appearance::Theme() { return qt::Theme::Inst().Choice(); }
TextSize Appearance::Size() { return qt::Theme::Inst().Size(); }
bool Appearance::Dark() { return qt::Theme::Inst().Dark(); }
SystemScheme Appearance::System() { return qt::Theme::Inst().System(); }

double Appearance::TextScale(TextSize size) {
  switch (size) {
    case TextSize::Small: return 0.85;
    case TextSize::Large: return 1.2;
    case TextSize::Standard: break;
  }
  return 1;
}

Color Appearance::Colour(std::string_view role) {
  // Colour needs a zero-terminated string, which a view does not promise, hence the copy.
  const QColor c = qt::Theme::Inst().Colour(std::string(role).c_str());
  return Color{static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF()),
               static_cast<float>(c.alphaF())};
}

void Appearance::OnSystemChanged(std::function<void()> listener) {
  qt::Theme::Inst().AddSystemListener(std::move(listener));
}

}  // namespace platform::ui
