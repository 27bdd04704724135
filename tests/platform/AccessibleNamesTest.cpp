// Every button and input of every shipped template has a name a screen reader can say:
// its Accessible.name, or what Qt Quick Controls name it by (a button's text, an input's
// placeholder). Labels the code fills at run time are filled with a sample first, so a name
// bound to its label counts.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/QtBridge.h"
#include "platform/ui/Node.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

namespace fs = std::filesystem;
using platform::ui::Node;

namespace {

// Qt keeps the Accessible properties in an attached object that is a QObject child of the item, so
// it is found by class name among children(), not childItems().
QString AttachedName(QObject* item) {
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child->property("name").toString();
  return {};
}

bool IsInput(QQuickItem* item) {
  if (!item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit")) return false;
  return !item->property("readOnly").toBool();  // a read-only text edit is a text to read
}

// An explicit Accessible.name wins over the fallbacks. A button whose contentItem shows "✕" while
// its own text is empty gets no name, and a name of spaces alone counts as none after trimming.
QString NameOf(QQuickItem* item) {
  QString name = AttachedName(item);
  if (name.isEmpty() && platform::ui::qt::IsButtonLike(item)) name = item->property("text").toString();
  if (name.isEmpty() && IsInput(item)) name = item->property("placeholderText").toString();
  return name.trimmed();
}

// Only empty labels are touched, so an icon text such as "✕" stays as it is. Has to run before
// Collect, since a name bound to a label is empty until the label has text.
void FillEmptyLabels(QQuickItem* item) {
  if (item->inherits("QQuickText") && item->property("text").toString().isEmpty())
    item->setProperty("text", QStringLiteral("示例"));
  for (QQuickItem* child : item->childItems()) FillEmptyLabels(child);
}

// Climbs from the item and prepends each name, leaving out the root: a "send" inside "bar" gives
// "bar/send". Items without an object name appear as their class in angle brackets; the root
// itself gives an empty path.
std::string PathOf(QQuickItem* item, QQuickItem* root) {
  std::string path;
  for (QQuickItem* i = item; i && i != root; i = i->parentItem()) {
    std::string name = i->objectName().isEmpty() ? std::string("<") + i->metaObject()->className() + ">"
                                                 : i->objectName().toStdString();
    path = path.empty() ? name : name + "/" + path;
  }
  return path;
}

struct Control {
  std::string path;
  bool named;
};

// Visits the item before its children and goes on below a match, so controls nested in controls
// are listed too.
void Collect(QQuickItem* item, QQuickItem* root, std::vector<Control>& out) {
  if (platform::ui::qt::IsButtonLike(item) || IsInput(item))
    out.push_back({PathOf(item, root), !NameOf(item).isEmpty()});
  for (QQuickItem* child : item->childItems()) Collect(child, root, out);
}

std::vector<std::string> Templates() {
  std::vector<std::string> found;
  const fs::path ui = fs::path(ZARN_SOURCE_DIR) / "resources/UI";
  for (const auto& entry : fs::recursive_directory_iterator(ui))
    if (entry.is_regular_file() && entry.path().extension() == ".qml")
      found.push_back(fs::relative(entry.path(), ui).string());
  // Directory iteration has no fixed order; sorting keeps failure output the same from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

class AccessibleNamesTest : public uitest::UiTest {};

TEST_F(AccessibleNamesTest, EveryButtonAndInputOfEveryTemplateHasAName) {
  const std::vector<std::string> templates = Templates();
  ASSERT_GT(templates.size(), 20u) << "the shipped templates were not found";
  int controls = 0;
  for (const std::string& file : templates) {
    SCOPED_TRACE(file);
    // The names were listed under ZARN_SOURCE_DIR but are loaded under ResourceDir(), so both must
    // hold the same relative paths.
    Node root = Node::Instantiate(uitest::ResourceDir() + "/UI/" + file, platform::ui::Window::Main().Root());
    ASSERT_TRUE(root.Valid()) << "the template does not load";
    QQuickItem* item = platform::ui::qt::ItemOf(root);
    FillEmptyLabels(item);
    Frames();
    std::vector<Control> found;
    Collect(item, item, found);
    for (const Control& c : found) {
      ++controls;
      // For a control "bar/send" in "shop/Main.qml" the key reads "shop/Main/bar/send".
      const std::string key = fs::path(file).replace_extension().string() + "/" + c.path;
      EXPECT_TRUE(c.named) << key << " has no accessible name";
    }
    root.Destroy();
  }
  EXPECT_GT(controls, 50) << "the walk found too few controls to mean anything";
}

// The check itself: an unnamed button, an unnamed field, and the names Qt derives.
TEST_F(AccessibleNamesTest, TheCheckSeesWhatAScreenReaderWouldSay) {
  // The flag is the result expected from Collect, which must find exactly one control per row; the
  // read-only row must find none, so its flag is not looked at.
  struct Case {
    const char* qml;
    bool named;
  } cases[] = {
      {"Button { contentItem: Text { text: \"✕\" } }", false},
      {"Button { Accessible.name: \"关闭\"; contentItem: Text { text: \"✕\" } }", true},
      {"Button { text: \"发送\" }", true},
      {"Button { Accessible.name: label.text; contentItem: Text { id: label; text: \"\" } }", true},
      {"CheckBox { indicator: Item {} }", false},
      {"TextField { }", false},
      {"TextField { placeholderText: \"请输入\" }", true},
      {"TextArea { Accessible.name: \"输入问题\" }", true},
      {"TextEdit { readOnly: true }", true},  // not an input: no entry
      {"MouseArea { }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qml);
    // The snippet sits inside an Item, so the control is met as a child and the root adds no entry
    // of its own.
    Node n = uitest::MakeQml(std::string("import QtQuick\nimport Zarn\nItem {\n") + c.qml + "\n}");
    ASSERT_TRUE(n.Valid());
    QQuickItem* item = platform::ui::qt::ItemOf(n);
    FillEmptyLabels(item);
    std::vector<Control> found;
    Collect(item, item, found);
    if (std::string(c.qml).find("readOnly") != std::string::npos) {
      EXPECT_TRUE(found.empty());
    } else {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].named, c.named);
    }
    n.Destroy();
  }
}

}  // namespace
