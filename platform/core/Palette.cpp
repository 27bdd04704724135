#include "platform/core/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {
namespace {
// Grounds first, then texts. Translucent grounds (scrims, tips) lie over the app itself.
constexpr std::array kColours = {
    PaletteColour{"surface", "#FFFFFF", "#1D2029"},
    PaletteColour{"page", "#F2F4F8", "#121419"},
    PaletteColour{"chatGround", "#F3F5FA", "#121419"},
    PaletteColour{"baseGround", "#F5F7FB", "#121419"},
    PaletteColour{"canvasGround", "#F4F6FA", "#121419"},
    PaletteColour{"letterbox", "#E9EDF5", "#0B0C10"},
    PaletteColour{"muted", "#E9EDF5", "#2A2F3B"},
    PaletteColour{"inputGround", "#EEF1F7", "#262A35"},
    PaletteColour{"track", "#E6EAF2", "#2A2F3B"},
    PaletteColour{"line", "#E3E7F0", "#2E3340"},
    PaletteColour{"accentSoft", "#EEF3FF", "#1C2640"},
    PaletteColour{"accentChip", "#E8EEFD", "#22305A"},
    PaletteColour{"answerGround", "#F3F6FD", "#20273A"},
    PaletteColour{"loadingTrack", "#D5DEF5", "#2A3552"},
    PaletteColour{"greenSoft", "#E6F7EF", "#14332A"},
    PaletteColour{"amberSoft", "#FFF3DC", "#3A2E14"},
    PaletteColour{"orangeSoft", "#FFF3E3", "#3A2A18"},
    PaletteColour{"accent", "#4C7CF3", "#3A63D6"},
    PaletteColour{"accentOff", "#AEBBD6", "#3A4258"},
    PaletteColour{"controlOff", "#C3CADB", "#4A5163"},
    PaletteColour{"switchOff", "#C9CED8", "#4A5163"},
    PaletteColour{"knob", "#FFFFFF", "#FFFFFF"},
    PaletteColour{"danger", "#E5484D", "#C43539"},
    PaletteColour{"dangerOff", "#F0A5A7", "#5A2E30"},
    PaletteColour{"wechat", "#07C160", "#067A3C"},
    PaletteColour{"wechatOff", "#8FD9B0", "#2E5A43"},
    PaletteColour{"amber", "#FFB547", "#A35A00"},
    PaletteColour{"guideGreen", "#35C28F", "#35C28F"},
    PaletteColour{"guideRed", "#F36C6C", "#F36C6C"},
    PaletteColour{"scrollHandle", "#A0A0A0", "#6A7080"},
    PaletteColour{"scrimLight", "#66000000", "#66000000"},
    PaletteColour{"scrim", "#99000000", "#99000000"},
    PaletteColour{"scrimDark", "#CC000000", "#CC000000"},
    PaletteColour{"guideScrim", "#CC0B1530", "#CC0B1530"},
    PaletteColour{"tipGround", "#D9202020", "#D9202020"},
    PaletteColour{"awaitGround", "#E6202020", "#E6202020"},
    PaletteColour{"dotOn", "#FFFFFF", "#FFFFFF"},
    PaletteColour{"dotOff", "#66FFFFFF", "#66FFFFFF"},
    PaletteColour{"codeGround", "#EEF1F7", "#262A35"},
    PaletteColour{"rule", "#C9D0DE", "#3A4050"},
    PaletteColour{"selection", "#594C7CF3", "#597EA0F7"},
    PaletteColour{"ink", "#1F2A44", "#E7EAF1"},
    PaletteColour{"ink2", "#4A5573", "#BAC1D1"},
    PaletteColour{"ink3", "#6B7691", "#A3ACBF"},
    PaletteColour{"hint", "#9AA3B8", "#959EB2"},
    PaletteColour{"placeholder", "#A5ADBF", "#959EB2"},
    PaletteColour{"inputPlaceholder", "#7F7F7F", "#959EB2"},
    PaletteColour{"tabOff", "#8A93A8", "#959EB2"},
    PaletteColour{"chevron", "#AEB6C8", "#959EB2"},
    PaletteColour{"inkOff", "#D5D9E2", "#5A6070"},
    PaletteColour{"quote", "#6B758E", "#A3ACBF"},
    PaletteColour{"accentText", "#4C7CF3", "#8CABF8"},
    PaletteColour{"wechatText", "#07C160", "#3DD68C"},
    PaletteColour{"greenText", "#1FA971", "#4CD19A"},
    PaletteColour{"amberText", "#C98A12", "#E5B54A"},
    PaletteColour{"orangeText", "#E08A1E", "#F0A85A"},
    PaletteColour{"dangerText", "#E0453A", "#FF8077"},
    PaletteColour{"errorText", "#E5484D", "#FF8077"},
    PaletteColour{"onAccent", "#FFFFFF", "#FFFFFF"},
    PaletteColour{"cardInk", "#E8EEFF", "#E8EEFF"},
    PaletteColour{"cardGold", "#FFE08A", "#FFE08A"},
    PaletteColour{"textShadow", "#40000000", "#40000000"},
    PaletteColour{"link", "#E02929", "#FF8077"},
};

// Every text colour on every ground it can be drawn on.
constexpr std::array kPairs = {
    TextOnGround{"ink", "surface"},
    TextOnGround{"ink", "page"},
    TextOnGround{"ink", "chatGround"},
    TextOnGround{"ink", "baseGround"},
    TextOnGround{"ink", "canvasGround"},
    TextOnGround{"ink", "inputGround"},
    TextOnGround{"ink", "accentSoft"},
    TextOnGround{"ink", "accentChip"},
    TextOnGround{"ink", "answerGround"},
    TextOnGround{"ink2", "surface"},
    TextOnGround{"ink2", "page"},
    TextOnGround{"ink2", "chatGround"},
    TextOnGround{"ink2", "baseGround"},
    TextOnGround{"ink2", "canvasGround"},
    TextOnGround{"ink2", "inputGround"},
    TextOnGround{"ink2", "accentSoft"},
    TextOnGround{"ink2", "accentChip"},
    TextOnGround{"ink2", "answerGround"},
    TextOnGround{"ink3", "surface"},
    TextOnGround{"ink3", "page"},
    TextOnGround{"ink3", "chatGround"},
    TextOnGround{"ink3", "baseGround"},
    TextOnGround{"ink3", "canvasGround"},
    TextOnGround{"ink3", "inputGround"},
    TextOnGround{"ink3", "accentSoft"},
    TextOnGround{"ink3", "accentChip"},
    TextOnGround{"ink3", "answerGround"},
    TextOnGround{"hint", "surface"},
    TextOnGround{"hint", "page"},
    TextOnGround{"hint", "chatGround"},
    TextOnGround{"hint", "baseGround"},
    TextOnGround{"hint", "canvasGround"},
    TextOnGround{"hint", "inputGround"},
    TextOnGround{"hint", "accentSoft"},
    TextOnGround{"hint", "accentChip"},
    TextOnGround{"hint", "answerGround"},
    TextOnGround{"accentText", "surface"},
    TextOnGround{"accentText", "page"},
    TextOnGround{"accentText", "chatGround"},
    TextOnGround{"accentText", "baseGround"},
    TextOnGround{"accentText", "canvasGround"},
    TextOnGround{"accentText", "inputGround"},
    TextOnGround{"accentText", "accentSoft"},
    TextOnGround{"accentText", "accentChip"},
    TextOnGround{"accentText", "answerGround"},
    TextOnGround{"placeholder", "surface"},
    TextOnGround{"placeholder", "inputGround"},
    TextOnGround{"inputPlaceholder", "surface"},
    TextOnGround{"inputPlaceholder", "inputGround"},
    TextOnGround{"tabOff", "surface"},
    TextOnGround{"chevron", "surface"},
    TextOnGround{"quote", "surface"},
    TextOnGround{"quote", "answerGround"},
    TextOnGround{"ink", "codeGround"},
    TextOnGround{"onAccent", "accent"},
    TextOnGround{"onAccent", "danger"},
    TextOnGround{"onAccent", "wechat"},
    TextOnGround{"onAccent", "amber"},
    TextOnGround{"greenText", "greenSoft"},
    TextOnGround{"amberText", "amberSoft"},
    TextOnGround{"orangeText", "orangeSoft"},
    TextOnGround{"dangerText", "surface"},
    TextOnGround{"errorText", "surface"},
    TextOnGround{"wechatText", "surface"},
    TextOnGround{"link", "surface"},
    TextOnGround{"ink2", "muted"},
};

constexpr std::array kLightShortfalls = {
    TextOnGround{"ink3", "page"},
    TextOnGround{"ink3", "chatGround"},
    TextOnGround{"ink3", "baseGround"},
    TextOnGround{"ink3", "canvasGround"},
    TextOnGround{"ink3", "inputGround"},
    TextOnGround{"ink3", "accentSoft"},
    TextOnGround{"ink3", "accentChip"},
    TextOnGround{"ink3", "answerGround"},
    TextOnGround{"hint", "surface"},
    TextOnGround{"hint", "page"},
    TextOnGround{"hint", "chatGround"},
    TextOnGround{"hint", "baseGround"},
    TextOnGround{"hint", "canvasGround"},
    TextOnGround{"hint", "inputGround"},
    TextOnGround{"hint", "accentSoft"},
    TextOnGround{"hint", "accentChip"},
    TextOnGround{"hint", "answerGround"},
    TextOnGround{"accentText", "surface"},
    TextOnGround{"accentText", "page"},
    TextOnGround{"accentText", "chatGround"},
    TextOnGround{"accentText", "baseGround"},
    TextOnGround{"accentText", "canvasGround"},
    TextOnGround{"accentText", "inputGround"},
    TextOnGround{"accentText", "accentSoft"},
    TextOnGround{"accentText", "accentChip"},
    TextOnGround{"accentText", "answerGround"},
    TextOnGround{"placeholder", "surface"},
    TextOnGround{"placeholder", "inputGround"},
    TextOnGround{"inputPlaceholder", "surface"},
    TextOnGround{"inputPlaceholder", "inputGround"},
    TextOnGround{"tabOff", "surface"},
    TextOnGround{"chevron", "surface"},
    TextOnGround{"quote", "answerGround"},
    TextOnGround{"onAccent", "accent"},
    TextOnGround{"onAccent", "danger"},
    TextOnGround{"onAccent", "wechat"},
    TextOnGround{"onAccent", "amber"},
    TextOnGround{"greenText", "greenSoft"},
    TextOnGround{"amberText", "amberSoft"},
    TextOnGround{"orangeText", "orangeSoft"},
    TextOnGround{"dangerText", "surface"},
    TextOnGround{"errorText", "surface"},
    TextOnGround{"wechatText", "surface"},
};

double Channel(int v) {
  const double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Relative luminance of "#RRGGBB" (the colour part of "#AARRGGBB"); negative when malformed.
double Luminance(std::string_view hex) {
  if ((hex.size() != 7 && hex.size() != 9) || hex[0] != '#') return -1;
  const std::string_view rgb = hex.substr(hex.size() - 6);
  int v[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = HexDigit(rgb[2 * i]), lo = HexDigit(rgb[2 * i + 1]);
    if (hi < 0 || lo < 0) return -1;
    v[i] = hi * 16 + lo;
  }
  return 0.2126 * Channel(v[0]) + 0.7152 * Channel(v[1]) + 0.0722 * Channel(v[2]);
}

}  // namespace

std::span<const PaletteColour> PaletteColours() { return kColours; }
std::span<const TextOnGround> PaletteTextPairs() { return kPairs; }
std::span<const TextOnGround> PaletteLightShortfalls() { return kLightShortfalls; }

const PaletteColour* FindPaletteColour(std::string_view role) {
  auto it = std::find_if(kColours.begin(), kColours.end(), [&](const PaletteColour& c) { return c.role == role; });
  return it == kColours.end() ? nullptr : &*it;
}

std::optional<std::string_view> ColourOf(std::string_view role, bool dark) {
  const PaletteColour* c = FindPaletteColour(role);
  if (!c) return std::nullopt;
  return dark ? c->dark : c->light;
}

double ContrastRatio(std::string_view a, std::string_view b) {
  const double la = Luminance(a), lb = Luminance(b);
  if (la < 0 || lb < 0) return 0;
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace platform
