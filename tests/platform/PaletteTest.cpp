// The palette: every text stays readable on every ground it is drawn on (WCAG 2 contrast of
// at least 4.5:1) in the dark theme, and in the light one except the pairs it always had;
// the templates take their colours from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/Palette.h"

namespace {

namespace fs = std::filesystem;
constexpr double kMinContrast = 4.5;

std::string Name(const platform::TextOnGround& p) { return std::string(p.text) + " on " + std::string(p.ground); }

double Ratio(const platform::TextOnGround& p, bool dark) {
  return platform::ContrastRatio(*platform::ColourOf(p.text, dark), *platform::ColourOf(p.ground, dark));
}

TEST(PaletteTest, ContrastRatioFollowsWcag) {
  EXPECT_NEAR(platform::ContrastRatio("#000000", "#FFFFFF"), 21.0, 1e-9);
  EXPECT_NEAR(platform::ContrastRatio("#FFFFFF", "#000000"), 21.0, 1e-9);
  EXPECT_NEAR(platform::ContrastRatio("#4C7CF3", "#4C7CF3"), 1.0, 1e-9);
  EXPECT_NEAR(platform::ContrastRatio("#777777", "#FFFFFF"), 4.48, 0.01);
  EXPECT_EQ(platform::ContrastRatio("#12345", "#FFFFFF"), 0);
  EXPECT_EQ(platform::ContrastRatio("#GG0000", "#FFFFFF"), 0);
}

TEST(PaletteTest, EveryRoleHasBothColoursAndEveryPairKnownRoles) {
  std::set<std::string_view> roles;
  for (const auto& c : platform::PaletteColours()) {
    EXPECT_TRUE(roles.insert(c.role).second) << c.role << " twice";
    EXPECT_GT(platform::ContrastRatio(c.light, c.light), 0) << c.role << " light " << c.light;
    EXPECT_GT(platform::ContrastRatio(c.dark, c.dark), 0) << c.role << " dark " << c.dark;
  }
  for (const auto& p : platform::PaletteTextPairs()) {
    EXPECT_TRUE(platform::FindPaletteColour(p.text)) << Name(p);
    EXPECT_TRUE(platform::FindPaletteColour(p.ground)) << Name(p);
  }
  EXPECT_FALSE(platform::ColourOf("noSuchRole", false));
}

TEST(PaletteTest, EveryTextIsReadableOnItsGroundsInTheDarkTheme) {
  for (const auto& p : platform::PaletteTextPairs()) EXPECT_GE(Ratio(p, true), kMinContrast) << Name(p);
}

TEST(PaletteTest, EveryLightTextIsReadableButTheKeptShortfalls) {
  std::set<std::string> kept;
  for (const auto& p : platform::PaletteLightShortfalls()) kept.insert(Name(p));
  std::set<std::string> pairs;
  for (const auto& p : platform::PaletteTextPairs()) {
    pairs.insert(Name(p));
    if (!kept.count(Name(p))) EXPECT_GE(Ratio(p, false), kMinContrast) << Name(p);
  }
  // A kept pair is one that is drawn, and one that still falls short (else it leaves the list).
  for (const auto& p : platform::PaletteLightShortfalls()) {
    EXPECT_TRUE(pairs.count(Name(p))) << Name(p) << " is not a pair of the palette";
    EXPECT_LT(Ratio(p, false), kMinContrast) << Name(p) << " reads well now";
  }
}

// The templates that follow the theme name palette roles only, and hold no colour of their own.
TEST(PaletteTest, TemplatesTakeTheirColoursFromThePalette) {
  // Stand-ins for others' screens (the WeChat and ad SDKs) and the membership screen, whose
  // dark-and-gold look is the same in both themes.
  const std::set<std::string> ownLook = {"WeChatSheets.qml", "AdScreens.qml", "UserSubsView.qml", "SubsItem.qml"};
  const std::regex role(R"(Theme\.c\.([A-Za-z0-9]+))");
  const std::regex literal(R"re("#[0-9A-Fa-f]{6}")re");
  const std::regex plainWhite(R"re(\bcolor: *"white")re");
  int uses = 0;
  for (const fs::path dir : {fs::path(ZARN_SOURCE_DIR) / "resources/UI", fs::path(ZARN_SOURCE_DIR) / "platform/qt/qml"}) {
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.path().extension() != ".qml" || ownLook.count(e.path().filename().string())) continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      for (auto it = std::sregex_iterator(s.begin(), s.end(), role); it != std::sregex_iterator(); ++it, ++uses)
        EXPECT_TRUE(platform::FindPaletteColour((*it)[1].str())) << e.path().filename() << ": " << (*it)[0];
      std::smatch m;
      EXPECT_FALSE(std::regex_search(s, m, literal)) << e.path().filename() << " holds " << m.str();
    }
  }
  EXPECT_GT(uses, 250);
}

}  // namespace
