#pragma once
// The look the user chose: light, dark or the system's scheme, and the text size. The
// templates follow it live through the module Zarn's `Theme` (colours by role, the text
// scale); code that sets a colour itself reads it with Colour.
#include <functional>
#include <string_view>

#include "platform/ui/Types.h"

namespace platform::ui {

enum class ThemeChoice { Light = 0, Dark = 1, System = 2 };
enum class TextSize { Small = 0, Standard = 1, Large = 2 };
// What the desktop says about its own scheme; Unknown when it says nothing we can read.
enum class SystemScheme { Unknown, Light, Dark };

class Appearance {
 public:
  static void Apply(ThemeChoice theme, TextSize size);
  static ThemeChoice Theme();
  static TextSize Size();
  // Whether the dark colours are in use now (a System choice follows the desktop).
  static bool Dark();
  static SystemScheme System();
  // The factor on every template text size; Standard is exactly 1.
  static double TextScale(TextSize size);
  // The role's colour in the theme in use (platform/core/Palette.cpp); black for an unknown role.
  static Color Colour(std::string_view role);
  // Called after the theme in use changed by itself (the desktop's scheme changed).
  static void OnSystemChanged(std::function<void()> listener);
};

}  // namespace platform::ui
