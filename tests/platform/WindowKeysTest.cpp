// The window's own keys on a scene: PageUp, PageDown, Home and End scroll the scroll area
// the user sees; Home and End stay with an input being edited.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <string>

#include "platform/qt/QtBridge.h"
#include "platform/ui/Node.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

using platform::ui::Node;

namespace {

class WindowKeysTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::ui::Window::Main().Show();
  }
};

TEST_F(WindowKeysTest, PageKeysScrollTheAreaOnScreen) {
  Node n = uitest::MakeQml(R"(import QtQuick
import Zarn
Item {
    width: 500; height: 900
    Flickable { objectName: "Scroll"; width: 500; height: 800; contentHeight: 5000
        Rectangle { width: 500; height: 5000; color: "#EEF1F7" } }
    TextField { objectName: "Input"; y: 800; width: 400; height: 100; text: "你好" }
})");
  ASSERT_TRUE(n.Valid());
  Frames();
  QQuickItem* scroll = platform::ui::qt::ItemOf(n.Find("Scroll"));
  ASSERT_NE(scroll, nullptr);
  const double page = scroll->height() * 0.9, end = 5000 - scroll->height();
  struct Step {
    const char* key;
    double y;
  } steps[] = {{"PageDown", page}, {"PageDown", 2 * page}, {"PageUp", page}, {"End", end},
               {"PageDown", end},  {"Home", 0},          {"PageUp", 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    ASSERT_TRUE(platform::ui::Window::Main().PressKey(s.key));
    EXPECT_DOUBLE_EQ(scroll->property("contentY").toDouble(), s.y);
  }
  // In an input Home and End move the caret; the page keys still scroll.
  QQuickItem* input = platform::ui::qt::ItemOf(n.Find("Input"));
  input->forceActiveFocus();
  platform::ui::Window::Main().PressKey("End");
  EXPECT_DOUBLE_EQ(scroll->property("contentY").toDouble(), 0);
  EXPECT_EQ(input->property("cursorPosition").toInt(), 2);
  platform::ui::Window::Main().PressKey("PageDown");
  EXPECT_DOUBLE_EQ(scroll->property("contentY").toDouble(), page);
  n.Destroy();
}

}  // namespace
