#pragma once
// What the chat frame benchmarks share: a percentile, and a history of questions and
// answers of many shapes (short and long, lists, paragraphs, digits and Latin words among
// the Chinese, a Markdown answer), drawn from a fixed seed so every run fills the same chat.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chat/QuestionAllData.h"
#include "chat/QuestionAppend.h"

namespace zarn_bench {

inline double At(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))];
}

// Questions and answers of many shapes: short and long, lists, paragraphs, digits and Latin
// words among the Chinese, so line breaking and item heights vary as in a real history.
class History {
 public:
  QuestionAllData::QueueList Pairs(int count) {
    QuestionAllData::QueueList pairs;
    for (int i = 0; i < count; ++i) {
      auto pair = std::make_shared<QuestionAppend::QuestionQueue>();
      pair->question = Pick(kQuestions) + (Chance(0.3) ? "，" + Pick(kFollowUps) : "") + "（" + std::to_string(i + 1) + "）";
      pair->answer = Answer(Between(1, 14));
      pairs.push_back(std::move(pair));
    }
    return pairs;
  }

  // About 2,000 characters (code points) of Markdown, the marks included.
  std::string MarkdownAnswer() {
    std::string text = "## 关于这个问题的完整回答\n\n" + Pick(kSentences) + Pick(kSentences) + "\n\n";
    for (int i = 1; i <= 5; ++i)
      text += std::to_string(i) + ". **要点" + std::to_string(i) + "**：" + Pick(kSentences) + "\n";
    text += "\n下面是一段示例代码：\n\n```python\n"
            "def plan(days, budget):\n"
            "    \"\"\"按天数和预算安排每天的计划。\"\"\"\n"
            "    result = []\n"
            "    for day in range(1, days + 1):\n"
            "        share = budget / days\n"
            "        result.append({\"day\": day, \"budget\": round(share, 2)})\n"
            "    return result\n\n"
            "if __name__ == \"__main__\":\n"
            "    for item in plan(3, 1200):\n"
            "        print(item)\n"
            "```\n\n"
            "| 方面 | 方案一 | 方案二 |\n| --- | --- | --- |\n";
    const char* rows[] = {"上手难度", "时间投入", "费用", "效果", "适合人群", "长期价值"};
    for (const char* row : rows) text += std::string("| ") + row + " | " + Pick(kShort) + " | " + Pick(kShort) + " |\n";
    text += "\n> " + Pick(kSentences) + "\n\n";
    while (CodePoints(text) < 1960) text += Pick(kSentences) + (Chance(0.3) ? " `" + Pick(kLatin) + "` " : "");
    return text + "\n\n**总结**：循序渐进。";
  }

  static size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  }

  std::string Answer(int sentences) {
    std::string text;
    const bool list = Chance(0.4);
    for (int s = 0; s < sentences; ++s) {
      if (list) text += std::to_string(s + 1) + ". ";
      text += Pick(kSentences);
      if (Chance(0.2)) text += "例如 " + Pick(kLatin) + "，大约 " + std::to_string(Between(2, 2000)) + " 次。";
      if (list || Chance(0.25)) text += "\n";
      if (!list && Chance(0.1)) text += "\n";
    }
    return text;
  }

 private:
  static constexpr const char* kQuestions[] = {
      "怎么学好英语口语", "帮我写一首关于春天的诗", "1+1等于几", "推荐几本入门的编程书", "周末去哪里玩比较好",
      "如何提高睡眠质量", "番茄炒蛋怎么做", "怎样准备一次面试", "给我讲个笑话", "什么是量子计算"};
  static constexpr const char* kFollowUps[] = {"要简单一点", "请分步骤说明", "用小学生能懂的话", "控制在一百字以内"};
  static constexpr const char* kSentences[] = {
      "先把问题拆成几个小步骤，每一步都写清楚要做什么。",
      "坚持每天练习十五分钟，比周末突击两个小时更有效。",
      "可以先从最常用的表达开始，再慢慢扩展到复杂的句型。",
      "记得在开始之前准备好需要的材料。",
      "如果遇到困难，不妨换个角度重新思考一下这个问题，往往会有新的发现。",
      "好的。",
      "这取决于你的具体情况：时间、预算和兴趣都会影响最后的选择，所以没有一个对所有人都适用的答案。",
      "总结一下，关键在于循序渐进。"};
  static constexpr const char* kLatin[] = {"Python", "TOEFL", "HTTP/2", "iPhone 15", "GPT", "A4"};
  static constexpr const char* kShort[] = {"较低", "较高", "一般", "每天半小时", "几百元", "明显", "入门者", "很高"};

  template <size_t N>
  std::string Pick(const char* const (&from)[N]) {
    return from[std::uniform_int_distribution<size_t>(0, N - 1)(rng_)];
  }
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  std::mt19937 rng_{20240601};
};

}  // namespace zarn_bench
