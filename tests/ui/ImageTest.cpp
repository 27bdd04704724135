// Images as they reach the screen: colours, corners, fills, slices, tints and the grey
// material, and the textures that images of the same picture share.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include "platform/qt/ImageTextures.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

using namespace platform::ui;

namespace {

// A test builds a scene, takes a picture of the window with Shot and compares single pixels of it.
// Scenes that a test leaves standing are destroyed by UiTest::TearDown.
class ImageTest : public uitest::UiTest {
 protected:
  // Every call writes to the same file, so a picture lives on only in the QImage returned. RGB32
  // has no alpha, which leaves plain colours to compare. The save is checked with EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  QImage Shot() {
    const std::string file = uitest::ResourceDir() + "/image-test.png";
    EXPECT_TRUE(Window::Main().SaveScreenshot(file));
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  }
  // One image at (20, 20) on black.
  Node Scene(const std::string& image) {
    // The black ground is 540 by 1170, the size UiTest::SetUp gives the window, so pixels around
    // the image are known to be black. The offset of 20 is not added here: the QML passed in must
    // carry it.
    return uitest::MakeQml("import QtQuick\nimport Zarn\nRectangle { width: 540; height: 1170; color: \"black\"\n" +
                           image + "\n}");
  }
};

struct Sample {
  // May be negative, down to -20, to look at the ground left of or above the image.
  int x, y;  // from the image's top left corner
  const char* color;
};

// Adds the scene's offset of 20, so sample (2, 2) reads pixel (22, 22). Each channel may be off by
// 10, which leaves room for rounding and blended edges, so samples should differ by more than that
// from the colour a wrong drawing would give.
void ExpectSamples(const QImage& shot, const std::vector<Sample>& samples) {
  for (const Sample& s : samples) {
    SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y) + " " + s.color);
    const QColor want(s.color), got = shot.pixelColor(20 + s.x, 20 + s.y);
    EXPECT_NEAR(got.red(), want.red(), 10);
    EXPECT_NEAR(got.green(), want.green(), 10);
    EXPECT_NEAR(got.blue(), want.blue(), 10);
  }
}

// Samples sit in pairs a few pixels to either side of an expected edge. A width of 200 filled to
// 0.25 ends at 50, so 45 is red and 55 black; from the right it starts at 150, between 145 and
// 155. With a radius of 40, pixel (2, 2) is about 54 from the corner's centre at (40, 40) and
// stays black. A radius of 100 on a height of 40 becomes 20.
TEST_F(ImageTest, DrawsWhatItsSettingsSay) {
  struct Case {
    const char* name;
    // Properties of the ZImage only; the loop adds the element and its position.
    const char* image;
    // For pure red the full grey material gives 4c in each channel. Half the material lies midway:
    // red (255 + 76) / 2 is about a5, green and blue (0 + 76) / 2 are 26. An alpha of 80 over
    // black leaves red at 80.
    std::vector<Sample> samples;
  } cases[] = {
      {"a plain rectangle", "width: 100; height: 60; color: \"red\"",
       {{2, 2, "red"}, {97, 57, "red"}, {103, 30, "black"}, {50, 63, "black"}}},
      {"rounded corners cut the corner pixels only", "width: 200; height: 100; color: \"red\"; radius: 40",
       {{2, 2, "black"}, {197, 97, "black"}, {100, 1, "red"}, {1, 50, "red"}, {100, 50, "red"}, {198, 50, "red"}}},
      {"a radius past half the size is cut to it", "width: 200; height: 40; color: \"red\"; radius: 100",
       {{1, 2, "black"}, {20, 20, "red"}, {100, 1, "red"}, {198, 20, "red"}}},
      {"filled from the left", "width: 200; height: 50; color: \"red\"; type: 3; fillMethod: 0; fillAmount: 0.25",
       {{2, 25, "red"}, {45, 25, "red"}, {55, 25, "black"}, {190, 25, "black"}}},
      {"filled from the right",
       "width: 200; height: 50; color: \"red\"; type: 3; fillMethod: 0; fillOrigin: 1; fillAmount: 0.25",
       {{10, 25, "black"}, {145, 25, "black"}, {155, 25, "red"}, {198, 25, "red"}}},
      {"filled from the bottom", "width: 50; height: 200; color: \"red\"; type: 3; fillMethod: 1; fillAmount: 0.25",
       {{25, 10, "black"}, {25, 145, "black"}, {25, 155, "red"}, {25, 198, "red"}}},
      {"filled from the top",
       "width: 50; height: 200; color: \"red\"; type: 3; fillMethod: 1; fillOrigin: 1; fillAmount: 0.25",
       {{25, 2, "red"}, {25, 45, "red"}, {25, 55, "black"}}},
      {"nothing at a fill of 0", "width: 50; height: 50; color: \"red\"; type: 3; fillAmount: 0", {{25, 25, "black"}}},
      {"a rounded rectangle filled half keeps its left corners only",
       "width: 100; height: 100; color: \"red\"; radius: 30; type: 3; fillAmount: 0.5",
       {{1, 1, "black"}, {1, 50, "red"}, {45, 50, "red"}, {55, 50, "black"}, {45, 1, "red"}}},
      {"the grey material mixes the colour with its grey", "width: 50; height: 50; color: \"red\"; materialValue: 1",
       {{25, 25, "#575757"}}},
      {"a transparent colour draws nothing", "width: 50; height: 50; color: \"transparent\"", {{25, 25, "black"}}},
      {"a sprite tinted by the colour", "width: 40; height: 40; source: \"Sprites/white\"; color: \"#00ff00\"",
       {{2, 2, "#00ff00"}, {37, 37, "#00ff00"}, {43, 20, "black"}}},
      {"the colour's alpha fades the sprite", "width: 40; height: 40; source: \"Sprites/white\"; color: \"#80ff0000\"",
       {{20, 20, "#800000"}}},
      {"the grey material turns the sprite's colours grey",
       "width: 40; height: 40; source: \"Sprites/red-test\"; materialValue: 1", {{20, 20, "#4c4c4c"}}},
      {"half the material, half the way", "width: 40; height: 40; source: \"Sprites/red-test\"; materialValue: 0.5",
       {{20, 20, "#a52626"}}},
      {"a round sprite leaves its corners out", "width: 100; height: 100; source: \"Sprites/round\"",
       {{50, 50, "white"}, {3, 3, "black"}, {96, 96, "black"}, {50, 6, "white"}}},
      {"kept in proportion, the sprite is centred",
       "width: 200; height: 100; source: \"Sprites/round\"; color: \"red\"; preserveAspect: true",
       {{100, 50, "red"}, {20, 50, "black"}, {180, 50, "black"}, {56, 50, "red"}}},
      {"stretched, the sprite fills the item", "width: 200; height: 100; source: \"Sprites/round\"; color: \"red\"",
       {{20, 50, "red"}, {180, 50, "red"}, {2, 2, "black"}}},
      {"nine slices keep the corners and stretch the edges",
       "width: 400; height: 100; source: \"Sprites/rounded\"; type: 1; sliceBorder: 20; color: \"blue\"",
       {{200, 50, "blue"}, {1, 1, "black"}, {398, 98, "black"}, {200, 5, "blue"}, {5, 50, "blue"}, {20, 20, "blue"}}},
  };
  // Two rows name this sprite, so it must be on disk before the loop. It is one flat colour, so
  // stretching it from 8 to 40 pixels cannot change the sample.
  QImage red(8, 8, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(uitest::ResourceDir() + "/Sprites/red-test.png")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node scene = Scene(std::string("ZImage { x: 20; y: 20; ") + c.image + " }");
    // A row whose QML does not load ends the whole test, and the rows after it do not run.
    ASSERT_TRUE(scene.Valid());
    ExpectSamples(Shot(), c.samples);
    // All scenes hang under the same window root; without this, the grounds and images of earlier
    // rows would pile up there.
    scene.Destroy();
    Application::ProcessEvents();
  }
}

TEST_F(ImageTest, CornersFollowTheScaleTheImageIsShownAt) {
  // A canvas shows its layout at half size: the corners keep their place on screen.
  Scene(R"(Item { scale: 0.5; transformOrigin: Item.TopLeft; x: 20; y: 20
    ZImage { width: 400; height: 200; color: "red"; radius: 60 } })");
  // At half scale the 400 by 200 image covers 200 by 100 pixels and its radius of 60 shows as 30.
  // Pixel (6, 6) is about 34 from the corner's centre at (30, 30), so it is black; (16, 1) is
  // about 32 away and black too.
  ExpectSamples(Shot(), {{-19, -19, "black"}, {1, 1, "black"}, {6, 6, "black"}, {16, 1, "black"}, {100, 50, "red"}, {100, 1, "red"},
                         {1, 50, "red"}, {193, 93, "black"}, {198, 50, "red"}, {202, 50, "black"}});
}

// One image is changed step by step and keeps its earlier settings, so each picture depends on the
// steps before it.
TEST_F(ImageTest, ChangesShowOnTheNextPicture) {
  Node scene = Scene(R"(ZImage { objectName: "I"; x: 20; y: 20; width: 100; height: 100; color: "red" })");
  ImageElement img = ImageElement::Of(scene.Find("I"));
  ASSERT_TRUE(img);
  ExpectSamples(Shot(), {{50, 50, "red"}, {150, 50, "black"}});
  img.node().SetSize({200, 100});
  ExpectSamples(Shot(), {{150, 50, "red"}});
  img.SetColor(Color{0, 0, 1, 1});
  img.SetType(ImageType::Filled);
  img.SetFillAmount(0.5f);
  // Half of the new width of 200 ends at 100, between the samples at 95 and 105.
  ExpectSamples(Shot(), {{50, 50, "blue"}, {95, 50, "blue"}, {105, 50, "black"}});
  img.SetSprite(Sprite::FromFile(uitest::ResourceDir() + "/Sprites/round.png"));
  // The type is still Filled, so the amount must go back to 1 for the sprite to show whole.
  img.SetFillAmount(1);
  ExpectSamples(Shot(), {{100, 50, "blue"}, {2, 2, "black"}});
  // An empty sprite turns the image back into a plain rectangle: the corner the round picture left
  // black is blue again, and the colour has stayed.
  img.SetSprite(Sprite());
  ExpectSamples(Shot(), {{2, 2, "blue"}});
}

TEST_F(ImageTest, ImagesOfTheSamePictureAndLookShareOneTexture) {
  using platform::ui::qt::LiveImageTextures;
  Window::Main().Render();
  // Counts are compared with this start value, not with zero, so textures that are already alive
  // do not matter.
  const int before = LiveImageTextures();
  std::string many;
  // The last row starts at 950 and is at most 59 high, so all 60 images lie inside the window. The
  // rounded rectangles differ in height, from 40 to 59, and must still share one texture; the
  // tinted sprites share the second.
  for (int i = 0; i < 20; ++i) {
    const std::string y = std::to_string(i * 50);
    many += "ZImage { y: " + y + "; width: 60; height: 40; source: \"Sprites/round\"; color: \"#4c7cf3\" }\n";
    many += "ZImage { x: 100; y: " + y + "; width: 300; height: " + std::to_string(40 + i) +
            "; color: \"white\"; radius: 16 }\n";
    many += "ZImage { x: 420; y: " + y + "; width: 100; height: 40; color: \"white\" }\n";  // no texture at all
  }
  Node scene = Scene("Item {\n" + many + "}");
  Window::Main().Render();
  EXPECT_EQ(LiveImageTextures(), before + 2);

  // Same sprite and size as before but another colour, which needs a texture of its own.
  Node other = Scene(R"(ZImage { width: 60; height: 40; source: "Sprites/round"; color: "#ffb547" })");
  Window::Main().Render();
  EXPECT_EQ(LiveImageTextures(), before + 3);

  // A texture goes with the last image that draws with it.
  scene.Destroy();
  other.Destroy();
  Application::ProcessEvents();
  Window::Main().Render();
  EXPECT_EQ(LiveImageTextures(), before);
}

}  // namespace
