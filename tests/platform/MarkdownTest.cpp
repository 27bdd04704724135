// Markdown in text elements: what the reader sees, what can never load, and an answer
// that is typed character by character without its layout turning over.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Text.h"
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

}  // namespace
