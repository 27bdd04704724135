// What a screen reader gets from the scene through Qt's accessibility interface: an answer's
// words (also when it is Markdown, shown block by block), the agreement's text and the
// question input as an editable text with what was typed; the controls of a view that is
// built but closed are not reported as showing.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <string>

#include "platform/qt/QtBridge.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

using platform::ui::Node;

namespace {

class ScreenReaderTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    // As when a screen reader is listening.
    QAccessible::setActive(true);
    platform::ui::Window::Main().Show();
  }
  void TearDown() override {
    QAccessible::setActive(false);
    uitest::UiTest::TearDown();
  }
  Node Load(const std::string& file) {
    Node root = Node::Instantiate(uitest::ResourceDir() + "/UI/" + file, platform::ui::Window::Main().Root());
    EXPECT_TRUE(root.Valid()) << file;
    Frames();
    return root;
  }
  static QAccessibleInterface* Reader(const Node& n) {
    return QAccessible::queryAccessibleInterface(platform::ui::qt::ItemOf(n));
  }
};

TEST_F(ScreenReaderTest, AnAnswerTheAgreementAndTheInputReachTheReader) {
  Node item = Load("Items/ChatLeftItem.qml");
  platform::ui::TextElement answer = platform::ui::TextElement::Of(item.Find("MsgRoot/MsgText"));
  ASSERT_TRUE(answer.Valid());
  struct Case {
    platform::ui::TextFormat format;
    const char* text;
    const char* said;
  } cases[] = {
      {platform::ui::TextFormat::Tagged, "计算结果：1 + 1 = 2。", "计算结果：1 + 1 = 2。"},
      {platform::ui::TextFormat::Markdown, "**先跑通**：运行\n\n```python\nprint(1)\n```", "先跑通：运行"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    answer.SetFormat(c.format);
    answer.SetText(c.text);
    Frames();
    QAccessibleInterface* a = Reader(answer.node());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::StaticText);
    EXPECT_TRUE(a->text(QAccessible::Name).contains(QString::fromUtf8(c.said))) << a->text(QAccessible::Name).toStdString();
  }
  item.Destroy();

  Node agreement = Load("TIP_UI_UP/PrivacyAgreementView.qml");
  QAccessibleInterface* content = Reader(agreement.Find("bg/Content"));
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->role(), QAccessible::StaticText);
  EXPECT_TRUE(content->text(QAccessible::Name).startsWith(QString::fromUtf8("欢迎使用Zarn 智能助手")));
  agreement.Destroy();

  Node chat = Load("MIDDLE_UI/ChatAIMainView.qml");
  platform::ui::InputField input = platform::ui::InputField::Of(chat.Find("bg/Middle/msgInputBg/msgInput"));
  ASSERT_TRUE(input.Valid());
  input.SetText("你好😀");
  Frames();
  QAccessibleInterface* field = Reader(input.node());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->role(), QAccessible::EditableText);
  EXPECT_EQ(field->text(QAccessible::Name), QString::fromUtf8("输入问题"));
  ASSERT_NE(field->textInterface(), nullptr);
  EXPECT_EQ(field->textInterface()->text(0, field->textInterface()->characterCount()), QString::fromUtf8("你好😀"));
  chat.Destroy();
}

// Whether a reader walking the window's tree finds a control of that role and name showing.
bool Finds(QAccessibleInterface* node, QAccessible::Role role, const QString& name, int depth = 0) {
  if (!node || depth > 64) return false;
  if (node->role() == role && node->text(QAccessible::Name) == name && !node->state().invisible) return true;
  for (int i = 0; i < node->childCount(); ++i)
    if (Finds(node->child(i), role, name, depth + 1)) return true;
  return false;
}

TEST_F(ScreenReaderTest, TheControlsOfAClosedViewAreNotShowing) {
  Node quit = Load("TIP_UI/QuitView.qml");
  QQuickWindow* window = platform::ui::qt::ItemOf(quit)->window();
  ASSERT_NE(window, nullptr);
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
  ASSERT_NE(root, nullptr);
  platform::ui::CanvasGroup group = platform::ui::CanvasGroup::Of(quit);
  // Built and shown; closed as the view manager closes a view it keeps built; opened again.
  struct Step {
    const char* what;
    float alpha;
    bool open;
  } steps[] = {{"built", 1, true}, {"closed", 0, false}, {"opened", 1, true}, {"closed again", 0, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    group.SetAlpha(s.alpha);
    group.SetInteractable(s.open);
    group.SetBlocksRaycasts(s.open);
    Frames();
    EXPECT_EQ(Finds(root, QAccessible::Button, QString::fromUtf8("退出")), s.open);
    EXPECT_EQ(Finds(root, QAccessible::StaticText, QString::fromUtf8("确定要退出吗？")), s.open);
  }
  quit.Destroy();
}

}  // namespace
