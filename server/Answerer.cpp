/*
 * Builds Chinese answers to chat questions and creation requests from fixed templates and hands
 * them out in parts that fit a word budget. Answer takes the last context text: chat goes to
 * PlanChat, which picks a template by keyword, and creation to PlanCreation, which adds body
 * sentences up to the budget. CutAt then ends the part, and the full text with its byte offset
 * goes back as state, so a later request to continue resumes there. Planning depends on its
 * arguments alone, which Answer needs to rebuild an earlier answer when no state is passed.
 */
#include "server/Answerer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace sandbox {
namespace {

// One code point of UTF-8 text at byte i: its value and length (a stray byte counts as one).
std::pair<uint32_t, size_t> CodePoint(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text counts as one byte, so nothing is read past the end.
  // The length is at least 1 in every case, which keeps the loops that advance by it moving.
  if (i + len > s.size()) len = 1;
  uint32_t cp = b;
  if (len > 1) {
    // Keeps the payload bits of the lead byte; each following byte adds six more. For E6 88 91 the
    // length is 3, the lead gives 6, then 0x188, then 0x6211, which is 我.
    cp = b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return {b, 1};
      cp = (cp << 6) | (c & 0x3F);
    }
  }
  return {cp, len};
}

bool IsSpace(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0x3000; }
// The range check comes first because isalnum is undefined for values that do not fit an unsigned
// char.
bool IsAsciiWord(uint32_t cp) { return cp < 0x80 && std::isalnum(static_cast<int>(cp)); }
bool IsSentenceEnd(uint32_t cp) {
  return cp == 0x3002 /*。*/ || cp == 0xFF01 /*！*/ || cp == 0xFF1F /*？*/ || cp == 0xFF1B /*；*/ || cp == '\n' ||
         cp == '.' || cp == '!' || cp == '?';
}

// 32-bit FNV-1a. Its lowest bit picks between two intros, so the same question gets the same
// wording each time, unlike a random choice.
uint32_t Fnv(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that itself contains the
  // placeholder cannot loop forever. The placeholder must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Fills {T} (the topic), {A} and {B} (the two sides of a comparison), {P} (the persona).
std::string Fill(std::string_view pattern, std::string_view topic, std::string_view a = {}, std::string_view b = {},
                 std::string_view persona = {}) {
  std::string s(pattern);
  s = Replace(std::move(s), "{T}", topic);
  s = Replace(std::move(s), "{A}", a);
  s = Replace(std::move(s), "{B}", b);
  s = Replace(std::move(s), "{P}", persona);
  return s;
}

// Returns a view into s, so the caller's text has to outlive the result. Only ASCII blanks are
// trimmed.
std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool ContainsAny(std::string_view s, std::initializer_list<std::string_view> parts) {
  for (auto p : parts) {
    if (Contains(s, p)) return true;
  }
  return false;
}

// At most `limit` code points of s.
std::string Clip(std::string_view s, size_t limit) {
  size_t i = 0, n = 0;
  while (i < s.size() && n < limit) {
    // Steps by whole code points, so the cut never splits a character.
    i += CodePoint(s, i).second;
    ++n;
  }
  return std::string(s.substr(0, i));
}

size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += CodePoint(s, i).second) ++n;
  return n;
}

// A Markdown list: "1. " items, a short lead-in before "：" in bold.
std::string Numbered(const std::vector<std::string>& items) {
  constexpr std::string_view kColon = "\xEF\xBC\x9A";  // ：
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& item = items[i];
    const size_t colon = item.find(kColon);
    // A lead-in is bold only up to 8 code points: 明确目标 has 4 and is bold, while 从口碑好、门槛低的选择开始 has
    // 13 and stays plain.
    const bool lead = colon != std::string::npos && colon > 0 && CodePoints(std::string_view(item).substr(0, colon)) <= 8;
    out += std::to_string(i + 1) + ". ";
    out += lead ? "**" + item.substr(0, colon) + "**" + item.substr(colon) : item;
    out += "\n";
  }
  return out;
}

// ---- Chat plans ----

std::string Greeting() {
  return "你好！我是你的智能助手，很高兴为你服务。\n"
         "你可以随时问我问题，比如：\n"
         "1. 知识解答：「什么是人工智能？」\n"
         "2. 生活建议：「怎样提高睡眠质量？」\n"
         "3. 写作帮助：「帮我写一段生日祝福」\n"
         "有什么我可以帮你的吗？";
}

std::string FormatNumber(double v) {
  // Whole results print without a fraction, so 8 ÷ 2 gives 4. The 1e-9 tolerance absorbs rounding
  // error, and the 1e15 bound keeps the conversion within long long; other values get six
  // significant digits, so 7 ÷ 2 gives 3.5.
  if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(std::llround(v)));
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// A number at text[i]: an optional '-', digits, an optional fraction. Its length, or 0.
size_t NumberAt(std::string_view text, size_t i) {
  size_t j = i;
  if (j < text.size() && text[j] == '-') ++j;
  const size_t digits = j;
  while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  if (j == digits) return 0;
  // The dot belongs to the number only when a digit follows: "3.5" has length 3, but "3." has
  // length 1, which leaves a full stop out. A '-' with no digit after it gave 0 above.
  if (j + 1 < text.size() && text[j] == '.' && std::isdigit(static_cast<unsigned char>(text[j + 1]))) {
    ++j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  }
  return j - i;
}

size_t SkipSpaces(std::string_view text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i;
}

// Looks for the first number, operator, number in the question and returns the worked sentence, or
// nullopt so that PlanChat goes on to its keyword checks.
std::optional<std::string> Arithmetic(std::string_view question) {
  static constexpr std::string_view kOperators[] = {"加上", "减去", "乘以", "除以", "+", "-", "*", "/",
                                                    "×",   "÷",   "加",   "减",   "乘", "除"};
  std::string left, op, right;
  for (size_t i = 0; i < question.size() && op.empty(); ++i) {
    // A position right after a digit is inside a number already tried from its start; without
    // this, the tail of a longer number could be taken as the left side.
    if (i > 0 && std::isdigit(static_cast<unsigned char>(question[i - 1]))) continue;
    const size_t n = NumberAt(question, i);
    if (n == 0) continue;
    size_t j = SkipSpaces(question, i + n);
    for (std::string_view candidate : kOperators) {
      if (question.substr(j, candidate.size()) != candidate) continue;
      const size_t k = SkipSpaces(question, j + candidate.size());
      const size_t m = NumberAt(question, k);
      // An operator with no number behind it is passed over and the next spelling tried. In
      // "3加上5", 加上 matches and 5 follows, giving 3 + 5 = 8.
      if (m == 0) continue;
      left = std::string(question.substr(i, n));
      op = std::string(candidate);
      right = std::string(question.substr(k, m));
      break;
    }
  }
  if (op.empty()) return std::nullopt;
  const double a = std::strtod(left.c_str(), nullptr), b = std::strtod(right.c_str(), nullptr);
  std::string symbol;
  double result = 0;
  if (op == "+" || op == "加" || op == "加上") {
    symbol = "+";
    result = a + b;
  } else if (op == "-" || op == "减" || op == "减去") {
    symbol = "−";
    result = a - b;
  } else if (op == "*" || op == "×" || op == "乘" || op == "乘以") {
    symbol = "×";
    result = a * b;
  } else {
    // Only the division spellings are left here, since op was copied from kOperators.
    symbol = "÷";
    // Checked before dividing, because a floating-point division by zero would print as inf or nan
    // instead of an explanation.
    if (b == 0) {
      return "这道题是 " + left + " ÷ " + right + "。\n除数不能为 0，所以这个除法没有结果。换一个不为 0 的除数再试试吧。";
    }
    result = a / b;
  }
  return "计算结果：" + left + " " + symbol + " " + right + " = " + FormatNumber(result) + "。\n" +
         "验算一下：把结果代回原式，两边相等，说明计算无误。如果还有其他算式，直接发给我就好。";
}

// Splits "A和B" (and 与, 跟, 还是, vs) into its two sides.
std::pair<std::string, std::string> Sides(std::string_view topic) {
  // The order of this list decides, not the position in the text: 苹果和梨还是桃 splits at 还是 into 苹果和梨
  // and 桃. A separator at either end is ignored, so it cannot produce a missing side.
  for (std::string_view sep : {"还是", "和", "与", "跟", "vs", "VS", "对比"}) {
    const size_t at = topic.find(sep);
    if (at != std::string_view::npos && at > 0 && at + sep.size() < topic.size()) {
      return {std::string(TrimSpace(topic.substr(0, at))), std::string(TrimSpace(topic.substr(at + sep.size())))};
    }
  }
  // With no usable separator the whole topic is compared with a generic second side, so the table
  // still has two columns.
  return {std::string(topic), "其他选择"};
}

// Gives four steps, or eight plus a list of common mistakes when detailed. The hash only selects
// the intro; the steps depend on topic and detailed alone.
std::string HowTo(std::string_view topic, bool detailed, uint32_t hash) {
  const char* intro = hash % 2 ? "关于「{T}」，可以按下面几个步骤来做：\n" : "想要做到「{T}」，建议循序渐进，分几步走：\n";
  std::vector<std::string> steps = {
      Fill("明确目标：先想清楚为什么要{T}，希望达到什么效果，把大目标拆成一两周就能完成的小目标。", topic),
      Fill("打好基础：花些时间了解与{T}有关的基本知识和常见做法，弄清关键环节和容易出错的地方。", topic),
      Fill("制定计划：按自己的时间和条件安排进度，每天固定投入一段时间，比偶尔做很久更有效。", topic),
      Fill("动手实践：尽早开始尝试，在实践中发现问题，再回头查资料或请教有经验的人。", topic),
  };
  if (detailed) {
    steps.push_back(Fill("记录复盘：把每次的做法和结果记下来，每周回顾一次，哪些有效、哪些需要调整，一目了然。", topic));
    steps.push_back(Fill("借助工具：选一两个顺手的工具或资源，比如清单、计时器或专门的应用，让{T}事半功倍。", topic));
    steps.push_back(Fill("寻找同伴：和有相同目标的人交流，互相监督、分享经验，遇到困难时也更容易坚持下去。", topic));
    steps.push_back(Fill("保持耐心：进步往往是先慢后快的，遇到瓶颈时放慢节奏、回到基础，坚持比速度更重要。", topic));
  }
  std::string out = Fill(intro, topic) + Numbered(steps);
  if (detailed) {
    out += Fill("\n**常见误区**：\n"
                "- 一开始定的目标太大，几天后就失去动力；\n"
                "- 只看不练，收集了很多资料却迟迟不动手；\n"
                "- 和别人比较进度，忽略了自己的节奏。\n"
                "避开这些误区，{T}会顺利得多。\n",
                topic);
  }
  out += Fill("\n总之，{T}的关键在于目标清晰、方法得当、持续行动。告诉我你的具体情况，我可以给出更有针对性的建议。", topic);
  return out;
}

// Built like HowTo, with three reasons, or six when detailed.
std::string Why(std::string_view topic, bool detailed, uint32_t hash) {
  const char* intro = hash % 2 ? "「{T}」背后通常有几方面的原因：\n" : "为什么会「{T}」？可以从下面几个角度来理解：\n";
  std::vector<std::string> reasons = {
      Fill("客观条件：环境、资源和时机共同作用，往往是{T}最直接的原因。", topic),
      Fill("内在规律：事物自身的运行机制决定了它会朝某个方向发展，{T}正是这种规律的体现。", topic),
      Fill("人的因素：人们的习惯、需求和选择会放大或减弱这种趋势。", topic),
  };
  if (detailed) {
    reasons.push_back(Fill("历史积累：很多现象不是一天形成的，回看{T}的来龙去脉，能发现不少长期积累的影响。", topic));
    reasons.push_back(Fill("相互影响：几个因素之间会彼此强化，形成循环，所以{T}往往比看上去更难改变。", topic));
    reasons.push_back("信息差异：不同的人掌握的信息不同，判断也就不同，这也会让结果出现差别。");
  }
  std::string out = Fill(intro, topic) + Numbered(reasons);
  out += Fill("\n理解了这些原因，再看{T}就更全面了。如果你关心的是某个具体场景，可以告诉我，我们再深入分析。", topic);
  return out;
}

std::string Compare(std::string_view topic, bool detailed) {
  // Splits the topic rather than the question, because Topic has already removed endings such as
  // 哪个好: 猫和狗哪个好 arrives as 猫和狗 and gives 猫 and 狗.
  auto [a, b] = Sides(topic);
  std::vector<std::string> points = {
      Fill("定位不同：「{A}」更侧重自身的核心用途，「{B}」则在另一些方面更有优势。", topic, a, b),
      Fill("适用场景：日常、入门的需求，{A}通常更方便；要求更专门时，{B}可能更合适。", topic, a, b),
      "成本与门槛：两者在价格、学习成本和维护投入上各有高低，要结合预算来看。",
  };
  if (detailed) {
    points.push_back("长期价值：除了眼前的效果，也要考虑一两年后的扩展性和可替代性。");
    points.push_back("口碑与生态：看看身边用户的真实评价，以及配套资源是否丰富。");
  }
  const std::string table = Fill(
      "\n| 方面 | {A} | {B} |\n"
      "| --- | --- | --- |\n"
      "| 上手难度 | 较低，入门快 | 稍高，需要了解 |\n"
      "| 适合场景 | 日常、通用 | 专门、进阶 |\n"
      "| 投入成本 | 通常较低 | 视需求而定 |\n",
      topic, a, b);
  return Fill("「{A}」和「{B}」各有特点，可以从下面几个方面比较：\n", topic, a, b) + Numbered(points) + table +
         Fill("\n**选择建议**：更看重方便和上手快，可以优先考虑{A}；更看重专业和长期，{B}值得一试。说说你的具体需求，我帮你做决定。",
              topic, a, b);
}

// The language a programming question names, with the fence's info string; Python when none.
std::pair<std::string, std::string> Language(std::string_view lower) {
  struct Named {
    const char* word;
    const char* name;
    const char* fence;
  } names[] = {{"c++", "C++", "cpp"},        {"cpp", "C++", "cpp"},   {"javascript", "JavaScript", "javascript"},
               {"js", "JavaScript", "javascript"}, {"java", "Java", "java"}, {"golang", "Go", "go"},
               {"python", "Python", "python"}};
  // The first entry found wins, so "javascript" has to stand before "java", which it contains. The
  // text must already be in lower case.
  for (const Named& n : names)
    if (Contains(lower, n.word)) return {n.name, n.fence};
  return {"Python", "python"};
}

// The fence name from Language selects the snippet and also labels the Markdown block; a new
// language needs an entry there and a branch here, or its fence would get the Python snippet.
std::string Code(std::string_view topic, std::string_view lower) {
  const auto [name, fence] = Language(lower);
  std::string code;
  if (fence == "cpp") {
    code = "#include <iostream>\n#include <vector>\n\n"
           "// {T}：先把输入整理成列表，再逐项处理\n"
           "std::vector<int> Solve(const std::vector<int>& items) {\n"
           "  std::vector<int> result;\n"
           "  for (int item : items) {\n"
           "    result.push_back(item);  // 在这里处理每一项\n"
           "  }\n"
           "  return result;\n"
           "}\n\n"
           "int main() {\n"
           "  for (int x : Solve({3, 1, 2})) std::cout << x << ' ';\n"
           "  std::cout << '\\n';\n"
           "}\n";
  } else if (fence == "javascript") {
    code = "// {T}：先把输入整理成数组，再逐项处理\n"
           "function solve(items) {\n"
           "  const result = [];\n"
           "  for (const item of items) {\n"
           "    result.push(item); // 在这里处理每一项\n"
           "  }\n"
           "  return result;\n"
           "}\n\n"
           "console.log(solve([3, 1, 2]));\n";
  } else if (fence == "java") {
    code = "import java.util.ArrayList;\nimport java.util.List;\n\n"
           "public class Main {\n"
           "    // {T}：先把输入整理成列表，再逐项处理\n"
           "    static List<Integer> solve(List<Integer> items) {\n"
           "        List<Integer> result = new ArrayList<>();\n"
           "        for (int item : items) {\n"
           "            result.add(item); // 在这里处理每一项\n"
           "        }\n"
           "        return result;\n"
           "    }\n\n"
           "    public static void main(String[] args) {\n"
           "        System.out.println(solve(List.of(3, 1, 2)));\n"
           "    }\n"
           "}\n";
  } else if (fence == "go") {
    code = "package main\n\nimport \"fmt\"\n\n"
           "// {T}：先把输入整理成切片，再逐项处理\n"
           "func solve(items []int) []int {\n"
           "\tresult := []int{}\n"
           "\tfor _, item := range items {\n"
           "\t\tresult = append(result, item) // 在这里处理每一项\n"
           "\t}\n"
           "\treturn result\n"
           "}\n\n"
           "func main() {\n"
           "\tfmt.Println(solve([]int{3, 1, 2}))\n"
           "}\n";
  } else {
    code = "def solve(items):\n"
           "    \"\"\"{T}：先把输入整理成列表，再逐项处理。\"\"\"\n"
           "    result = []\n"
           "    for item in items:\n"
           "        result.append(item)  # 在这里处理每一项\n"
           "    return result\n\n\n"
           "if __name__ == \"__main__\":\n"
           "    print(solve([3, 1, 2]))\n";
  }
  std::string out = Fill("关于「{T}」，下面是一个 " + name + " 的写法框架，可以在此基础上补充具体逻辑：\n\n", topic);
  // Each snippet ends in a line break, so the closing fence starts on its own line.
  out += "```" + fence + "\n" + Fill(code, topic) + "```\n\n";
  out += Numbered({"先跑通：用一组小数据运行，确认输入输出符合预期。",
                   Fill("补充逻辑：把注释处换成{T}真正需要的处理步骤。", topic),
                   "处理边界：空输入、重复值和特别大的数据都值得单独测一测。"});
  out += "\n需要我换一种语言，或者解释其中某一行，直接告诉我。";
  return out;
}

std::string Recommend(std::string_view topic, bool detailed) {
  std::vector<std::string> items = {
      Fill("从口碑好、门槛低的选择开始：和{T}有关的热门选项通常资料多、问题少。", topic),
      "按需求筛选：先列出最看重的两三点，比如价格、时间或效果，再逐个对比。",
      "小范围试一试：先用较小的投入体验一下，满意了再加大投入。",
  };
  if (detailed) {
    items.push_back("参考真实评价：多看使用者的长期反馈，少看广告宣传。");
    items.push_back("留意更新：定期看看有没有更新、更好的选择出现。");
  }
  return Fill("关于「{T}」，这里有几条推荐思路供你参考：\n", topic) + Numbered(items) +
         Fill("\n告诉我你的预算和偏好，我可以把{T}的推荐范围缩得更小。", topic);
}

// Like the other chat plans, it names the topic in the intro, numbers its points and adds two more
// when detailed.
std::string Definition(std::string_view topic, bool detailed, uint32_t hash) {
  const char* intro = hash % 2 ? "「{T}」是一个常被提到的话题。简单来说，它指的是围绕{T}形成的一套知识、方法或现象。\n"
                               : "简单地说，「{T}」可以理解为人们在某个领域里总结出的概念和做法。\n";
  std::vector<std::string> parts = {
      Fill("它是什么：抓住{T}最核心的特征，就能把它和相近的概念区分开。", topic),
      Fill("它有什么用：{T}能帮助人们更好地理解问题、解决问题。", topic),
      Fill("它怎么发展：{T}一直在变化，新的实践会不断补充它的内容。", topic),
  };
  if (detailed) {
    parts.push_back(Fill("常见误解：很多人只看到{T}的一面，其实它的适用范围和限制同样重要。", topic));
    parts.push_back(Fill("如何入门：先读一两篇通俗的介绍，再找一个具体例子，亲自试一试。", topic));
  }
  return Fill(intro, topic) + "理解它，可以从几个角度入手：\n" + Numbered(parts) +
         Fill("\n如果你想了解{T}在某个具体方面的应用，可以继续问我。", topic);
}

// The fallback when no keyword matches, so its points have to suit any topic.
std::string General(std::string_view topic, bool detailed, uint32_t hash) {
  const char* intro = hash % 2 ? "你的问题是关于「{T}」的。我的理解和建议如下：\n" : "关于「{T}」，我整理了几点想法：\n";
  std::vector<std::string> points = {
      Fill("先弄清核心：{T}真正要解决的是什么问题，想清楚这一点，后面的判断会容易很多。", topic),
      Fill("分析关键因素：列出影响{T}的两三个主要因素，分清哪些能改变、哪些只能适应。", topic),
      "给出可行做法：从最容易开始的一步做起，做完再根据结果调整。",
  };
  if (detailed) {
    points.push_back("考虑不同情况：同样的做法在不同条件下效果可能不同，最好准备一个备选方案。");
    points.push_back(Fill("持续跟进：把{T}的进展记下来，隔一段时间回头看看，及时修正方向。", topic));
  }
  return Fill(intro, topic) + Numbered(points) + "\n如果你能补充更多背景，比如具体场景、目标或限制，我可以回答得更准确。";
}

// ---- Creation plans ----

struct CreationPlan {
  // Joined and placed once before the body.
  std::vector<std::string> head;
  std::vector<std::string> body;  // cycled and combined to reach the word count
  // Put in for {X} in the body patterns, one aspect for a full round of patterns.
  std::vector<std::string> aspects;
  // Joined and placed once after the body; its words are reserved before the body grows.
  std::vector<std::string> tail;
};

// Fills {T} at once but leaves {X} for BodyUnit. Each branch must set body and aspects, because
// BodyUnit divides by their sizes. A category that matches none of the names, an empty one
// included, gets the last branch.
CreationPlan PlanFor(std::string_view category, std::string_view topic) {
  CreationPlan p;
  if (category == "report") {
    p.head = {Fill("{T}——工作周报\n\n", topic), "一、本周工作概述\n", Fill("本周围绕「{T}」展开，整体进展顺利，主要情况如下。\n", topic)};
    p.aspects = {"需求梳理", "方案设计", "开发实现", "测试验证", "沟通协调", "文档整理"};
    p.body = {"在{X}方面，按计划完成了既定任务，关键节点均已达成。", "{X}过程中发现了一些问题，已记录并安排跟进。",
              "针对{X}，与相关同事进行了讨论，明确了下一步的分工。"};
    p.tail = {"\n二、下周计划\n继续推进剩余事项，重点关注质量与进度。\n", "三、需要的支持\n希望在资源协调上得到团队的支持。"};
  } else if (category == "copy") {
    p.head = {Fill("【{T}】\n", topic), Fill("你还在为选择发愁吗？{T}，让生活更简单。\n", topic)};
    p.aspects = {"品质", "设计", "体验", "口碑", "服务", "价格"};
    p.body = {"{X}看得见：每一处细节都经过反复打磨。", "{X}有保障：用过的人都说好。", "{X}更贴心：从你的需求出发，只为刚刚好。"};
    p.tail = {Fill("\n现在就把{T}带回家，开启你的新体验！", topic)};
  } else if (category == "poem") {
    p.head = {Fill("《{T}》\n\n", topic)};
    p.aspects = {"清晨", "微风", "远山", "月光", "雨后", "黄昏"};
    // These patterns carry their own line breaks, and only the first holds {X}, so a verse is
    // three lines whose opening changes with the aspect.
    p.body = {Fill("{X}轻轻落在{T}的肩上，\n", topic), "像一句没有说完的话，\n", "在心里慢慢发芽。\n"};
    p.tail = {Fill("\n我把{T}写进诗里，\n让时光替我记得。", topic)};
  } else if (category == "mail") {
    p.head = {Fill("主题：{T}\n\n", topic), "尊敬的各位：\n\n", Fill("您好！现就「{T}」一事与您沟通如下。\n", topic)};
    p.aspects = {"背景", "目前进展", "具体安排", "时间节点", "需要配合的事项", "后续计划"};
    p.body = {"关于{X}，我们已做了充分准备，相关情况说明如下。", "在{X}上，如有不清楚的地方，欢迎随时与我联系。",
              "{X}方面，我们会及时同步最新的信息。"};
    p.tail = {"\n感谢您的理解与支持，期待您的回复。\n\n", "此致\n敬礼"};
  } else if (category == "speech") {
    p.head = {"尊敬的各位老师、亲爱的同学们：\n\n", Fill("大家好！今天我演讲的题目是《{T}》。\n", topic)};
    p.aspects = {"勇气", "坚持", "责任", "热爱", "成长", "希望"};
    p.body = {Fill("说到{T}，我首先想到的是{X}。", topic), "{X}不是一句口号，而是每一天认真的选择。",
              "正是因为有了{X}，我们才能走得更远。"};
    p.tail = {Fill("\n让我们带着对{T}的理解，一起出发！\n", topic), "谢谢大家！"};
  } else {
    p.head = {Fill("《{T}》\n\n", topic), Fill("说起{T}，每个人心里都有不一样的画面。\n", topic)};
    p.aspects = {"记忆", "色彩", "声音", "味道", "人情", "变化"};
    p.body = {Fill("{T}的{X}，总让人印象深刻。", topic), "那些关于{X}的片段，一点点拼出完整的样子。",
              "细细回想，{X}里藏着最真实的感动。"};
    p.tail = {Fill("\n这就是我心中的{T}，平凡却珍贵。", topic)};
  }
  return p;
}

std::string BodyUnit(const CreationPlan& p, size_t i) {
  const std::string& pattern = p.body[i % p.body.size()];
  // The aspect advances once per round of patterns. With three patterns and six aspects, unit 4
  // takes pattern 1 and aspect 1, and unit 18 is the same as unit 0.
  const std::string& aspect = p.aspects[(i / p.body.size()) % p.aspects.size()];
  std::string unit = Replace(pattern, "{X}", aspect);
  // Closes the paragraph after the last pattern of a round, unless the pattern already ends the
  // line as in the poem.
  if ((i + 1) % p.body.size() == 0 && unit.back() != '\n') unit += "\n";
  return unit;
}

}  // namespace

// A run of ASCII letters and digits is one word, and every other code point except a blank is one
// too, punctuation included: "Hello 世界!" counts 4. CutAt has to count the same way, or planned
// lengths and cuts would disagree.
int Answerer::CountWords(std::string_view text) {
  int words = 0;
  bool inWord = false;
  for (size_t i = 0; i < text.size();) {
    auto [cp, len] = CodePoint(text, i);
    i += len;
    if (IsAsciiWord(cp)) {
      if (!inWord) ++words;
      inWord = true;
      continue;
    }
    inWord = false;
    if (!IsSpace(cp)) ++words;
  }
  return words;
}

// Returns the byte offset where the part beginning at start ends. For a budget of at least 1 and a
// start inside the text, the result lies beyond start, so repeated calls reach the end.
size_t Answerer::CutAt(std::string_view text, size_t start, int budget) {
  if (budget <= 0 || start >= text.size()) return std::min(start, text.size());
  int words = 0;
  bool inWord = false;
  size_t end = start;
  size_t lastBreak = std::string_view::npos;
  int wordsAtBreak = 0;
  for (size_t i = start; i < text.size();) {
    auto [cp, len] = CodePoint(text, i);
    int add = 0;
    if (IsAsciiWord(cp)) {
      add = inWord ? 0 : 1;
      inWord = true;
    } else {
      inWord = false;
      // Blanks cost nothing, so those after the last word that fits are still taken in.
      add = IsSpace(cp) ? 0 : 1;
    }
    if (words + add > budget) break;
    words += add;
    i += len;
    end = i;
    if (IsSentenceEnd(cp)) {
      lastBreak = i;
      wordsAtBreak = words;
    }
  }
  // A run of ASCII letters is one word: never cut inside it.
  if (end < text.size() && end > start && IsAsciiWord(static_cast<unsigned char>(text[end])) &&
      IsAsciiWord(static_cast<unsigned char>(text[end - 1]))) {
    while (end > start && IsAsciiWord(static_cast<unsigned char>(text[end - 1]))) --end;
  }
  // Prefers to stop after a sentence, but only if that keeps at least two thirds of the budget.
  // With a budget of 200, a break at 134 words is used (402 >= 400) and one at 133 is not (399),
  // since the part would get too short.
  if (end < text.size() && lastBreak != std::string_view::npos && wordsAtBreak * 3 >= budget * 2) end = lastBreak;
  return end;
}

bool Answerer::IsContinue(std::string_view question) {
  std::string_view q = TrimSpace(question);
  for (std::string_view tail : {"。", "！", "!", "…", "."}) {
    if (q.size() > tail.size() && q.substr(q.size() - tail.size()) == tail) q.remove_suffix(tail.size());
  }
  // The whole text has to match, so a question that merely starts with 继续 is treated as a new one.
  return q == "继续" || q == "继续说" || q == "接着说" || q == "继续写";
}

// Strips polite openings, question endings and question words until a pass changes nothing.
// 请问怎么学习英语？ loses 请问, then ？, then 怎么, leaving 学习英语. Each change shortens the text, so the loop
// ends.
std::string Answerer::Topic(std::string_view question) {
  std::string t(TrimSpace(question));
  bool changed = true;
  // Longer forms stand before the shorter ones they begin with: if 请 came before 请问, a stray 问
  // would be left at the front.
  const std::initializer_list<std::string_view> prefixes = {
      "请问", "请你", "请", "麻烦你", "麻烦", "帮我", "帮忙", "你好，", "你好,", "您好，", "能不能", "可不可以", "可以",
      "我想知道", "我想问", "我想", "告诉我", "给我", "详细地", "详细", "简单地", "简单", "介绍一下", "解释一下", "推荐一下",
      "说说", "讲讲", "谈谈"};
  const std::initializer_list<std::string_view> suffixes = {
      "？", "?", "。", "！", "!", "，", ",", "呢", "吗", "吧", "啊", "呀", " ", "有什么区别", "有啥区别", "的区别", "区别",
      "哪个更好", "哪个好", "是什么意思", "什么意思", "的意思", "是什么", "的原因", "有哪些", "有什么", "怎么办",
      "怎么样", "一下", "详细说说", "详细介绍", "详细点", "的"};
  const std::initializer_list<std::string_view> inner = {"什么是", "为什么", "为何", "怎么才能", "怎么", "如何", "怎样"};
  while (changed) {
    changed = false;
    for (auto p : prefixes) {
      // The text must be longer than the word removed, so a question made up of just one listed
      // word, such as 区别, is not erased.
      if (t.size() > p.size() && t.compare(0, p.size(), p) == 0) {
        t.erase(0, p.size());
        changed = true;
      }
    }
    for (auto s : suffixes) {
      if (t.size() > s.size() && t.compare(t.size() - s.size(), s.size(), s) == 0) {
        t.erase(t.size() - s.size());
        changed = true;
      }
    }
    for (auto w : inner) {
      const size_t at = t.find(w);
      if (at != std::string::npos && t.size() > w.size()) {
        t.erase(at, w.size());
        changed = true;
      }
    }
    t = std::string(TrimSpace(t));
  }
  // Reached when trimming leaves nothing, as for a blank question; the text as asked is tried
  // instead.
  if (t.empty()) {
    std::string_view q = TrimSpace(question);
    while (!q.empty() && (q.back() == '?' || q.back() == '!' || q.back() == '.')) q.remove_suffix(1);
    t = std::string(q);
  }
  // A topic needs at least one letter, digit or ideograph.
  bool meaningful = false;
  for (size_t i = 0; i < t.size() && !meaningful;) {
    auto [cp, len] = CodePoint(t, i);
    meaningful = IsAsciiWord(cp) || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF);
    i += len;
  }
  // Covers questions of bare punctuation: ？？？ shrinks to ？, which has no letter, digit or
  // ideograph, and the templates still need a noun to insert.
  if (!meaningful) t = "这个问题";
  return Clip(t, 40);
}

// Picks one template by the first check that matches, so the order of the branches is part of the
// behaviour. The result must stay a pure function of question and persona: Answer calls this again
// to find where an earlier answer stopped.
std::string Answerer::PlanChat(std::string_view question, std::string_view persona) {
  const std::string topic = Topic(question);
  const uint32_t hash = Fnv(question);
  const bool detailed = ContainsAny(question, {"详细", "展开", "具体", "全面"});
  std::string lower(question);
  // Works byte by byte; in the C locale only A to Z change, so the UTF-8 bytes of Chinese text
  // stay intact for the searches below.
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  std::string answer;
  if (auto sum = Arithmetic(question)) {
    answer = *sum;
  } else if (CodePoints(TrimSpace(question)) <= 8 &&
             ContainsAny(lower, {"你好", "您好", "嗨", "hello", "hi", "在吗", "早上好", "晚上好"})) {
    // The limit of 8 code points lets a real question that opens politely through: 你好，怎么学习英语 has 9
    // and goes on to HowTo.
    answer = Greeting();
  } else if (ContainsAny(lower, {"代码", "编程", "程序", "python", "c++", "java", "javascript", "golang", "函数", "算法"})) {
    answer = Code(topic, lower);
  } else if (ContainsAny(question, {"区别", "不同", "对比", "比较", "哪个好", "哪个更", "还是"})) {
    // Tested before the how-to words, so 怎么选猫还是狗 is answered as a comparison although it also
    // contains 怎么.
    answer = Compare(topic, detailed);
  } else if (ContainsAny(question, {"怎么", "如何", "怎样", "方法", "步骤", "技巧", "攻略"})) {
    answer = HowTo(topic, detailed, hash);
  } else if (ContainsAny(lower, {"为什么", "为何", "原因", "why"})) {
    // Comes before the definition check because 是什么原因 matches both and asks for a cause.
    answer = Why(topic, detailed, hash);
  } else if (ContainsAny(question, {"推荐", "建议", "有哪些", "哪些", "清单"})) {
    answer = Recommend(topic, detailed);
  } else if (ContainsAny(question, {"什么是", "是什么", "介绍", "解释", "含义", "意思"})) {
    answer = Definition(topic, detailed, hash);
  } else {
    answer = General(topic, detailed, hash);
  }
  // The opening line is part of the full answer, so stored offsets count it, and a different
  // persona on a rebuild no longer matches the earlier text.
  if (!persona.empty()) answer = Fill("作为{P}，我来帮你分析一下。\n", topic, {}, {}, persona) + answer;
  return answer;
}

// Grows the body one unit at a time while head, body and tail together stay within the budget.
// With a head of 20 words, a tail of 15 and a budget of 100, the units may use up to 65.
std::string Answerer::PlanCreation(std::string_view topic, std::string_view title, std::string_view category,
                                   int budget) {
  const CreationPlan plan = PlanFor(category, topic);
  std::string head, tail;
  for (const auto& h : plan.head) head += h;
  for (const auto& t : plan.tail) tail += t;
  const int tailWords = CountWords(tail);
  std::string text = head;
  int words = CountWords(head);
  // Stops the growth for very large budgets; the text then ends at 120 units even if words are
  // left.
  constexpr size_t kMaxUnits = 120;
  for (size_t i = 0; i < kMaxUnits; ++i) {
    const std::string unit = BodyUnit(plan, i);
    const int unitWords = CountWords(unit);
    if (words + unitWords + tailWords > budget) {
      // Nothing fits between head and tail: hand back the plan as it stands, over budget.
      if (i == 0) text += unit;
      break;
    }
    text += unit;
    words += unitWords;
  }
  (void)title;
  return text + tail;
}

AnswerOutput Answerer::Answer(const AnswerInput& input) {
  AnswerOutput out;
  std::string question = input.context.empty() ? std::string() : input.context.back().text;
  // A budget of zero or less becomes 1, because CutAt would otherwise return its start and
  // continuing would never advance.
  const int budget = std::max(1, input.budget);

  auto handOut = [&](std::string topic, std::string full, size_t from) {
    // The offsets are bytes into the full text, and the cut falls between code points, so both
    // parts are valid on their own.
    const size_t end = CutAt(full, from, budget);
    out.text = full.substr(from, end - from);
    // Line breaks at the cut belong to the next part.
    out.reason = end < full.size() ? "length" : "stop";
    // full is moved only here, after the text and the reason have been read from it.
    out.state = AnswerState{std::move(topic), std::move(full), end};
  };

  // For content the text is a subject to write about, so even 继续 is taken as a topic there.
  if (input.position != "content" && IsContinue(question)) {
    // The stored state of the conversation comes first; without it, the context tells
    // which answer was cut and where.
    if (input.previous && !input.previous->full.empty()) {
      const AnswerState& prev = *input.previous;
      if (prev.offset < prev.full.size()) {
        handOut(prev.topic, prev.full, prev.offset);
        return out;
      }
      // The stored topic is the raw question, hence the call to Topic. The state goes back
      // unchanged, so asking to continue again gives the same closing line.
      out.text = Fill("以上就是关于「{T}」的全部内容了。还想了解其他方面，欢迎继续提问。", Topic(prev.topic));
      out.reason = "stop";
      out.state = prev;
      return out;
    }
    std::string priorQuestion, priorAnswer;
    // Starts at the entry before the last, skipping the request to continue itself, and walks back
    // to the latest answer and then to the user message before it. The context cannot be empty
    // here, since an empty question is no request to continue.
    for (size_t i = input.context.size() - 1; i-- > 0;) {
      if (input.context[i].role == "assistant" && priorAnswer.empty()) {
        priorAnswer = input.context[i].text;
      } else if (input.context[i].role == "user" && !priorAnswer.empty()) {
        priorQuestion = input.context[i].text;
        break;
      }
    }
    if (!priorQuestion.empty() && !IsContinue(priorQuestion)) {
      std::string full = PlanChat(priorQuestion, input.persona);
      // The rebuilt answer is used only if it begins with exactly the text already given and has
      // more to follow; resuming at that length then neither repeats nor skips anything.
      if (full.compare(0, priorAnswer.size(), priorAnswer) == 0 && priorAnswer.size() < full.size()) {
        handOut(priorQuestion, std::move(full), priorAnswer.size());
        return out;
      }
    }
    const std::string topic = priorQuestion.empty() ? std::string("刚才的话题") : Topic(priorQuestion);
    // Without an answer to resume, a short general follow-up is handed out from its start and
    // becomes the new state.
    handOut(priorQuestion,
            Fill("接着刚才关于「{T}」的内容补充几点：\n"
                 "1. 把前面提到的要点按轻重排个序，先做最重要的一件。\n"
                 "2. 每完成一步就检查一次效果，及时调整。\n"
                 "3. 遇到新的问题，随时告诉我，我们一起想办法。",
                 topic),
            0);
    return out;
  }

  if (input.position == "content") {
    const std::string topic = Topic(question);
    // The budget is used twice: to size the text and to cut it. A text that came out longer is cut
    // here, and the rest stays in the state.
    handOut(question, PlanCreation(topic, input.templateTitle, input.templateCategory, budget), 0);
    return out;
  }
  handOut(question, PlanChat(question, input.persona), 0);
  return out;
}

}  // namespace sandbox
