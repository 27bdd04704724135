/*
 * Turns the stored integers into a theme and a text size, applies them through Appearance, and
 * writes a new choice back through DataManager under the same keys.
 */
#include "popups/DisplaySettings.h"

#include "app/DataManager.h"

namespace ZarnGame {

using platform::ui::Appearance;
using platform::ui::SystemScheme;
using platform::ui::TextSize;
using platform::ui::ThemeChoice;

ThemeChoice DisplaySettings::StoredTheme() {
  const int v = DataManager::Inst()->GetIntValue(kThemeKey);
  return v == 1 ? ThemeChoice::Dark : v == 2 ? ThemeChoice::System : ThemeChoice::Light;
}

TextSize DisplaySettings::StoredTextSize() {
  const int v = DataManager::Inst()->GetIntValue(kTextSizeKey);
  // Only 0 and 2 are told apart; 1 and anything else, say 7, give Standard.
  return v == 0 ? TextSize::Small : v == 2 ? TextSize::Large : TextSize::Standard;
}

void DisplaySettings::ApplyStored() { Appearance::Apply(StoredTheme(), StoredTextSize()); }

void DisplaySettings::Choose(ThemeChoice theme) {
  // Apply takes both settings, so the size in use is passed along unchanged.
  Appearance::Apply(theme, Appearance::Size());
  // Stored as the enum's number, which StoredTheme reads back: Dark must stay 1 and System 2.
  DataManager::Inst()->SaveIntValue(kThemeKey, static_cast<int>(theme));
}

void DisplaySettings::Choose(TextSize size) {
  Appearance::Apply(Appearance::Theme(), size);
  DataManager::Inst()->SaveIntValue(kTextSizeKey, static_cast<int>(size));
}

std::string DisplaySettings::SystemNote() {
  switch (Appearance::System()) {
    case SystemScheme::Dark: return kSystemDark;
    case SystemScheme::Light: return kSystemLight;
    case SystemScheme::Unknown: break;
  }
  return kSystemUnknown;
}

}  // namespace ZarnGame
