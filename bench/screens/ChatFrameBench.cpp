// Frame time of the main chat while an answer types into a long history, with the real view,
// its message items and the real typing task at the default pace (0.05 s a character, 60
// frames a second on a virtual clock). The history is stored and loaded as the app does it:
// varied pairs saved to the preferences, read back as sign-in reads them, and put on screen
// by the view's own set-up (the newest page, then the older ones as the list is scrolled up
// to its top); the answer being typed is appended as a question with its
// placeholder. Each sample is one frame: the engine's update and the offscreen window
// rendered. Reported for the frames that do work (a character typed), p50 / p99 / worst,
// the update alone, the window area the software renderer painted again in such a frame
// (p50, mean and worst, in pixels of the 540 x 1170 window), and the p99 of all frames.
// Each chat is typed into twice: alone on the machine (busy:0, the baseline) and beside
// busy:N processes that spin on half the machine's cores for as long as the typing lasts
// (they are killed with the run, however it ends); a table after the run sets the two side
// by side.
// Two answers: eight sentences of prose and lists (BM_TypingIntoLongChat), and a Markdown
// answer of 2,000 characters with a heading, bold lead-ins, a list, a fenced code block, a
// table and a quote (BM_TypingMarkdownIntoLongChat), typed the same way into the same chat.
//
//   chat_frame_bench [--messages=N] [benchmark flags]    N messages in the chat (default 1,000)
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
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
#include "platform/ui/RepaintMeter.h"
#include "platform/ui/Window.h"
#include "screens/ChatAIMainView.h"
#include "screens/ChatItem.h"
#include "startup/Managers.h"
#include "startup/ViewBindings.h"
#include "support/Log.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"
#include "bench/screens/ChatHistory.h"
#include "screens/ChatAIThirdView.h"
#include "chat/ProItemData.h"
#include "app/DataManager.h"

namespace fs = std::filesystem;
using ZarnGame::UI::ChatAIMainView;
using ZarnGame::UI::ChatAIMainViewExtend;
using ZarnGame::UI::ChatAIThirdView;
using ZarnGame::UI::ChatAIThirdViewExtend;

namespace {
using zarn_bench::At;
using zarn_bench::History;

constexpr int kDefaultMessages = 1000;
constexpr double kFrame = 1.0 / 60;

// Processes that keep `count` cores busy while they live: each spins until the owner ends
// it, and dies with the benchmark however that ends (the kernel kills it when its parent
// goes, so none outlives a crash either).
class BusyCores {
 public:
  explicit BusyCores(int count) {
    const pid_t parent = ::getpid();
    for (int i = 0; i < count; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone before the line above.
        if (::getppid() != parent) ::_exit(0);
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
      }
      if (pid > 0) m_children.push_back(pid);
    }
  }
  ~BusyCores() {
    for (pid_t pid : m_children) ::kill(pid, SIGKILL);
    for (pid_t pid : m_children) ::waitpid(pid, nullptr, 0);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;
  int Count() const { return static_cast<int>(m_children.size()); }

 private:
  std::vector<pid_t> m_children;
};

// Half the machine's cores, what a loaded run keeps busy.
int HalfTheCores() { return std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)) / 2); }

// The rows of one benchmark, unloaded and loaded, for the summary after the run.
struct Row {
  double p50 = 0, p99 = 0, repainted = 0;
};
std::map<std::string, std::map<int, Row>> g_rows;

platform::Task<> TypeOut(platform::Handle<ChatItem> item, platform::ui::ListView list,
                         ChatMsgDataMgr::ChatMsgPtr msg, int index, bool* done) {
  std::string typed;
  std::string answer = msg->localPreAnswer->answer;
  co_await ChatItemExtend::OneByOneShowFont(std::move(item), std::move(list), std::move(msg), index, nullptr,
                                            std::move(typed), std::move(answer));
  *done = true;
}

enum class Kind { Prose, Markdown };
enum class Screen { Main, Expert };

// The expert of the expert chat, shown before, so its opener is not added again.
ProItemData Expert() {
  ProItemData expert;
  expert.id = 202;
  expert.title = "健身教练";
  expert.description = "科学训练，健康塑形";
  expert.question = "新手怎么开始健身？";
  expert.answer = "你好，我是你的健身教练！先告诉我你的身高、体重和训练目标，我来帮你制定训练计划。";
  expert.chat_role_id = 3;
  return expert;
}

// The chat screen's parts the measurement needs, whichever screen it is.
struct ChatScreen {
  ChatMsgDataMgr* store = nullptr;
  platform::ui::ListView list;
  std::shared_ptr<ChatServerMsgMgr> exchange;
};

// Saves the history as the app saves it, reads it as sign-in does and opens the screen.
ChatScreen OpenWithHistory(Screen screen, QuestionAllData::QueueList pairs) {
  QuestionAllData& saved = *QuestionAllData::Inst();
  ZarnGame::UI::InitUI();
  if (screen == Screen::Main) {
    // Each pair stored as a finished answer stores it (the preferences keep only the newest).
    *saved.chat_questionQueues = std::move(pairs);
    for (const auto& pair : *saved.chat_questionQueues) saved.SaveChatData(pair);
    saved.chat_questionQueues->clear();
    saved.LoadChat_ProData();
    if (!UIManager::Inst()->ShowView(ChatAIMainViewExtend::PATH)) return {};
    auto* view = UIManager::Inst()->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
    return view ? ChatScreen{view->ChatMsgDataMgr().get(), view->mListView, view->chatServerMsgMgr} : ChatScreen{};
  }
  const ProItemData expert = Expert();
  ChatMsgDataMgr::mPro_ChatMianMsgList = {expert};
  const std::string key = ChatMsgDataMgr::ProModelKey(expert.title);
  (*saved.pro_questionQueues)[key] = std::move(pairs);
  for (const auto& pair : (*saved.pro_questionQueues)[key]) saved.SaveProData(key, pair);
  saved.pro_questionQueues->clear();
  saved.LoadChat_ProData();
  ZarnGame::DataManager::Inst()->SaveIntValue(ChatAIThirdView::ShowKey(key), 1);
  if (!UIManager::Inst()->ShowView(ChatAIThirdViewExtend::PATH, expert)) return {};
  auto* view = UIManager::Inst()->GetViewInstance<ChatAIThirdView>(ChatAIThirdViewExtend::PATH);
  return view ? ChatScreen{view->ChatMsgDataMgr().get(), view->mListView, view->chatServerMsgMgr} : ChatScreen{};
}

void TypingIntoLongChat(benchmark::State& state, const char* name, Screen screen, Kind kind) {
  const int messages = static_cast<int>(state.range(0));
  const int busy = static_cast<int>(state.range(1));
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
  // Each measured run starts as a fresh process does, with the start-up's managers.
  ZarnGame::ResetProcessState();
  ZarnGame::Managers::MakeApp();
  ZarnGame::Managers::MakeLoader();
  ZarnGame::Managers::MakeChat();

  // The question being answered and its answer are the last two messages.
  History history;
  ChatScreen view = OpenWithHistory(screen, history.Pairs(std::max(0, messages - 2) / 2));
  if (!view.store) {
    state.SkipWithError("the chat screen did not open");
    return;
  }
  engine.RunFrames(2);
  // The list shows the newest page of the history at first: scrolled up to its top again and
  // again, it has it all, as a user who read back through it does.
  for (int page = 0; view.store->OlderPairCount() > 0 && page < messages; ++page) {
    view.list.Scroll().ScrollToTop();
    engine.RunFrames(1);
  }
  if (view.store->OlderPairCount() > 0) {
    state.SkipWithError("scrolling to the top did not bring the older messages");
    return;
  }
  view.list.MovePanelToItemIndex(view.store->TotalItemCount() - 1);
  engine.RunFrames(2);

  auto& store = *view.store;
  auto local = std::make_shared<ChatMsg>();
  local->mPersonId = 0;
  store.AddMessage("再详细说说第二点", true, local);
  engine.RunFrames(2);
  const int index = store.TotalItemCount() - 1;
  ChatMsgDataMgr::ChatMsgPtr typed = store.GetChatMsgByIndex(index);
  platform::ui::ListItem shown = view.list.GetShownItemByItemIndex(index);
  ChatItem* item = shown ? shown.node().Object()->GetComponent<ChatItem>() : nullptr;
  if (!typed || !item) {
    state.SkipWithError("the answer being typed is not shown");
    return;
  }

  view.exchange->m_Show_Font_Speed = 0.05f;
  // Started once the chat is open, so the load weighs on the typing alone.
  BusyCores load(busy);
  platform::ui::RepaintMeter meter(window);
  std::vector<double> frames, work, workUpdates, workArea;
  frames.reserve(8192);
  work.reserve(4096);
  workUpdates.reserve(4096);
  for (auto _ : state) {
    typed->localPreAnswer->answer = kind == Kind::Markdown ? history.MarkdownAnswer() : history.Answer(8);
    typed->mSrtMsg.clear();
    bool done = false;
    platform::Spawn(TypeOut(item->SelfHandle<ChatItem>(), view.list, typed, index, &done));
    while (!done) {
      const size_t before = typed->mSrtMsg.size();
      meter.Take();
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
        workArea.push_back(static_cast<double>(meter.Take()));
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
  state.counters["repaint_p50_px"] = At(workArea, 0.50);
  state.counters["repaint_max_px"] = At(workArea, 1.0);
  double painted = 0;
  for (double a : workArea) painted += a;
  state.counters["repaint_mean_px"] = workArea.empty() ? 0 : painted / static_cast<double>(workArea.size());
  state.counters["all_frames"] = static_cast<double>(frames.size());
  state.counters["all_p99_ms"] = At(frames, 0.99);
  state.counters["live_items"] = view.list.LiveItemCount();
  state.counters["busy_processes"] = load.Count();
  g_rows[name][load.Count()] = {At(work, 0.50), At(work, 0.99),
                                                                          At(workArea, 0.50)};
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
  // Markdown answer of 2,000 characters (≈ 100 s of frame time); the two chats are typed
  // into once alone on the machine and once beside processes that keep half its cores busy.
  const int half = HalfTheCores();
  struct Case {
    const char* name;
    Screen screen;
    Kind kind;
    bool loaded;
  };
  for (const Case& c : {Case{"BM_TypingIntoLongChat", Screen::Main, Kind::Prose, true},
                        Case{"BM_TypingMarkdownIntoLongChat", Screen::Main, Kind::Markdown, true},
                        Case{"BM_TypingIntoLongExpertChat", Screen::Expert, Kind::Prose, false}}) {
    auto* b = benchmark::RegisterBenchmark(c.name, TypingIntoLongChat, c.name, c.screen, c.kind)
                  ->ArgNames({"messages", "busy"})
                  ->Args({messages, 0});
    if (c.loaded) b->Args({messages, half});
    b->Iterations(2)->Unit(benchmark::kSecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\ntyped frames, %d messages: the chat alone on the machine (busy 0) beside %d processes that "
              "spin on %d of its %ld cores (busy %d)\n",
              messages, half, half, ::sysconf(_SC_NPROCESSORS_ONLN), half);
  std::printf("  %-32s %17s %17s %25s\n", "", "p50 ms", "p99 ms", "repainted px (p50)");
  for (const auto& [name, rows] : g_rows) {
    const auto alone = rows.find(0), loaded = rows.find(half);
    if (alone == rows.end() || loaded == rows.end()) continue;
    std::printf("  %-32s %8.2f / %6.2f %8.2f / %6.2f %12.0f / %10.0f\n", name.c_str(), alone->second.p50,
                loaded->second.p50, alone->second.p99, loaded->second.p99, alone->second.repainted,
                loaded->second.repainted);
  }
  benchmark::Shutdown();
  return 0;
}
