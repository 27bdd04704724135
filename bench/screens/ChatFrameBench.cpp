// Frame time of the main chat while an answer types into a long history, with the real view,
// its message items and the real typing task at the default pace (0.05 s a character, 60
// frames a second on a virtual clock). The history is stored and loaded as the app does it:
// varied pairs saved to the preferences, read back as sign-in reads them, and put on screen
// by the view's own set-up; the answer being typed is appended as a question with its
// placeholder. Each sample is one frame: the engine's update and the offscreen window
// rendered. Reported for the frames that do work (a character typed), p50 / p99 / worst,
// the update alone, and the p99 of all frames.
// Two answers: eight sentences of prose and lists (BM_TypingIntoLongChat), and a Markdown
// answer of 2,000 characters with a heading, bold lead-ins, a list, a fenced code block, a
// table and a quote (BM_TypingMarkdownIntoLongChat), typed the same way into the same chat.
//
//   chat_frame_bench [--messages=N] [benchmark flags]    N messages in the chat (default 1,000)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/LifeCycle.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/QuestionAllData.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/ui/Window.h"
#include "screens/ChatAIMainView.h"
#include "screens/ChatItem.h"
#include "startup/ViewBindings.h"
#include "support/Log.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace fs = std::filesystem;
using ZarnGame::UI::ChatAIMainView;
using ZarnGame::UI::ChatAIMainViewExtend;

namespace {

constexpr int kDefaultMessages = 1000;
constexpr double kFrame = 1.0 / 60;

double At(std::vector<double> v, double q) {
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

platform::Task<> TypeOut(platform::Handle<ChatItem> item, platform::ui::ListView list,
                         ChatMsgDataMgr::ChatMsgPtr msg, int index, bool* done) {
  std::string typed;
  co_await ChatItemExtend::OneByOneShowFont(std::move(item), std::move(list), std::move(msg), index, nullptr,
                                            std::move(typed));
  *done = true;
}

enum class Kind { Prose, Markdown };

void TypingIntoLongChat(benchmark::State& state, Kind kind) {
  const int messages = static_cast<int>(state.range(0));
  const fs::path data = fs::temp_directory_path() / ("zarn-chat-bench-" + std::to_string(::getpid()));
  fs::remove_all(data);
  fs::create_directories(data);
  platform::SetResourceRoot(ZARN_RESOURCE_DIR);
  platform::SetPersistentDataPath(data.string());
  ZarnGame::Log::SetConsole(false);
  ZarnGame::Log::IsActive(false);

  auto clock = std::make_shared<platform::VirtualClock>();
  platform::Engine engine(clock);
  engine.SetIoPump([] { platform::ui::Application::ProcessEvents(); });
  platform::ui::Window& window = platform::ui::Window::Main();
  window.Resize(540, 1170);
  ChatMsgDataMgr::ResetCatalogues();
  ChatServerMsgMgr::ResetStatics();

  // Saved as the app saves a history, then read as sign-in reads it. The question being
  // answered and its answer are the last two messages.
  History history;
  QuestionAllData& saved = *QuestionAllData::Inst();
  *saved.chat_questionQueues = history.Pairs(std::max(0, messages - 2) / 2);
  saved.SaveChatData();
  saved.chat_questionQueues->clear();
  saved.LoadChat_ProData();

  ZarnGame::UI::InitUI();
  if (!UIManager::Inst()->ShowView(ChatAIMainViewExtend::PATH)) {
    state.SkipWithError("the main chat did not open");
    return;
  }
  auto* view = UIManager::Inst()->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
  engine.RunFrames(2);

  auto& store = *view->ChatMsgDataMgr();
  auto local = std::make_shared<ChatMsg>();
  local->mPersonId = 0;
  store.AddMessage("再详细说说第二点", true, local);
  engine.RunFrames(2);
  const int index = store.TotalItemCount() - 1;
  ChatMsgDataMgr::ChatMsgPtr typed = store.GetChatMsgByIndex(index);
  platform::ui::ListItem shown = view->mListView.GetShownItemByItemIndex(index);
  ChatItem* item = shown ? shown.node().Object()->GetComponent<ChatItem>() : nullptr;
  if (!typed || !item) {
    state.SkipWithError("the answer being typed is not shown");
    return;
  }

  view->chatServerMsgMgr->m_Show_Font_Speed = 0.05f;
  std::vector<double> frames, work, workUpdates;
  frames.reserve(8192);
  work.reserve(4096);
  workUpdates.reserve(4096);
  for (auto _ : state) {
    typed->localPreAnswer->answer = kind == Kind::Markdown ? history.MarkdownAnswer() : history.Answer(8);
    typed->mSrtMsg.clear();
    bool done = false;
    platform::Spawn(TypeOut(item->SelfHandle<ChatItem>(), view->mListView, typed, index, &done));
    while (!done) {
      const size_t before = typed->mSrtMsg.size();
      const auto t0 = std::chrono::steady_clock::now();
      engine.RunFor(kFrame);
      const auto t1 = std::chrono::steady_clock::now();
      window.Render();
      const auto t2 = std::chrono::steady_clock::now();
      const double frame = std::chrono::duration<double, std::milli>(t2 - t0).count();
      frames.push_back(frame);
      if (typed->mSrtMsg.size() != before) {
        work.push_back(frame);
        workUpdates.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
    }
    if (const char* shot = std::getenv("ZARN_BENCH_SHOT")) window.SaveScreenshot(shot);
  }
  state.counters["messages"] = store.TotalItemCount();
  state.counters["answer_chars"] = static_cast<double>(History::CodePoints(typed->localPreAnswer->answer));
  state.counters["work_frames"] = static_cast<double>(work.size());
  state.counters["p50_ms"] = At(work, 0.50);
  state.counters["p99_ms"] = At(work, 0.99);
  state.counters["max_ms"] = At(work, 1.0);
  state.counters["update_p50_ms"] = At(workUpdates, 0.50);
  state.counters["update_p99_ms"] = At(workUpdates, 0.99);
  state.counters["all_frames"] = static_cast<double>(frames.size());
  state.counters["all_p99_ms"] = At(frames, 0.99);
  state.counters["live_items"] = view->mListView.LiveItemCount();
  for (const platform::ui::Node& n : window.Root().Children()) n.Destroy();
  platform::ui::Application::ProcessEvents();
  std::error_code ec;
  fs::remove_all(data, ec);
}

// "--messages=N" (taken out before the benchmark library sees the flags); nothing when absent.
int TakeMessageCount(int& argc, char** argv) {
  int count = kDefaultMessages;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    constexpr const char* kFlag = "--messages=";
    if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
      count = std::atoi(argv[i] + std::strlen(kFlag));
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = TakeMessageCount(argc, argv);
  if (messages < 2) {
    std::fprintf(stderr, "chat_frame_bench: --messages wants a count of at least 2\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("QT_QUICK_BACKEND")) setenv("QT_QUICK_BACKEND", "software", 1);
  platform::ui::Application app(argc, argv, {.headless = true});
  // One iteration types one answer of eight sentences (≈ 15 s of frame time), or one
  // Markdown answer of 2,000 characters (≈ 100 s of frame time).
  benchmark::RegisterBenchmark("BM_TypingIntoLongChat", TypingIntoLongChat, Kind::Prose)
      ->ArgName("messages")
      ->Arg(messages)
      ->Iterations(2)
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("BM_TypingMarkdownIntoLongChat", TypingIntoLongChat, Kind::Markdown)
      ->ArgName("messages")
      ->Arg(messages)
      ->Iterations(2)
      ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
