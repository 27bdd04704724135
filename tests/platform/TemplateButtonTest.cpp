// The templates' button and check box: what a tap, a drag away, a stolen press, the space key
// and a disabled button do; how they size and place their parts; and that a press ends the
// edit of the input being typed in, as tapping "send" must.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "platform/qt/QtBridge.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Node.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

using platform::ui::Node;

namespace {

class TemplateButtonTest : public uitest::UiTest {};

// B covers x 100 to 300 and y 100 to 200. The root item counts B's clicks and collects the value
// of checked that the box has at each of its clicks. Each test builds its own copy, so no state
// passes between them.
constexpr const char* kScene = R"(import QtQuick
import Zarn
Item {
  width: 1000; height: 1000
  property int clicks: 0
  property var seen: []
  Button {
    objectName: "B"; x: 100; y: 100; width: 200; height: 100
    onClicked: parent.clicks++
    background: ZImage { objectName: "Bg"; color: "#4C7CF3" }
    contentItem: Text { objectName: "Label"; text: "发送" }
  }
  CheckBox {
    objectName: "C"; x: 100; y: 400; width: 90; height: 90
    onClicked: parent.seen = parent.seen.concat([checked])
    indicator: Item { objectName: "Mark"; x: 17; y: 17; width: 56; height: 56 }
    contentItem: Item {}
  }
  Row {
    objectName: "Row"; y: 600
    Button {
      objectName: "Auto"; padding: 10
      background: Item {}
      contentItem: Item { implicitWidth: 150; implicitHeight: 40 }
    }
    Button { objectName: "Fixed"; width: 300; height: 80; background: Item { objectName: "Own"; width: 50; height: 20 } }
  }
  TextArea { objectName: "Input"; x: 100; y: 800; width: 500; height: 100 }
})";

// Sends mouse events straight to the window. sendEvent delivers before it returns, so a test can
// check the button on the next line without stepping a frame.
struct Pointer {
  QQuickWindow* window;
  void Send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    // Qt's convention: a move is caused by no button, while the buttons argument still tells which
    // are held. For a release that argument is the state afterwards, hence NoButton in Release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, at, window->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &e);
  }
  void Press(QPointF at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
  void Move(QPointF at) { Send(QEvent::MouseMove, at, Qt::LeftButton); }
  void Release(QPointF at) { Send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
};

// The role set in QML lives in an attached object that is a QObject child of the item, so
// children() is searched, not childItems(). It is matched by class name, as the type is private to
// Qt; -1 means the item has none.
int AccessibleRole(QQuickItem* item) {
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child->property("role").toInt();
  return -1;
}

QPointF CentreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

TEST_F(TemplateButtonTest, OnlyAPressAndReleaseInsideAnEnabledButtonClicks) {
  Node root = uitest::MakeQml(kScene);
  ASSERT_TRUE(root.Valid());
  QQuickItem* scene = platform::ui::qt::ItemOf(root);
  QQuickItem* button = platform::ui::qt::ItemOf(root.Find("B"));
  ASSERT_TRUE(button && button->window());
  Pointer p{button->window()};
  // The second point lies inside the 1000 by 1000 scene but away from all its controls, so
  // releasing there touches nothing else.
  const QPointF in = CentreOf(button), out(900, 900);
  auto clicks = [&] { return scene->property("clicks").toInt(); };

  p.Press(in);
  EXPECT_TRUE(button->property("pressed").toBool());
  p.Release(in);
  EXPECT_EQ(clicks(), 1) << "a tap";
  EXPECT_FALSE(button->property("pressed").toBool());

  p.Press(in);
  p.Move(out);
  EXPECT_FALSE(button->property("pressed").toBool());
  p.Release(out);
  EXPECT_EQ(clicks(), 1) << "dragged off before the release";

  p.Press(in);
  button->ungrabMouse();  // a list that scrolls takes the press over
  EXPECT_FALSE(button->property("pressed").toBool());
  p.Release(in);
  EXPECT_EQ(clicks(), 1) << "a press taken over by a scroll";

  // The window passes key events to the item with active focus, so without this the space key
  // would not reach the button.
  button->forceActiveFocus();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(button->window(), &down);
  QCoreApplication::sendEvent(button->window(), &up);
  EXPECT_EQ(clicks(), 2) << "the space key";

  button->setEnabled(false);
  p.Press(in);
  p.Release(in);
  EXPECT_EQ(clicks(), 2) << "disabled";

  EXPECT_EQ(platform::ui::qt::KindOf(button), platform::ui::NodeKind::Button);
  EXPECT_EQ(AccessibleRole(button), QAccessible::Button) << "what a screen reader calls it";
}

TEST_F(TemplateButtonTest, ACheckBoxFlipsBeforeItsClickAndIsAToggle) {
  Node root = uitest::MakeQml(kScene);
  ASSERT_TRUE(root.Valid());
  QQuickItem* scene = platform::ui::qt::ItemOf(root);
  QQuickItem* box = platform::ui::qt::ItemOf(root.Find("C"));
  EXPECT_EQ(platform::ui::qt::KindOf(box), platform::ui::NodeKind::Toggle);
  EXPECT_EQ(AccessibleRole(box), QAccessible::CheckBox);
  EXPECT_TRUE(platform::ui::Window::Main().Tap(root.Find("C")));
  EXPECT_TRUE(platform::ui::Window::Main().Tap(root.Find("C")));
  // The box starts unchecked, so the first click must already see true. If the click came before
  // the flip, the list would be false, true.
  EXPECT_EQ(scene->property("seen").toList(), (QVariantList{true, false}));
  // The indicator stays where the template put it.
  EXPECT_EQ(platform::ui::qt::ItemOf(root.Find("C/Mark"))->position(), QPointF(17, 17));
}

TEST_F(TemplateButtonTest, PartsFillTheButtonAndAButtonWithoutASizeFitsItsContent) {
  Node root = uitest::MakeQml(kScene);
  ASSERT_TRUE(root.Valid());
  QQuickItem* button = platform::ui::qt::ItemOf(root.Find("B"));
  QQuickItem* bg = platform::ui::qt::ItemOf(root.Find("B/Bg"));
  QQuickItem* label = platform::ui::qt::ItemOf(root.Find("B/Label"));
  ASSERT_TRUE(bg && label);
  EXPECT_EQ(bg->size(), QSizeF(200, 100));
  // B sets no padding, so this is the default of 4 on each side: 200 - 8 = 192 wide and 92 high.
  // At 300 by 120 the label becomes 292 by 112, while the background takes the full size.
  EXPECT_EQ(label->position(), QPointF(4, 4));
  EXPECT_EQ(label->size(), QSizeF(192, 92));
  // The background must lie under the label, or it would cover the text.
  EXPECT_LT(bg->z(), label->z());
  button->setSize({300, 120});
  EXPECT_EQ(bg->size(), QSizeF(300, 120));
  EXPECT_EQ(label->size(), QSizeF(292, 112));

  QQuickItem* fit = platform::ui::qt::ItemOf(root.Find("Row/Auto"));
  // The content's implicit size plus the padding of 10 on both sides: 150 + 20 = 170 and 40 + 20 =
  // 60.
  EXPECT_EQ(fit->size(), QSizeF(170, 60));
  // A background that states its width and height keeps them and is not stretched to the button's
  // 300 by 80.
  EXPECT_EQ(platform::ui::qt::ItemOf(root.Find("Row/Fixed/Own"))->size(), QSizeF(50, 20)) << "a background of its own size";
}

TEST_F(TemplateButtonTest, APressEndsTheEditOfTheInputBeingTypedIn) {
  Node root = uitest::MakeQml(kScene);
  ASSERT_TRUE(root.Valid());
  platform::ui::InputField input = platform::ui::InputField::Of(root.Find("Input"));
  std::vector<std::string> ends;
  // Collects each end of an edit, so the comparison below checks both the text handed over and
  // that it came exactly once.
  input.AddEndEdit([&](const std::string& t) { ends.push_back(t); });
  input.Focus();
  input.SetText("你好");
  // The tap lands on the button, not on the input, yet it must end the edit and take the focus
  // away.
  EXPECT_TRUE(platform::ui::Window::Main().Tap(root.Find("B")));
  EXPECT_EQ(ends, (std::vector<std::string>{"你好"}));
  EXPECT_FALSE(input.IsFocused());
}

}  // namespace
