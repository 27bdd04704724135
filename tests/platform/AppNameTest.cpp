// The app has one name wherever the user reads it: the window title (task bar, switcher),
// the desktop entry (the launcher), the loading view and the main chat's title.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/core/AppName.h"
#include "platform/qt/QtBridge.h"
#include "platform/ui/Node.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

namespace {

// The keys of the desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const std::string& path) {
  // A path that cannot be opened gives an empty map, which the ASSERT on "Name" then reports.
  std::ifstream in(path);
  std::map<std::string, std::string> keys;
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    // A line starting with '[' opens or closes the group, so a key of a later group can't replace
    // one of this group. Other lines split at their first '=': "Name[zh_CN]=X" gives the key
    // "Name[zh_CN]". Nothing is trimmed.
    if (!line.empty() && line[0] == '[') inGroup = line == "[Desktop Entry]";
    else if (inGroup && !line.empty() && line[0] != '#' && line.find('=') != std::string::npos)
      keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  }
  return keys;
}

// Depth first: the item itself, then its children in order. A match whose text is empty looks like
// no match to the caller, which goes on to the next sibling.
std::string TextNamed(QQuickItem* item, const QString& name) {
  if (item->objectName() == name && item->inherits("QQuickText")) return item->property("text").toString().toStdString();
  for (QQuickItem* child : item->childItems())
    if (std::string t = TextNamed(child, name); !t.empty()) return t;
  return {};
}

using AppNameTest = uitest::UiTest;

TEST_F(AppNameTest, TheWindowTheDesktopEntryAndTheInAppTitlesSayTheSameName) {
  const std::string name = platform::kAppName;
  EXPECT_EQ(name, "Zarn 智能助手");
  EXPECT_EQ(platform::ui::Window::Main().Title(), name);

  const auto entry = DesktopEntry(std::string(ZARN_SOURCE_DIR) + "/resources/desktop/zarn-assistant.desktop");
  // ASSERT rather than EXPECT, because at() below throws when the key is missing.
  ASSERT_TRUE(entry.count("Name"));
  EXPECT_EQ(entry.at("Name"), name);
  ASSERT_TRUE(entry.count("Name[zh_CN]"));
  EXPECT_EQ(entry.at("Name[zh_CN]"), name);

  for (const char* view : {"UI/BASE_UI/LoadingView.qml", "UI/MIDDLE_UI/ChatAIMainView.qml"}) {
    SCOPED_TRACE(view);
    platform::ui::Node made =
        platform::ui::Node::Instantiate(uitest::ResourceDir() + "/" + view, platform::ui::Window::Main().Root());
    QQuickItem* item = platform::ui::qt::ItemOf(made);
    // TextNamed dereferences the item at once, so a null one has to end the test here.
    ASSERT_TRUE(item);
    EXPECT_EQ(TextNamed(item, QStringLiteral("title")), name);
  }
}

}  // namespace
