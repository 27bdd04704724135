// Markdown in text elements: what the reader sees, what can never load, and an answer
// that is typed character by character without its layout turning over.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQmlContext>
#include <QAccessible>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/qt/Markdown.h"
#include "platform/qt/NodeState.h"
#include "platform/qt/QtBridge.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Node.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RepaintMeter.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

using platform::ui::MarkdownPlainText;
using platform::ui::MarkdownWhileTyping;
using platform::ui::Node;
using platform::ui::TextElement;
using platform::ui::TextFormat;

namespace {

class MarkdownTest : public uitest::UiTest {
 protected:
  TextElement Make(float width = 800) {
    Node n = uitest::MakeQml("import QtQuick\nText { objectName: \"M\"; width: " + std::to_string(width) +
                             "; wrapMode: Text.Wrap; font.pixelSize: 40 }");
    TextElement t = TextElement::Of(n);
    t.SetFormat(TextFormat::Markdown);
    t.SetFit(platform::ui::FitMode::Unconstrained, platform::ui::FitMode::PreferredSize);
    return t;
  }
};

TEST_F(MarkdownTest, TheReaderSeesTheTextWithoutItsMarks) {
  struct Case {
    const char* markdown;
    const char* plain;
  } cases[] = {
      {"计算结果：1 + 1 = 2。", "计算结果：1 + 1 = 2。"},
      {"**粗体**和*斜体*", "粗体和斜体"},
      {"# 标题\n正文", "标题\n正文"},
      {"1. 第一\n2. 第二", "第一\n第二"},
      {"- 甲\n- 乙", "甲\n乙"},
      {"用 `printf` 输出", "用 printf 输出"},
      {"```cpp\nint a = 1 < 2;\n```", "int a = 1 < 2;"},
      {"> 引用的话", "引用的话"},
      {"[官网](https://example.com)", "官网"},
      {"<b>不是标签</b>", "<b>不是标签</b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(MarkdownPlainText(c.markdown), c.plain);
  }
}

TEST_F(MarkdownTest, AnElementKeepsTheSourceAndShowsCodeTablesAndNothingThatLoads) {
  TextElement t = Make();
  const std::string source =
      "**要点**\n\n"
      "```python\nprint(1)\n```\n\n"
      "| 方面 | 甲 |\n| --- | --- |\n| 速度 | 快 |\n\n"
      "![图](http://127.0.0.1:9/x.png) <img src=\"http://127.0.0.1:9/y.png\">";
  t.SetText(source);
  EXPECT_EQ(t.Text(), source) << "copy takes the Markdown source";
  const std::string shown = platform::ui::MarkdownRichText(source);
  EXPECT_NE(shown.find("font-weight"), std::string::npos) << "bold";
  EXPECT_NE(shown.find("monospace"), std::string::npos) << "code in a monospace face";
  // Chinese in code falls back to the app's own face, not to a CJK face of the system's choice.
  const std::string family = QGuiApplication::font().family().toStdString();
  ASSERT_FALSE(family.empty());
  EXPECT_NE(shown.find("'monospace','" + family + "'"), std::string::npos) << shown;
  EXPECT_NE(shown.find("background-color:#eef1f7"), std::string::npos) << "on a tinted ground";
  EXPECT_NE(shown.find("<table"), std::string::npos);
  EXPECT_EQ(shown.find("<img"), std::string::npos) << "images are never loaded";
  EXPECT_NE(shown.find("&lt;img"), std::string::npos) << "raw HTML shows as written";
  EXPECT_EQ(shown.find("font-size:9pt"), std::string::npos) << "code keeps the element's size";
  const std::string plain = t.PlainText();
  EXPECT_EQ(plain.find("**"), std::string::npos);
  EXPECT_NE(plain.find("print(1)"), std::string::npos);
  EXPECT_NE(plain.find("速度"), std::string::npos);

  // Back to the tagged format: the same source, shown as written.
  t.SetFormat(TextFormat::Tagged);
  EXPECT_EQ(t.Text(), source);
  EXPECT_EQ(t.PlainText(), source);
}

TEST_F(MarkdownTest, WhatIsStillOpenWhileTypingWaitsForItsEnd) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"普通文字", "普通文字"},
      {"这是**粗", "这是**粗**"},
      {"这是**粗体**", "这是**粗体**"},
      {"这是*", "这是"},
      {"这是** ", "这是"},
      {"- 列表", "- 列表"},
      {"说明\n- ", "说明\n"},
      {"说明\n12.", "说明\n"},
      {"说明\n##", "说明\n"},
      {"用 `pri", "用 `pri`"},
      {"说明\n`", "说明\n"},
      {"说明\n``", "说明\n"},
      {"说明\n```py", "说明\n```py"},
      {"```py\nprint(1)\n``", "```py\nprint(1)\n"},
      {"```py\nprint(1)\n```\n正文", "```py\nprint(1)\n```\n正文"},
      {"```\na ** b", "```\na ** b"},
      {"对比：\n| 方面 | 甲", "对比：\n"},
      {"对比：\n| 方面 | 甲 |\n", "对比：\n"},
      {"对比：\n| 方面 | 甲 |\n| --", "对比：\n"},
      {"对比：\n| 方面 | 甲 |\n| --- | --- |\n", "对比：\n| 方面 | 甲 |\n| --- | --- |\n"},
      {"对比：\n| 方面 | 甲 |\n| --- | --- |\n| 速", "对比：\n| 方面 | 甲 |\n| --- | --- |\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(MarkdownWhileTyping(c.typed), c.shown);
  }
}

// One character at a time, the bubble only ever grows: nothing typed later takes room
// back (an open fence, a half table row, a lone star).
TEST_F(MarkdownTest, ATypedAnswerOnlyEverGrows) {
  const std::string answer =
      "关于「排序」，可以这样做：\n\n"
      "1. **先跑通**：用小数据试一试。\n"
      "2. *补充逻辑*：换成真正的步骤。\n\n"
      "```python\ndef solve(items):\n    return sorted(items)  # 排序\n```\n\n"
      "| 方面 | 冒泡 | 快排 |\n| --- | --- | --- |\n| 速度 | 慢 | 快 |\n| 难度 | 低 | 中 |\n\n"
      "> 小提示：先写测试。\n\n需要 `更多` 例子就告诉我。";
  TextElement t = Make(600);
  float last = 0;
  size_t steps = 0;
  for (size_t end = 1; end <= answer.size(); ++end) {
    if (end < answer.size() && (static_cast<unsigned char>(answer[end]) & 0xC0) == 0x80) continue;
    const std::string typed = answer.substr(0, end);
    t.SetTypingText(typed);
    ASSERT_EQ(t.Text(), typed);
    const float h = t.PreferredHeight();
    ASSERT_GE(h + 0.5f, last) << "after " << typed;
    last = h;
    ++steps;
  }
  EXPECT_GT(steps, 100u);
  t.SetText(answer);
  EXPECT_NEAR(t.PreferredHeight(), last, 0.5f) << "the finished answer looks as its last typed step";
}

// A text is shown block by block; the blocks joined again read as the text.
TEST(MarkdownBlocks, ATextSplitsIntoItsTopLevelBlocks) {
  struct Case {
    const char* markdown;
    std::vector<std::string> blocks;
  } cases[] = {
      {"", {}},
      {"\n\n  \n", {}},
      {"一段", {"一段"}},
      {"第一段\n接着\n\n\n第二段\n", {"第一段\n接着", "第二段"}},
      {"# 标题\n正文\n\n> 引用", {"# 标题\n正文", "> 引用"}},
      // A loose list stays one list (its numbering), with the lines that continue an item.
      {"1. 甲\n\n2. 乙\n   续\n\n之后", {"1. 甲\n\n2. 乙\n   续", "之后"}},
      {"- 甲\n\n段落", {"- 甲", "段落"}},
      // Blank lines inside a fence belong to the code; an open fence runs to the end.
      {"```py\na = 1\n\n\nb = 2\n```\n\n完", {"```py\na = 1\n\n\nb = 2\n```", "完"}},
      {"~~~\nx\n\n```\ny", {"~~~\nx\n\n```\ny"}},
      {"```\nx\n\n", {"```\nx"}},
      {"| a | b |\n| - | - |\n| 1 | 2 |\n\n尾", {"| a | b |\n| - | - |\n| 1 | 2 |", "尾"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (std::string_view b : platform::ui::qt::MarkdownBlocksOf(c.markdown)) got.emplace_back(b);
    EXPECT_EQ(got, c.blocks) << c.markdown;
  }
}

// A long answer holds layouts only for the blocks in reach of the window; the others are
// sizes. Scrolled into reach, a block gets its layout back, in its place.
TEST_F(MarkdownTest, ALongTextLaysOutOnlyTheBlocksNearTheWindow) {
  using platform::ui::qt::NodeState;
  platform::ui::Window::Main().Resize(540, 1170);
  Node flick = uitest::MakeQml("import QtQuick\nItem { objectName: \"Scroller\"; width: 540; height: 1170 }");
  TextElement t = Make(500);
  t.node().SetParent(flick);
  std::string source;
  for (int k = 0; k < 300; ++k) source += "第" + std::to_string(k) + "段：先把目标拆成每天能完成的小步骤。\n\n";
  t.SetText(source);
  Frames(1);
  auto* blocks = NodeState::Get(platform::ui::qt::ItemOf(t.node()))->blocks.data();
  ASSERT_NE(blocks, nullptr);
  const float height = t.PreferredHeight();
  EXPECT_GT(height, 300 * 40.f) << "every block counts in the height";
  EXPECT_GE(t.LineCount(), 300);
  const int live = blocks->LiveBlocks();
  EXPECT_GT(live, 0);
  EXPECT_LT(live, 100) << "blocks far below the window hold no layout";
  EXPECT_EQ(t.Text(), source) << "the element keeps the whole source";
  EXPECT_NE(t.PlainText().find("第299段"), std::string::npos);

  // Scrolled to its end: the last blocks live, the first let go, the size is the same.
  QQuickItem* scroller = platform::ui::qt::ItemOf(flick);
  scroller->setY(-(height - 1000));
  Frames(1);
  EXPECT_LT(blocks->LiveBlocks(), 100);
  EXPECT_NEAR(t.PreferredHeight(), height, 0.5f);
  QQuickItem* lastItem = nullptr;
  for (QQuickItem* c : platform::ui::qt::ItemOf(t.node())->childItems())
    if (c->isVisible() && (!lastItem || c->y() > lastItem->y())) lastItem = c;
  ASSERT_NE(lastItem, nullptr);
  EXPECT_NE(lastItem->property("text").toString().indexOf("299"), -1);
  EXPECT_NEAR(lastItem->y() + lastItem->implicitHeight(), height, 0.5f);

  // Hidden, nothing is laid out.
  t.node().SetActive(false);
  Frames(1);
  EXPECT_EQ(blocks->LiveBlocks(), 0);
}

// A block out of reach is sized without an item: the size it gets is the one its item has
// once it comes into reach, whatever kind of block it is.
TEST_F(MarkdownTest, BlocksSizedOutOfReachKeepTheirSizeInReach) {
  platform::ui::Window::Main().Resize(540, 1170);
  Node holder = uitest::MakeQml("import QtQuick\nItem { objectName: \"Holder\"; width: 540; height: 1170 }");
  TextElement t = Make(500);
  t.node().SetParent(holder);
  QQuickItem* host = platform::ui::qt::ItemOf(holder);
  host->setY(100000);
  const std::string source =
      "## 标题\n\n先说**重点**，再看 `code` 的用法。\n\n- 第一项\n- 第二项很长很长很长很长很长很长很长很长很长很长很长很长\n\n"
      "```cpp\nint main() { return 0; }\n```\n\n| 名称 | 说明 |\n| --- | --- |\n| 甲 | 很长的说明文字很长的说明文字 |\n\n"
      "> 引用的一段话\n\nhttps://example.com/a/very/long/path/without/any/break/that/must/wrap/somewhere/in/the/middle\n\n"
      "1. 一\n2. 二\n3. 三";
  t.SetText(source);
  Frames(1);
  auto* blocks = platform::ui::qt::NodeState::Get(platform::ui::qt::ItemOf(t.node()))->blocks.data();
  ASSERT_NE(blocks, nullptr);
  EXPECT_EQ(blocks->LiveBlocks(), 0) << "far below the window";
  const float far = t.PreferredHeight();
  const int farLines = t.LineCount();
  host->setY(0);
  Frames(1);
  EXPECT_EQ(blocks->LiveBlocks(), 8);
  EXPECT_NEAR(t.PreferredHeight(), far, 0.5f);
  EXPECT_EQ(t.LineCount(), farLines);
}

// An answer of 200,000 characters in a scrolling list: only the blocks near the view have
// items, the others are estimated sizes. Scrolled to its middle, each block shown stands
// where the one before it ends, and scrolling back on (blocks above made real in place of
// their estimates) moves what is in view by the scroll and no more. The reader, a screen
// reader and a copy of the whole still get every word.
TEST_F(MarkdownTest, AVeryLongAnswerMakesOnlyTheBlocksInViewAndKeepsThemInPlace) {
  platform::ui::Window::Main().Resize(540, 1170);
  Node flickNode = uitest::MakeQml(
      "import QtQuick\nFlickable { objectName: \"List\"; width: 540; height: 1170; contentWidth: 540 }");
  auto* flick = platform::ui::qt::ItemOf(flickNode);
  TextElement t = Make(500);
  QQuickItem* host = platform::ui::qt::ItemOf(t.node());
  host->setParentItem(flick->property("contentItem").value<QQuickItem*>());
  std::string source;
  for (int k = 0; source.size() < 200000 * 3; ++k) {
    source += "第" + std::to_string(k) + "段：";
    // Blocks of one to several lines, and now and then a code block.
    for (int r = 0; r <= k % 5; ++r) source += "先把目标拆成每天能完成的小步骤，再按顺序一步一步地做。";
    source += k % 40 == 39 ? "\n\n```cpp\nint step = " + std::to_string(k) + ";\n```\n\n" : "\n\n";
  }
  t.SetText(source);
  Frames(2);
  auto* blocks = platform::ui::qt::NodeState::Get(host)->blocks.data();
  ASSERT_NE(blocks, nullptr);
  const auto shownItems = [&] {
    std::vector<QQuickItem*> items;
    for (QQuickItem* c : host->childItems())
      if (c->isVisible() && (c->objectName() == "__markdownBlock" || c->objectName() == "CodeBlock")) items.push_back(c);
    std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    return items;
  };
  EXPECT_GT(t.PreferredHeight(), 100000.f);
  EXPECT_GT(blocks->LiveBlocks(), 0);
  EXPECT_LT(blocks->LiveBlocks(), 40) << "of thousands of blocks";
  EXPECT_EQ(static_cast<int>(shownItems().size()), blocks->LiveBlocks());

  // The middle: the blocks shown follow each other without a gap or an overlap, and the
  // view is full of them.
  flick->setProperty("contentHeight", t.PreferredHeight());
  flick->setProperty("contentY", t.PreferredHeight() / 2);
  Frames(2);
  EXPECT_LT(blocks->LiveBlocks(), 40);
  std::vector<QQuickItem*> items = shownItems();
  ASSERT_GE(items.size(), 3u);
  for (size_t k = 1; k < items.size(); ++k)
    EXPECT_NEAR(items[k]->y(), items[k - 1]->y() + items[k - 1]->height(), 0.5) << "block " << k;
  const qreal viewTop = flick->property("contentY").toDouble();
  EXPECT_LE(items.front()->y(), viewTop);
  EXPECT_GE(items.back()->y() + items.back()->height(), viewTop + flick->height());
  // Back up half a view at a time: the blocks coming in above are made real, and the block
  // near the top of the view stays where the scroll takes it, showing its own words.
  for (int step = 0; step < 4; ++step) {
    const qreal viewY = flick->property("contentY").toDouble();
    QQuickItem* top = *std::find_if(items.begin(), items.end(), [&](QQuickItem* i) { return i->y() + i->height() > viewY + 100; });
    ASSERT_EQ(top->objectName(), "__markdownBlock");
    const QString words = top->property("text").toString();
    const qsizetype mark = words.indexOf(QStringLiteral("第"));
    ASSERT_GE(mark, 0);
    const QString name = words.mid(mark, words.indexOf(QStringLiteral("段"), mark) - mark + 1);
    const qreal onScreen = top->mapToScene({0, 0}).y();
    flick->setProperty("contentY", viewY - 600);
    Frames(2);
    EXPECT_NEAR(top->mapToScene({0, 0}).y(), onScreen + 600, 0.5) << name.toStdString();
    EXPECT_NE(top->property("text").toString().indexOf(name), -1);
    items = shownItems();
    for (size_t k = 1; k < items.size(); ++k)
      EXPECT_NEAR(items[k]->y(), items[k - 1]->y() + items[k - 1]->height(), 0.5) << "block " << k;
  }

  // Every word for the reader, the screen reader and a copy of the whole. The screen
  // reader's words are made once one listens, here after the answer was shown.
  EXPECT_NE(t.PlainText().find("第0段"), std::string::npos);
  auto heardNow = [&] { return QQmlProperty(host, QStringLiteral("Accessible.name"), qmlContext(host)).read().toString(); };
  EXPECT_TRUE(heardNow().isEmpty()) << "no reader listens yet";
  QAccessible::setActive(true);
  const QString heard = heardNow();
  QAccessible::setActive(false);
  EXPECT_TRUE(heard.startsWith(QStringLiteral("第0段")));
  EXPECT_GT(heard.size(), 190000);
  blocks->Select({}, blocks->End());
  const QString copied = blocks->SelectedText();
  EXPECT_TRUE(copied.startsWith(QStringLiteral("第0段")));
  EXPECT_EQ(copied.count(QStringLiteral("段：")), heard.count(QStringLiteral("段：")));
  EXPECT_LT(blocks->LiveBlocks(), 40) << "a copy of the whole makes no items";
}

// While an answer types, the finished blocks keep their items: only the last one changes.
TEST_F(MarkdownTest, TypingChangesOnlyTheLastBlock) {
  TextElement t = Make(600);
  t.SetTypingText("第一段。\n\n- 甲\n- 乙\n\n第三段");
  QQuickItem* host = platform::ui::qt::ItemOf(t.node());
  const QList<QQuickItem*> before = host->childItems();
  ASSERT_EQ(before.size(), 3);
  const QString first = before[0]->property("text").toString();
  t.SetTypingText("第一段。\n\n- 甲\n- 乙\n\n第三段继续");
  const QList<QQuickItem*> after = host->childItems();
  ASSERT_EQ(after.size(), 3);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[0]->property("text").toString(), first);
  EXPECT_NE(after[2]->property("text").toString().indexOf("继续"), -1);
}

// An answer typed character by character looks at every step as the same text shown
// whole, and a character typed on a line paints that line again, not its whole block.
TEST_F(MarkdownTest, ATypedCharacterRepaintsItsLineAndLooksAsTheWholeText) {
  const std::string answer =
      "先把问题拆成几个小步骤，每一步都写清楚要做什么。坚持每天练习十五分钟，比周末突击两个小时更有效。"
      "用 `git status` 看看改了什么，**别急着提交**，先读一遍 diff 再说。😀 表情也会让一行变高一点。"
      "如果遇到困难，不妨换个角度重新思考一下这个问题，往往会有新的发现。\n\n"
      "- 第一条：准备好需要的材料。\n- 第二条：一步一步地做，**每做完一步就检查**。";
  // The two side by side, each on its own half of a wide window.
  platform::ui::Window::Main().Resize(1000, 1170);
  Node holder = uitest::MakeQml("import QtQuick\nRectangle { width: 1000; height: 1170; color: \"white\" }");
  TextElement typed = Make(460), whole = Make(460);
  const QRect typedArea(20, 40, 460, 1100), wholeArea(520, 40, 460, 1100);
  QQuickItem* typedItem = platform::ui::qt::ItemOf(typed.node());
  typed.node().SetParent(holder);
  whole.node().SetParent(holder);
  typedItem->setPosition(typedArea.topLeft());
  platform::ui::qt::ItemOf(whole.node())->setPosition(wholeArea.topLeft());
  QQuickWindow* window = typedItem->window();
  platform::ui::RepaintMeter meter(platform::ui::Window::Main());
  ASSERT_TRUE(meter.Active());
  const qreal line = QFontMetricsF(typedItem->property("font").value<QFont>()).lineSpacing();
  int steps = 0, withinLine = 0, small = 0;
  float height = 0;
  for (size_t end = 1; end <= answer.size(); ++end) {
    if (end < answer.size() && (static_cast<unsigned char>(answer[end]) & 0xC0) == 0x80) continue;
    const std::string text = answer.substr(0, end);
    whole.SetText(MarkdownWhileTyping(text));
    Frames(1);
    window->grabWindow();
    meter.Take();
    typed.SetTypingText(text);
    Frames(1);
    const QImage shot = window->grabWindow();
    const long long painted = meter.Take();
    ASSERT_TRUE(shot.copy(typedArea) == shot.copy(wholeArea)) << "after " << text;
    ++steps;
    // On the same line as the step before: what is painted is a line or two high, not the
    // block.
    if (typed.PreferredHeight() == height) {
      ++withinLine;
      small += painted <= static_cast<long long>(typedArea.width() * line * 2) ? 1 : 0;
    }
    height = typed.PreferredHeight();
  }
  EXPECT_GT(steps, 150);
  EXPECT_GT(withinLine, 100);
  EXPECT_GE(small, withinLine * 9 / 10) << "of " << withinLine << " characters typed within a line";
  // Typed out, the answer is one text again, as it is when shown whole.
  typed.SetText(answer);
  whole.SetText(answer);
  EXPECT_EQ(typedItem->findChildren<QQuickItem*>("__markdownHeld").size(), 0);
  holder.Destroy();
  platform::ui::Window::Main().Resize(540, 1170);
}

// The words of an answer in two blocks, selected with the mouse from the first block into
// the second: both parts are selected and painted, and Ctrl+C copies them in order,
// without the marks. A press that does not move is still the tap and the long press of the
// listener above the text, and lets go of the selection; Ctrl+A selects the whole text.
TEST_F(MarkdownTest, WordsSelectedAcrossBlocksAreCopiedInOrder) {
  using platform::ui::PointerEvents;
  using platform::ui::PointerKind;
  using platform::ui::Window;
  Node holder = uitest::MakeQml("import QtQuick\nItem { objectName: \"Bubble\"; width: 1000; height: 1000 }");
  int taps = 0, longPresses = 0;
  PointerEvents::Of(holder).On(PointerKind::Click, [&](const platform::ui::PointerEvent&) { ++taps; });
  PointerEvents::Of(holder).OnLongPress(1.0, [&] { ++longPresses; });
  TextElement t = Make(800);
  t.node().SetParent(holder);
  t.SetSelectable(true);
  t.SetText("第一段的**文字**。\n\n- 第二段的文字。");
  Frames(1);
  QQuickItem* host = platform::ui::qt::ItemOf(t.node());
  std::vector<QQuickItem*> blocks;
  for (QQuickItem* c : host->childItems())
    if (c->objectName() == "__markdownBlock") blocks.push_back(c);
  ASSERT_EQ(blocks.size(), 2u);
  std::sort(blocks.begin(), blocks.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
  auto* shown = platform::ui::qt::NodeState::Get(host)->blocks.data();
  EXPECT_TRUE(shown->SelectionRects().empty()) << "nothing selected, nothing painted";
  QQuickWindow* window = host->window();
  const QImage unselected = window->grabWindow();

  // From after the first two characters to the end of the list item's line.
  const qreal afterTwo = QFontMetricsF(host->property("font").value<QFont>()).horizontalAdvance(QStringLiteral("第一"));
  const qreal secondLine = blocks[1]->y() + blocks[1]->height() / 2;
  ASSERT_TRUE(Window::Main().Drag(t.node(), {static_cast<float>(afterTwo + 2), 20}, {790, static_cast<float>(secondLine)}));
  Frames(1);
  const std::string selected = "段的文字。\n第二段的文字。";
  EXPECT_EQ(t.SelectedText(), selected);
  const std::vector<QRectF> marks = shown->SelectionRects();
  EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const QRectF& r) { return r.bottom() <= blocks[1]->y(); }));
  EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const QRectF& r) { return r.top() >= blocks[1]->y(); }));
  EXPECT_EQ(taps, 0) << "a drag is no tap";
  EXPECT_NE(window->grabWindow(), unselected) << "the selection is painted";
  ASSERT_TRUE(Window::Main().PressKey("Ctrl+C"));
  EXPECT_EQ(platform::ui::Clipboard::Text(), selected);

  // A tap: the listener hears it, the selection goes.
  ASSERT_TRUE(Window::Main().Tap(t.node()));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(t.SelectedText(), "");
  EXPECT_TRUE(shown->SelectionRects().empty());
  EXPECT_EQ(window->grabWindow(), unselected) << "the highlight goes with the selection";

  // A long press on the words is the listener's long press.
  const QPointF middle = host->mapToScene(QPointF(100, 20));
  QMouseEvent press(QEvent::MouseButtonPress, middle, middle, window->mapToGlobal(middle), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  Seconds(1.5);
  QMouseEvent release(QEvent::MouseButtonRelease, middle, middle, window->mapToGlobal(middle), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &release);
  EXPECT_EQ(longPresses, 1);

  // The text has the keyboard since it was tapped: Ctrl+A selects all of it.
  ASSERT_TRUE(Window::Main().PressKey("Ctrl+A"));
  EXPECT_EQ(t.SelectedText(), "第一段的文字。\n第二段的文字。");
  ASSERT_TRUE(Window::Main().PressKey("Ctrl+C"));
  EXPECT_EQ(platform::ui::Clipboard::Text(), "第一段的文字。\n第二段的文字。");

  // New words in the selected blocks end the selection.
  t.SetText("另一个回答。");
  EXPECT_EQ(t.SelectedText(), "");
}

// A code block: its fence's language above the code, its lines never wrapped however narrow
// the element (a drag scrolls the block sideways), and the code alone behind its copy
// button, also for a fence still open while the answer types.
TEST_F(MarkdownTest, ACodeBlockKeepsItsLinesWholeAndNamesItsLanguage) {
  TextElement t = Make(400);
  platform::ui::Window::Main().Show();
  const std::string longLine = "    \"\"\"把一个很长很长的中文句子按照标点符号拆分成多个短句，再逐句处理。\"\"\"";
  struct Case {
    const char* name;
    std::string markdown;
    const char* language;
    std::string code;
  } cases[] = {
      {"short lines", "说明\n\n```python\ndef f():\n    x = 1\n    return 1\n```\n\n完", "python",
       "def f():\n    x = 1\n    return 1"},
      {"a long line", "说明\n\n```python\ndef f():\n" + longLine + "\n    return 1\n```\n\n完", "python",
       "def f():\n" + longLine + "\n    return 1"},
      {"still typing", "```go\nfunc f() {}\nfunc g", "go", "func f() {}\nfunc g"},
  };
  qreal threeLines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.SetText(c.markdown);
    Frames();
    QQuickItem* host = platform::ui::qt::ItemOf(t.node());
    QQuickItem* frame = host->findChild<QQuickItem*>(QStringLiteral("CodeBlock"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->property("language").toString(), QString::fromUtf8(c.language));
    QQuickItem* scroll = frame->findChild<QQuickItem*>(QStringLiteral("CodeScroll"));
    ASSERT_NE(scroll, nullptr);
    QQuickItem* code = scroll->property("contentItem").value<QQuickItem*>()->childItems().value(0);
    ASSERT_NE(code, nullptr);
    if (threeLines == 0) {
      threeLines = code->implicitHeight();
    } else if (std::string(c.name) == "a long line") {
      // As tall as three short lines: the long one does not wrap but reaches past the edge.
      EXPECT_DOUBLE_EQ(code->implicitHeight(), threeLines);
      EXPECT_GT(scroll->property("contentWidth").toDouble(), scroll->width());
      EXPECT_TRUE(scroll->clip());
    }
    if (std::string(c.name) == "a long line") {
      // A drag to the left brings the rest of the long line into view.
      platform::ui::Window::Main().Drag(platform::ui::qt::MakeNode(scroll), {300, 40}, {20, 40});
      Frames(5);
      EXPECT_GT(scroll->property("contentX").toDouble(), 100);
    }
    auto* copy = frame->findChild<QObject*>(QStringLiteral("CopyCodeBtn"));
    ASSERT_NE(copy, nullptr);
    QMetaObject::invokeMethod(copy, "click");
    EXPECT_EQ(platform::ui::Clipboard::Text(), c.code);
  }
}

}  // namespace
