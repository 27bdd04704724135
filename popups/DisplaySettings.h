#pragma once
// The look the user chose in the settings: the theme (light, dark or the system's) and the
// text size, stored and applied again at every start.
#include <string>

#include "platform/ui/Appearance.h"

namespace ZarnGame {

class DisplaySettings {
 public:
  static constexpr const char* kThemeKey = "themeMode";    // 0 light, 1 dark, 2 the system's
  static constexpr const char* kTextSizeKey = "fontSize";  // 0 small, 1 standard, 2 large
  static constexpr const char* kSystemUnknown = "未检测到系统的深浅色设置，跟随系统时使用浅色";
  static constexpr const char* kSystemDark = "系统当前为深色";
  static constexpr const char* kSystemLight = "系统当前为浅色";

  // The stored choices (an unknown value reads as the default: light, standard).
  static platform::ui::ThemeChoice StoredTheme();
  static platform::ui::TextSize StoredTextSize();
  static void ApplyStored();
  // Applies the choice at once and stores it.
  static void Choose(platform::ui::ThemeChoice theme);
  static void Choose(platform::ui::TextSize size);
  // What the desktop says about its scheme, as the settings tell it.
  static std::string SystemNote();
};

}  // namespace ZarnGame
