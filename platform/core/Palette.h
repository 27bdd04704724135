#pragma once
// The app's colours, light and dark, by role. The templates read them through the module
// Zarn's `Theme` (platform/qt/Theme.h), the few colours set from code through ColourOf. The
// light column is the app's original look; the dark one is drawn to be read at night.
#include <optional>
#include <span>
#include <string_view>

namespace platform {

struct PaletteColour {
  std::string_view role;
  std::string_view light;  // "#RRGGBB" or "#AARRGGBB"
  std::string_view dark;
};

// A text colour and the ground it is drawn on somewhere in the app.
struct TextOnGround {
  std::string_view text;
  std::string_view ground;
};

std::span<const PaletteColour> PaletteColours();
std::span<const TextOnGround> PaletteTextPairs();
// The light theme's pairs that are drawn under 4.5:1 and kept so: the app's accent and brand
// buttons, placeholders and the chevron, as the light look has always been.
std::span<const TextOnGround> PaletteLightShortfalls();

const PaletteColour* FindPaletteColour(std::string_view role);
// The role's colour in the given theme, or nothing for an unknown role.
std::optional<std::string_view> ColourOf(std::string_view role, bool dark);

// WCAG 2 contrast ratio of two opaque "#RRGGBB" colours (1 to 21); 0 for a malformed one.
double ContrastRatio(std::string_view a, std::string_view b);

}  // namespace platform
