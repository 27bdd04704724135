// The automation driver: its script syntax and how it finds elements, list items too.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/ui/Driver.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

using namespace platform::ui;

namespace {

// Tests the driver in two halves: turning script lines into steps, and turning element paths into
// nodes. The parsing test feeds single lines to Driver::Parse and needs no scene, so it runs
// without this fixture. The other test registers a small canvas with the window and the driver,
// fills a list in it, and then resolves paths and dumps the tree. Its order matters, as the dump
// relies on the row that an earlier Resolve scrolled into view.
class DriverTest : public uitest::UiTest {};

TEST(DriverScript, ParsesTheStepsAndRefusesMalformedOnes) {
  struct Case {
    const char* line;
    bool ok;
    // Omitted optional arguments come back as empty strings, so "wait-frame" gives two of them. A
    // trailing number is split off as the last argument: "第 2 条 10" becomes the text "第 2 条" and
    // "10", while quotes keep "30" as text.
    std::vector<std::string> args;
  } cases[] = {
      {"tap UI/MIDDLE_UI/ChatAIMainView/bg/SendBtn", true, {"UI/MIDDLE_UI/ChatAIMainView/bg/SendBtn"}},
      {"type UI/X/Input 你好 世界", true, {"UI/X/Input", "你好 世界"}},
      {"type UI/X/Input \"quoted text\"", true, {"UI/X/Input", "quoted text"}},
      {"toggle UI/X/T on", true, {"UI/X/T", "on"}},
      {"wait 0.5", true, {"0.5"}},
      {"wait-until UI/X visible 3", true, {"UI/X", "visible", "3"}},
      {"wait-frame", true, {"", ""}},
      {"wait-frame 2", true, {"", "2"}},
      {"wait-frame UI/X 30", true, {"UI/X", "30"}},
      {"expect-text UI/X/T 第 2 条 10", true, {"UI/X/T", "第 2 条", "10"}},
      {"expect-text UI/X/T \"30\"", true, {"UI/X/T", "30", ""}},
      {"expect-tip 再点一次退出", true, {"再点一次退出", ""}},
      {"expect-visible-text \"a b\" 2", true, {"a b", "2"}},
      {"expect-clipboard 第一行\\n第 2 行 3", true, {"第一行\n第 2 行", "3"}},
      {"expect-clipboard \"1 + 1 = 2\"", true, {"1 + 1 = 2", ""}},
      {"expect-clipboard", false, {}},
      {"dump", true, {}},
      {"back", true, {}},
      {"key Escape", true, {"Escape"}},
      {"key Ctrl+C", true, {"Ctrl+C"}},
      {"drag UI/X/T 10,20 300.5,80", true, {"UI/X/T", "10", "20", "300.5", "80"}},
      {"key", false, {}},                        // needs a key
      {"drag UI/X/T 10,20", false, {}},          // needs both points
      {"drag UI/X/T 10 20 30 40", false, {}},    // points as X,Y
      {"drag UI/X/T 10,a 30,40", false, {}},     // numbers only
      {"toggle UI/X/T maybe", false, {}},        // on or off only
      {"wait soon", false, {}},                  // not a number
      {"wait-until UI/X shown", false, {}},      // visible or hidden only
      {"wait-frame UI/X soon", false, {}},       // the time-out is a number
      {"tap", false, {}},                        // needs a path
      {"fly UI/X", false, {}},                   // unknown step
      {"wait 3600", true, {"3600"}},
      {"wait 3600.5", false, {}},                // longer than any run
      {"wait 1e308", false, {}},
      {"wait-until UI/X visible 1e308", false, {}},
      {"expect-tip 再点一次退出 86400", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<DriverStep> steps;
    std::string error;
    bool ok = Driver::Parse(std::string("# comment\n\n") + c.line + "\n", steps, &error);
    EXPECT_EQ(ok, c.ok) << error;
    if (!ok) {
      EXPECT_NE(error.find("line 3"), std::string::npos);
      continue;
    }
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].args, c.args);
  }
}

TEST_F(DriverTest, ResolvesPathsAndListItemsByIndex) {
  Node canvas = uitest::MakeQml(R"(import QtQuick
Item { objectName: "Canvas"
  Item { objectName: "MIDDLE_UI"; anchors.fill: parent
    Item { objectName: "V"; anchors.fill: parent
      Flickable { objectName: "List"; width: 1080; height: 600
        property list<Component> itemTemplates: [ Component { Item { objectName: "Row"; width: 1080; height: 100
          Text { objectName: "Label" } } } ] } } } })");
  Window::Main().AddCanvas(canvas);
  // The leading "UI" of a driver path stands for this canvas, so the rest is looked up below it.
  Driver::SetCanvas(canvas);
  ListView list = ListView::Of(canvas.Find("MIDDLE_UI/V/List"));
  // Rows are 100 high in a list of 600, so row 321 is far outside the view at first and has to be
  // scrolled to.
  list.InitListView(500, [](ListView& l, int i) {
    ListItem item = l.NewListViewItem("Row");
    TextElement::Of(item.node().Find("Label")).SetText("第" + std::to_string(i) + "条");
    return item;
  });
  EXPECT_EQ(Driver::Resolve("UI/MIDDLE_UI/V/List"), list.node());
  Node label = Driver::Resolve("UI/MIDDLE_UI/V/List[321]/Label");  // scrolled into view
  ASSERT_TRUE(label);
  EXPECT_EQ(TextElement::Of(label).Text(), "第321条");
  // Indices start at 0, so 499 is the last of 500 items.
  EXPECT_FALSE(Driver::Resolve("UI/MIDDLE_UI/V/List[500]/Label").Valid());
  EXPECT_FALSE(Driver::Resolve("UI/MIDDLE_UI/Nope").Valid());
  std::ostringstream dump;
  Driver::Dump(canvas.Find("MIDDLE_UI/V"), dump);
  // The dump gives the full item count, not the number of rows in view.
  EXPECT_NE(dump.str().find("List (ScrollArea) visible items=500"), std::string::npos);
  // Row 321 is still in view from the Resolve above, so its text appears.
  EXPECT_NE(dump.str().find("text=\"第321条\""), std::string::npos);
}

}  // namespace
