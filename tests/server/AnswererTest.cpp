// The offline answerer on its own: topics, plans, word counts and cutting.
#include <gtest/gtest.h>

#include "server/Answerer.h"

namespace sandbox {
namespace {

// Asking words go wherever they stand: in front ("请问什么是"), in the middle ("新手怎么开始健身" loses 怎么) or
// at the end, with the closing 的. If nothing remains, a fixed phrase takes the place of the topic.
TEST(Answerer, TopicDropsAskingWordsAndPunctuation) {
  struct Case {
    const char* question;
    const char* topic;
  } cases[] = {
      {"如何学好英语？", "学好英语"},
      {"请问什么是量子计算", "量子计算"},
      {"为什么天空是蓝色的？", "天空是蓝色"},
      {"猫和狗有什么区别", "猫和狗"},
      {"新手怎么开始健身？", "新手开始健身"},
      {"？？", "这个问题"},  // nothing but punctuation
      {"   ", "这个问题"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(Answerer::Topic(c.question), c.topic);
  }
}

TEST(Answerer, PlansFollowTheQuestionAndUseItsWords) {
  struct Case {
    const char* question;
    const char* marker;  // a phrase of the plan that should answer it
  } cases[] = {
      {"你好", "智能助手"},
      {"12*3等于几", "12 × 3 = 36"},
      {"7 除以 0 是多少", "除数不能为 0"},
      {"怎么学好英语", "步骤"},
      {"为什么天空是蓝色的", "原因"},
      {"猫和狗哪个好", "「猫」和「狗」"},
      {"推荐几本科幻小说", "推荐思路"},
      {"什么是区块链", "「区块链」"},
      {"明天要不要带伞", "「明天要不要带伞」"},
      // Markdown where it fits: a table for a comparison, a fenced block for code.
      {"猫和狗哪个好", "| 方面 | 猫 | 狗 |\n| --- | --- | --- |\n"},
      {"用python写一个冒泡排序", "```python\ndef solve(items):"},
      {"C++ 怎么读文件", "```cpp\n#include"},
      {"怎么学好英语", "1. **明确目标**："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const std::string answer = Answerer::PlanChat(c.question, "");
    EXPECT_NE(answer.find(c.marker), std::string::npos) << answer;
    // More than three times the bytes of the question, so an answer that merely repeats the
    // question with its marker would not pass.
    EXPECT_GT(answer.size(), std::string(c.question).size() * 3);
    EXPECT_EQ(answer, Answerer::PlanChat(c.question, ""));  // deterministic
  }
}

// A Chinese character or a punctuation mark counts as one, a run of letters and digits as one,
// white space as nothing. "你好，世界。" is 4 + 2 = 6, "GPT4模型" is 1 + 2 = 3.
TEST(Answerer, CountsWordsAsChineseWritersDo) {
  struct Case {
    const char* text;
    int words;
  } cases[] = {{"", 0}, {"你好", 2}, {"你好，世界。", 6}, {"hello world", 2}, {"GPT4模型", 3}, {" \n\t", 0}, {"a,b", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Answerer::CountWords(c.text), c.words);
  }
}

TEST(Answerer, CutsOnCharacterBoundariesWithinTheBudget) {
  const std::string text = Answerer::PlanChat("详细介绍一下怎么学好英语", "");
  for (int budget : {1, 7, 50, 99, 150, 1000}) {
    SCOPED_TRACE(budget);
    const size_t end = Answerer::CutAt(text, 0, budget);
    EXPECT_LE(Answerer::CountWords(text.substr(0, end)), budget);
    // A large budget can reach the end of the text. Then there is no next byte to look at, and the
    // budget need not be used up.
    if (end < text.size()) {
      EXPECT_NE(static_cast<unsigned char>(text[end]) & 0xC0, 0x80);  // not inside a character
      // The cut may move back to a better place, but not far: a budget of 50 must give at least 33
      // words (33 * 3 = 99 >= 97). For a budget of 1 the bound is negative and asks nothing.
      EXPECT_GE(Answerer::CountWords(text.substr(0, end)) * 3, budget * 2 - 3);
    }
  }
  EXPECT_EQ(Answerer::CutAt("word", 0, 0), 0u);
  const std::string_view letters = "longword next";
  // The space after the word costs no budget, so the cut takes it along.
  EXPECT_EQ(letters.substr(0, Answerer::CutAt(letters, 0, 1)), "longword ");  // a run of letters is one word
}

TEST(Answerer, ContinueWithoutStateUsesTheContext) {
  const std::string question = "详细介绍一下怎么学好英语";
  const std::string full = Answerer::PlanChat(question, "");
  AnswerInput first;
  first.position = "chat";
  first.context = {{"user", question}};
  first.budget = 100;
  const AnswerOutput a = Answerer::Answer(first);
  // The budget of 100 has to end the answer before the plan does; otherwise there would be nothing
  // to continue.
  ASSERT_EQ(a.reason, "length");

  AnswerInput next = first;
  // The text given so far stands in the conversation, and the place to go on from has to be found
  // from that.
  next.context = {{"user", question}, {"assistant", a.text}, {"user", "继续"}};
  const AnswerOutput b = Answerer::Answer(next);  // no stored state
  // Both parts together must be the beginning of the full plan, byte for byte, so the second part
  // neither repeats nor skips anything.
  EXPECT_EQ(full.compare(0, a.text.size() + b.text.size(), a.text + b.text), 0);

  // With no earlier turn to go on from, the answer speaks of the previous topic in general terms
  // instead of failing.
  next.context = {{"user", "继续"}};
  EXPECT_NE(Answerer::Answer(next).text.find("刚才的话题"), std::string::npos);
}

}  // namespace
}  // namespace sandbox
