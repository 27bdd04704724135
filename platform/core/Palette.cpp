/*
 * Keeps one constant table of colours by role, each with a light and a dark value, and works out
 * how well a text reads on a ground. FindPaletteColour finds a row by its role and ColourOf picks
 * the theme's column from it. The pair lists hold role names, not colours, so both names of a pair
 * have to go through ColourOf before ContrastRatio can measure them. The two combined lists are
 * built from the constant tables on first use and never change afterwards, so calls may come in
 * any order.
 */
#include "platform/core/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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
    PaletteColour{"violetSoft", "#EFEAFD", "#2A2342"},
    PaletteColour{"dangerSoft", "#FDECEB", "#3A1E1E"},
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
    PaletteColour{"violetText", "#6A3CE0", "#B49BFA"},
    PaletteColour{"dangerText", "#E0453A", "#FF8077"},
    PaletteColour{"errorText", "#E5484D", "#FF8077"},
    PaletteColour{"onAccent", "#FFFFFF", "#FFFFFF"},
    PaletteColour{"cardInk", "#E8EEFF", "#E8EEFF"},
    PaletteColour{"cardGold", "#FFE08A", "#FFE08A"},
    PaletteColour{"textShadow", "#40000000", "#40000000"},
    PaletteColour{"link", "#E02929", "#FF8077"},
};

// The texts of the screens, each readable on every ground a screen has.
constexpr std::array<std::string_view, 5> kBodyTexts = {"ink", "ink2", "ink3", "hint", "accentText"};
// Each ground here is paired with every body text, so one more name adds five pairs to
// PaletteTextPairs. The size is written out and has to grow with the list: a tenth name under size
// 9 does not compile, while a size too large leaves empty names at the end.
constexpr std::array<std::string_view, 9> kScreenGrounds = {
    "surface", "page", "chatGround", "baseGround", "canvasGround", "inputGround", "accentSoft", "accentChip", "answerGround"};
// The other texts, on the grounds they are drawn on.
constexpr std::array kOtherPairs = {
    TextOnGround{"quote", "surface"},
    TextOnGround{"ink", "codeGround"},
    TextOnGround{"link", "surface"},
    TextOnGround{"ink2", "muted"},
    TextOnGround{"violetText", "violetSoft"},
};
// Pairs the light theme has always drawn under 4.5:1 and keeps so: brand and accent buttons,
// coloured labels on their tints, placeholders and the chevron.
constexpr std::array kOtherPairsShortInLight = {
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
// Body texts the light theme draws under 4.5:1 on the screen grounds, but for one ground.
struct ShortText {
  // Has to be one of kBodyTexts too, or the shortfalls would hold pairs that PaletteTextPairs does
  // not list.
  std::string_view text;
  std::string_view except;  // the ground it does read on, if any
};
constexpr std::array kBodyTextsShortInLight = {
    ShortText{"ink3", "surface"},
    ShortText{"hint", ""},
    ShortText{"accentText", ""},
};


// Turns one 8-bit sRGB channel (0 to 255) into linear light from 0 to 1, since luminance is a
// weighted sum of linear values. For example 128 is 0.502 as stored but about 0.216 in linear
// light.
double Channel(int v) {
  const double c = v / 255.0;
  // The straight part near black covers 0 to 10 (10 / 255 = 0.0392); from 11 up the power curve
  // applies.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The digit's value, 0 to 15 in either case of letter, or -1 for any other character, which
// Luminance takes as a malformed colour.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Relative luminance of "#RRGGBB" (the colour part of "#AARRGGBB"); negative when malformed.
double Luminance(std::string_view hex) {
  // The length is tested first, so hex[0] is not read from an empty view.
  if ((hex.size() != 7 && hex.size() != 9) || hex[0] != '#') return -1;
  // The last six digits are the colour in both forms, so alpha plays no part: "#99000000" measures
  // as plain black.
  const std::string_view rgb = hex.substr(hex.size() - 6);
  int v[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = HexDigit(rgb[2 * i]), lo = HexDigit(rgb[2 * i + 1]);
    if (hi < 0 || lo < 0) return -1;
    // Two digits make one channel: "4C" is 4 * 16 + 12 = 76.
    v[i] = hi * 16 + lo;
  }
  // The weights add up to 1, so white gives 1 and black 0, and a negative result is free to mean
  // malformed.
  return 0.2126 * Channel(v[0]) + 0.7152 * Channel(v[1]) + 0.0722 * Channel(v[2]);
}

}  // namespace

std::span<const PaletteColour> PaletteColours() { return kColours; }
// Every body text on every screen ground (5 * 9 = 45), then the 5 other pairs and the 17 that fall
// short in light: 67 in all.
std::span<const TextOnGround> PaletteTextPairs() {
  // Static, because the returned span only points into the vector; it is filled once, on the first
  // call, and lives until the program ends.
  static const std::vector<TextOnGround> pairs = [] {
    std::vector<TextOnGround> all;
    for (std::string_view text : kBodyTexts)
      for (std::string_view ground : kScreenGrounds) all.push_back({text, ground});
    all.insert(all.end(), kOtherPairs.begin(), kOtherPairs.end());
    // The light shortfalls are listed here as well, so their dark colours are among the pairs a
    // caller goes through.
    all.insert(all.end(), kOtherPairsShortInLight.begin(), kOtherPairsShortInLight.end());
    return all;
  }();
  return pairs;
}
std::span<const TextOnGround> PaletteLightShortfalls() {
  static const std::vector<TextOnGround> pairs = [] {
    std::vector<TextOnGround> all;
    // ink3 is excepted on surface, so it gives eight pairs out of the nine grounds.
    for (const ShortText& t : kBodyTextsShortInLight)
      for (std::string_view ground : kScreenGrounds)
        if (ground != t.except) all.push_back({t.text, ground});
    all.insert(all.end(), kOtherPairsShortInLight.begin(), kOtherPairsShortInLight.end());
    return all;
  }();
  return pairs;
}

// Goes through the table in order and compares names exactly, case included, so the first of two
// rows with one role would win. The pointer leads into the constant table: it stays valid for the
// whole run and is not the caller's to free.
const PaletteColour* FindPaletteColour(std::string_view role) {
  auto it = std::find_if(kColours.begin(), kColours.end(), [&](const PaletteColour& c) { return c.role == role; });
  return it == kColours.end() ? nullptr : &*it;
}

std::optional<std::string_view> ColourOf(std::string_view role, bool dark) {
  const PaletteColour* c = FindPaletteColour(role);
  if (!c) return std::nullopt;
  // The view points at a string literal, so it may be kept after the call.
  return dark ? c->dark : c->light;
}

// The order of the two colours makes no difference, as the lighter one always goes on top.
double ContrastRatio(std::string_view a, std::string_view b) {
  const double la = Luminance(a), lb = Luminance(b);
  if (la < 0 || lb < 0) return 0;
  // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21, and two
  // equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace platform
