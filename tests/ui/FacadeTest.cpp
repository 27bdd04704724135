// The element facade over the scene: rectangles, texts, images, inputs, toggles, groups.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/ScrollArea.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

using namespace platform::ui;

namespace {

// Checks the element wrappers against a live scene: the tests build small trees from QML text or
// with Node::Create, wrap the nodes with the Of functions, change them and read back values,
// geometry or recorded callbacks. Rectangle values follow anchors and pivots with y pointing up,
// while scene geometry has y pointing down from the top left, so many expected numbers are
// conversions between the two. The tests share the main window, and the canvas sizes they expect
// depend on its size.
class FacadeTest : public uitest::UiTest {};

// The expected numbers of the two rectangle tests are worked out from this 1000 x 2000 parent and
// its child.
constexpr const char* kParent = R"(import QtQuick
Item { objectName: "P"; width: 1000; height: 2000
  Item { objectName: "C"; x: 100; y: 300; width: 200; height: 50 }
})";

TEST_F(FacadeTest, RectangleValuesMapOntoTheSceneWithYUp) {
  struct Case {
    const char* name;
    // The size is the anchor span times the parent plus sizeDelta, and pos moves the pivot away
    // from the anchor. Bottom-right corner: the pivot lands at x 1000 - 10 = 990 and y 2000 - 20 =
    // 1980, so the top left is 990 - 200 = 790 and 1980 - 50 = 1930. Stretched with margins: the
    // width is 1000 - 40 = 960.
    Vec2 anchorMin, anchorMax, pivot, pos, sizeDelta;
    float x, y, w, h;  // scene geometry, y down
  } cases[] = {
      {"top-left", {0, 1}, {0, 1}, {0, 1}, {100, -300}, {200, 50}, 100, 300, 200, 50},
      {"centre, centred pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 50}, 400, 975, 200, 50},
      {"centre, moved up", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {200, 50}, 400, 875, 200, 50},
      {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-10, 20}, {200, 50}, 790, 1930, 200, 50},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}, 20, 50, 960, 1900},
      {"stretched across, top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 80}, 0, 10, 1000, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh parent for each case, destroyed at the end, so no anchors carry over from the one
    // before.
    Node p = uitest::MakeQml(kParent);
    Node n = p.Find("C");
    n.SetAnchors(c.anchorMin, c.anchorMax);
    n.SetPivot(c.pivot);
    n.SetSizeDelta(c.sizeDelta);
    n.SetAnchoredPosition(c.pos);
    EXPECT_FLOAT_EQ(n.SceneX(), c.x);
    EXPECT_FLOAT_EQ(n.SceneY(), c.y);
    EXPECT_EQ(n.Size(), (Vec2{c.w, c.h}));
    EXPECT_EQ(n.AnchoredPosition(), c.pos);
    p.Destroy();
  }
}

TEST_F(FacadeTest, StretchedNodeFollowsItsParentAndUndeclaredNodeReadsTopLeft) {
  Node p = uitest::MakeQml(kParent);
  Node c = p.Find("C");
  // Without declared anchors a node counts from its parent's top-left corner.
  EXPECT_EQ(c.AnchoredPosition(), (Vec2{100, -300}));
  // With both anchors on one point the span is zero and sizeDelta is the size itself.
  EXPECT_EQ(c.SizeDelta(), (Vec2{200, 50}));
  c.SetAnchors({0, 0}, {1, 1});
  c.SetPivot({0.5f, 0.5f});
  c.SetSizeDelta({-100, -100});
  c.SetAnchoredPosition({0, 0});
  // The child is resized without being touched: 600 - 100 = 500 wide and centred, so it starts at
  // 300 - 250 = 50.
  p.SetProperty("width", 600.0);
  EXPECT_EQ(c.Size(), (Vec2{500, 1900}));
  EXPECT_FLOAT_EQ(c.SceneX(), 50);
}

TEST_F(FacadeTest, WorldOriginIsTheCanvasMiddle) {
  Node canvas = uitest::MakeQml(R"(import QtQuick
Item { objectName: "Canvas"; Item { objectName: "Layer"; anchors.fill: parent
  Item { objectName: "Tip"; width: 800; height: 100; property point pivot: Qt.point(0.5, 0.5) } } })");
  Window::Main().AddCanvas(canvas);
  // Adding the canvas gives it the size of the window in canvas units, although the QML declares
  // none.
  EXPECT_EQ(canvas.Size(), (Vec2{1080, 2340}));
  Node tip = canvas.Find("Layer/Tip");
  tip.SetWorldPosition({0, 0, 0});
  // The pivot is the tip's middle and goes to the canvas middle (540, 1170): 540 - 400 = 140
  // across and 1170 - 50 = 1120 down.
  EXPECT_FLOAT_EQ(tip.SceneX(), 140);
  EXPECT_FLOAT_EQ(tip.SceneY(), 1120);
  tip.SetWorldPosition({0, 1, 0});  // one world unit is a tenth of the canvas height
  EXPECT_FLOAT_EQ(tip.SceneY(), 1120 - 234);
  EXPECT_NEAR(tip.WorldPosition().y, 1, 1e-5);
}

// The canvas takes the window's size at a fixed scale (text keeps its size), also in a
// window narrower than the phone.
TEST_F(FacadeTest, CanvasFollowsTheWindowAtAFixedScale) {
  Node canvas = uitest::MakeQml(R"(import QtQuick
Item { objectName: "Canvas" })");
  Window& w = Window::Main();
  w.AddCanvas(canvas);
  struct Case {
    int width, height;
    // Canvas units are the window size divided by the scale: 1600 / 0.5 = 3200. A fixed scale
    // means a larger window shows more units, not larger ones.
    Vec2 units;
    float scale;
  };
  const Case cases[] = {{540, 1170, {1080, 2340}, 0.5f},
                        {1600, 1000, {3200, 2000}, 0.5f},
                        {360, 640, {720, 1280}, 0.5f}};
  for (const Case& c : cases) {
    w.Resize(c.width, c.height);
    EXPECT_FLOAT_EQ(w.CanvasScale(), c.scale) << c.width << "x" << c.height;
    EXPECT_NEAR(canvas.Size().x, c.units.x, 0.01) << c.width << "x" << c.height;
    EXPECT_NEAR(canvas.Size().y, c.units.y, 0.01) << c.width << "x" << c.height;
    EXPECT_NEAR(w.CanvasSize().x, c.units.x, 0.01);
  }
  // Back to the size at which a canvas measures 1080 x 2340, which WorldOriginIsTheCanvasMiddle
  // expects.
  w.Resize(540, 1170);
}

// The first window on screens of several sizes (free area, logical pixels): the phone's
// size where it fits, else at most 90 % of the height; a saved size comes back, shrunk to
// the screen it opens on.
TEST(WindowFirstSize, FitsTheScreenItOpensOn) {
  const WindowSize minimum{Window::kMinimumWidth, Window::kMinimumHeight};
  struct Case {
    // A saved size of 0 x 0 stands for none. Without one the height is the smaller of 1170 and 90
    // % of the free height: 740 gives 666, while 1400 would allow 1260 and so gives 1170. A saved
    // size that is too large is held to 90 % in both directions: 1366 gives 1229.
    WindowSize saved, available, expected;
  };
  const Case cases[] = {
      {{0, 0}, {1366, 740}, {540, 666}},     // a laptop: the phone's width, 90 % of the height
      {{0, 0}, {1920, 1050}, {540, 945}},    // full HD
      {{0, 0}, {1280, 700}, {540, 630}},     // 2560 x 1440 at scale factor 2
      {{0, 0}, {1600, 1400}, {540, 1170}},   // tall enough for the whole phone
      {{900, 700}, {1920, 1050}, {900, 700}},  // the user's size comes back
      {{1600, 1300}, {1366, 740}, {1229, 666}},  // saved on a larger screen: shrunk to this one
      {{200, 200}, {1920, 1050}, minimum},     // never below the smallest usable size
  };
  for (const Case& c : cases)
    EXPECT_EQ(Window::FirstSize(c.saved, c.available, minimum), c.expected)
        << c.saved.width << "x" << c.saved.height << " on " << c.available.width << "x" << c.available.height;
}

TEST_F(FacadeTest, RichTextShowsOnlyTheAppsTags) {
  Node t = Node::Create(Window::Main().Root(), "T", NodeKind::Text);
  TextElement text = TextElement::Of(t);
  ASSERT_TRUE(text);
  struct Case {
    const char* raw;
    const char* plain;
  } cases[] = {
      {"<color=#FF002E>失败</color>了", "失败了"},
      {"<b>粗</b><i>斜</i>", "粗斜"},
      {"a < b && c > d", "a < b && c > d"},
      {"<img src=\"http://x/y.png\">", "<img src=\"http://x/y.png\">"},  // never loads anything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    text.SetText(c.raw);
    // Text() gives back what was set, tags included; PlainText() drops the tags the app knows and
    // leaves other angle brackets as literal text.
    EXPECT_EQ(text.Text(), c.raw);
    EXPECT_EQ(text.PlainText(), c.plain);
  }
}

TEST_F(FacadeTest, TextFitsItsContentAndMeasuresLines) {
  Node t = uitest::MakeQml(R"(import QtQuick
Text { objectName: "T"; width: 300; wrapMode: Text.Wrap; font.pixelSize: 30 })");
  TextElement text = TextElement::Of(t);
  text.SetText("短");
  // Height of a single line, the yardstick for the checks below.
  float oneLine = text.PreferredHeight();
  EXPECT_GT(oneLine, 0);
  EXPECT_NEAR(text.MinHeight(), oneLine, oneLine * 0.5);
  text.SetFit(FitMode::PreferredSize, FitMode::PreferredSize);
  EXPECT_FLOAT_EQ(t.Size().x, text.PreferredWidth());
  // Unconstrained width: the text wraps at the width and the height follows.
  text.SetFit(FitMode::Unconstrained, FitMode::PreferredSize);
  // The previous fit shrank the node to the width of one character. The width is now free, so it
  // has to be set again before the longer text can wrap at 300.
  t.SetSizeWithCurrentAnchors(Axis::Horizontal, 300);
  text.SetText(std::string(30, 'x') + "很长很长很长很长很长很长很长很长很长很长很长很长很长很长");
  EXPECT_GT(text.LineCount(), 1);
  EXPECT_FLOAT_EQ(t.Size().y, text.PreferredHeight());
  EXPECT_GT(t.Size().y, oneLine * 1.5f);
}

TEST_F(FacadeTest, InputFieldAppliesLimitTypeAndLines) {
  Node n = uitest::MakeQml(R"(import QtQuick
import Zarn
TextArea { objectName: "F"; width: 500; height: 200 })");
  InputField f = InputField::Of(n);
  ASSERT_TRUE(f);
  struct Case {
    const char* name;
    // 0 means no limit. The emoji takes two UTF-16 units, so "一二😀" has four: a limit of 3 drops
    // the whole emoji rather than keeping half of it, and a limit of 4 keeps it.
    int limit;
    InputContentType type;
    InputLineType lines;
    std::string in, out;
  } cases[] = {
      {"limit counts UTF-16 units", 3, InputContentType::Standard, InputLineType::MultiLineNewline, "一二三四", "一二三"},
      {"a pair is never split", 3, InputContentType::Standard, InputLineType::MultiLineNewline, "一二😀", "一二"},
      {"a pair that fits stays", 4, InputContentType::Standard, InputLineType::MultiLineNewline, "一二😀x", "一二😀"},
      {"integer only", 0, InputContentType::IntegerNumber, InputLineType::SingleLine, "-12a3-4", "-1234"},
      {"single line drops breaks", 0, InputContentType::Standard, InputLineType::SingleLine, "a\nb", "ab"},
      {"multi-line keeps breaks", 0, InputContentType::Standard, InputLineType::MultiLineNewline, "a\nb", "a\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the field first, so the new limit and types do not act on the text of the previous
    // case.
    f.SetTextWithoutNotify("");
    f.SetCharacterLimit(c.limit);
    f.SetContentType(c.type);
    f.SetLineType(c.lines);
    // The rules hold for text set from code too, not just for typed input. For integers a minus
    // counts only at the front: "-12a3-4" becomes "-1234".
    f.SetText(c.in);
    EXPECT_EQ(f.Text(), c.out);
  }
}

TEST_F(FacadeTest, InputFieldReportsChangesAndTheEndOfAnEdit) {
  Node n = uitest::MakeQml(R"(import QtQuick
import Zarn
TextField { objectName: "F"; width: 500; height: 100; placeholderText: "请输入" })");
  InputField f = InputField::Of(n);
  std::vector<std::string> changes, ends;
  f.AddValueChanged([&](const std::string& t) { changes.push_back(t); });
  f.AddEndEdit([&](const std::string& t) { ends.push_back(t); });
  EXPECT_EQ(f.Placeholder(), "请输入");
  f.Focus();
  f.SetText("你好");
  f.SetText("你好");  // unchanged: no second report
  f.SetTextWithoutNotify("silent");
  // Ending the edit reports the text as it stands, even though the silent change to it was not
  // reported as a change.
  f.Deactivate();
  f.Deactivate();  // not editing any more
  EXPECT_EQ(changes, (std::vector<std::string>{"你好"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"silent"}));
  f.SetInteractable(false);
  EXPECT_FALSE(f.Interactable());
}

TEST_F(FacadeTest, ReturnBreaksTheLineOnlyInAMultiLineField) {
  Node n = uitest::MakeQml(R"(import QtQuick
import Zarn
TextArea { objectName: "F"; width: 500; height: 200 })");
  InputField f = InputField::Of(n);
  int ends = 0;
  f.AddEndEdit([&](const std::string&) { ++ends; });
  f.SetLineType(InputLineType::MultiLineNewline);
  f.SetText("ab");
  f.Focus();
  // Return inserts at the cursor, so it is put behind the two characters to get "ab\n".
  n.SetProperty("cursorPosition", 2.0);
  Window::Main().PressReturn();
  EXPECT_EQ(f.Text(), "ab\n");
  EXPECT_EQ(ends, 0);
  // The same field is switched over, which shows that the line type decides at the time of the key
  // press.
  f.SetLineType(InputLineType::SingleLine);
  f.SetText("ab");
  f.Focus();
  // In a single line Return ends the edit instead: the text stays, the end is reported once and
  // the focus is gone.
  Window::Main().PressReturn();
  EXPECT_EQ(f.Text(), "ab");
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(f.IsFocused());
}

TEST_F(FacadeTest, ToggleGroupKeepsOneOn) {
  Node root = uitest::MakeQml(R"(import QtQuick
import Zarn
Item { objectName: "G"
  CheckBox { objectName: "A" } CheckBox { objectName: "B" } CheckBox { objectName: "C" } })");
  ToggleGroup group = ToggleGroup::Of(root);
  Toggle a = Toggle::Of(root.Find("A")), b = Toggle::Of(root.Find("B")), c = Toggle::Of(root.Find("C"));
  for (Toggle t : {a, b, c}) group.Add(t);
  std::vector<std::string> seen;
  // Just one toggle is listened to; it must report both its own switch and the one the group makes
  // for it.
  a.AddValueChanged([&](bool on) { seen.push_back(on ? "A on" : "A off"); });
  a.SetIsOn(true);
  // Switching on a second toggle makes the group switch off the first.
  b.SetIsOn(true);
  EXPECT_FALSE(a.IsOn());
  EXPECT_TRUE(b.IsOn());
  b.SetIsOn(false);  // the last one on cannot be switched off
  EXPECT_TRUE(b.IsOn());
  // From here on the group may be left with no toggle on, so the same call that was refused above
  // now works.
  group.SetAllowSwitchOff(true);
  b.SetIsOn(false);
  EXPECT_FALSE(group.AnyTogglesOn());
  EXPECT_EQ(seen, (std::vector<std::string>{"A on", "A off"}));
}

TEST_F(FacadeTest, CanvasGroupDecidesWhoGetsATap) {
  // Both buttons sit at the top left with the same size, and the cover is drawn later, so one tap
  // position hits both.
  Node root = uitest::MakeQml(R"(import QtQuick
import Zarn
Item { objectName: "R"; width: 540; height: 1170
  Button { objectName: "Below"; width: 200; height: 200 }
  Item { objectName: "Cover"; width: 540; height: 1170
    Button { objectName: "Above"; width: 200; height: 200 } } })");
  int below = 0, above = 0;
  Button::Of(root.Find("Below")).AddClick([&] { ++below; });
  Button::Of(root.Find("Cover/Above")).AddClick([&] { ++above; });
  CanvasGroup cover = CanvasGroup::Of(root.Find("Cover"));
  struct Case {
    const char* name;
    float alpha;
    // blocks decides whether the tap stops at the cover or goes on to what lies beneath;
    // interactable decides whether the button in the cover then acts on it. Alpha has no say: at 0
    // a blocking cover still takes the tap.
    bool interactable, blocks;
    int above, below;
  } cases[] = {
      {"open", 1, true, true, 1, 0},
      {"hidden view lets taps through", 0, false, false, 0, 1},
      {"blocking but not interactable swallows", 1, false, true, 0, 0},
      {"transparent but blocking still takes it", 0, true, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    above = below = 0;
    cover.SetAlpha(c.alpha);
    cover.SetInteractable(c.interactable);
    cover.SetBlocksRaycasts(c.blocks);
    Window::Main().Tap(root.Find("Cover/Above"));
    EXPECT_EQ(above, c.above);
    EXPECT_EQ(below, c.below);
  }
}

TEST_F(FacadeTest, PointerEventsOnAPlainElement) {
  Node root = uitest::MakeQml(R"(import QtQuick
import Zarn
ZImage { objectName: "Img"; width: 300; height: 300; color: "red" })");
  std::vector<PointerKind> seen;
  auto events = PointerEvents::Of(root);
  for (PointerKind k : {PointerKind::Enter, PointerKind::Down, PointerKind::Up, PointerKind::Click, PointerKind::Exit})
    events.On(k, [&seen](const PointerEvent& e) { seen.push_back(e.kind); });
  int longPresses = 0;
  // Registered before the tap, so the check of 0 presses below also shows that a quick tap does
  // not count as a long press.
  events.OnLongPress(1.0, [&] { ++longPresses; });
  Window::Main().Tap(root);
  EXPECT_EQ(seen, (std::vector<PointerKind>{PointerKind::Enter, PointerKind::Down, PointerKind::Up, PointerKind::Click,
                                            PointerKind::Exit}));
  // Pressed and not released: nothing at 0.9 s, one call by 1.1 s, and no repeat while the press
  // goes on.
  events.Emit(PointerKind::Down);
  Seconds(0.9);
  EXPECT_EQ(longPresses, 0);
  Seconds(0.2);
  EXPECT_EQ(longPresses, 1);
  Seconds(2);
  EXPECT_EQ(longPresses, 1);
}

TEST_F(FacadeTest, ImageFillMaterialAndNativeSize) {
  Node n = Node::Create(Window::Main().Root(), "I", NodeKind::Image);
  ImageElement img = ImageElement::Of(n);
  Sprite s = Sprite::FromFile(uitest::ResourceDir() + "/Sprites/round.png");
  ASSERT_TRUE(s);
  img.SetSprite(s);
  // The node takes the picture's own size, 64 x 64 for this sprite.
  img.SetNativeSize();
  EXPECT_EQ(n.Size(), (Vec2{64, 64}));
  // Amounts above 1 are cut to 1.
  img.SetFillAmount(1.5f);
  EXPECT_FLOAT_EQ(img.FillAmount(), 1);
  EXPECT_FALSE(img.HasMaterial());
  img.SetMaterialValue(0.4f);
  EXPECT_FLOAT_EQ(img.MaterialValue(), 0.4f);
  // Bytes that are no picture give an invalid sprite, which the caller can test for.
  EXPECT_FALSE(Sprite::FromBytes({1, 2, 3}).Valid());
}

TEST_F(FacadeTest, NodesAreSafeAfterTheirElementIsGone) {
  Node n = Node::Create(Window::Main().Root(), "Gone", NodeKind::Text);
  // A copy refers to the same element, so destroying through n must show in it too.
  Node copy = n;
  n.Destroy();
  // Lets the event loop run once, so that work the destruction left to it can happen before the
  // copy is checked.
  platform::ui::Application::ProcessEvents();
  EXPECT_FALSE(copy.Valid());
  // The calls on the dead node have no check of their own; they must simply do nothing and not
  // crash, while lookups return an empty node and a count of 0.
  TextElement::Of(copy).SetText("x");
  copy.SetAnchoredPosition({1, 2});
  EXPECT_EQ(copy.Find("a/b"), Node());
  EXPECT_EQ(copy.ChildCount(), 0);
}

TEST_F(FacadeTest, ScreenshotHasTheWholeWindowWithChineseGlyphs) {
  Node t = uitest::MakeQml(R"(import QtQuick
Rectangle { width: 540; height: 1170; color: "white"
  Text { text: "中文字体"; font.pixelSize: 48; y: 100 } })");
  std::string file = uitest::ResourceDir() + "/shot.png";
  ASSERT_TRUE(Window::Main().SaveScreenshot(file));
  // A blank page would have one colour, and black text without smoothing two; more than two means
  // smoothed glyph edges were drawn.
  EXPECT_GT(Window::Main().LastScreenshotColours(), 2);
  // The colour count cannot tell real characters from placeholder boxes, so the font family is
  // checked as well.
  EXPECT_EQ(platform::ui::Application::Inst()->FontFamily(), "Noto Sans CJK SC");
}

}  // namespace
