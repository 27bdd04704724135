// Frame time of the expert chat while an answer types into a long history: the sibling of
// chat_frame_bench under the same conditions (the same varied pairs, the real view and its
// message items, the real typing task at 0.05 s a character, 60 frames a second on a
// virtual clock). The history is stored as the expert's saved history, read back as
// sign-in reads it, and put on screen by opening the expert as a user does; the answer
// being typed is appended as a question with its placeholder. Each sample is one frame:
// the engine's update and the offscreen window rendered. Reported for the frames that do
// work (a character typed), p50 / p99 / worst, the update alone, and the p99 of all frames.
//
// (A saved history keeps its last 10 pairs when pairs are added; one read from storage is
// shown whole, which is how a long expert chat is made here.)
//
//   expert_frame_bench [--messages=N] [benchmark flags]    N messages in the chat (default 1,000)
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

#include "app/DataManager.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/ProItemData.h"
#include "chat/QuestionAllData.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/ui/Window.h"
#include "screens/ChatAIThirdView.h"
#include "screens/ChatItem.h"
#include "startup/ViewBindings.h"
#include "support/Log.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"
#include "bench/screens/ChatHistory.h"

namespace fs = std::filesystem;
using ZarnGame::UI::ChatAIThirdView;
using ZarnGame::UI::ChatAIThirdViewExtend;

namespace {
using zarn_bench::At;
using zarn_bench::History;

constexpr int kDefaultMessages = 1000;
constexpr double kFrame = 1.0 / 60;

platform::Task<> TypeOut(platform::Handle<ChatItem> item, platform::ui::ListView list,
                         ChatMsgDataMgr::ChatMsgPtr msg, int index, bool* done) {
  std::string typed;
  co_await ChatItemExtend::OneByOneShowFont(std::move(item), std::move(list), std::move(msg), index, nullptr,
                                            std::move(typed));
  *done = true;
}

void BM_TypingIntoLongExpertChat(benchmark::State& state) {
  const int messages = static_cast<int>(state.range(0));
  const fs::path data = fs::temp_directory_path() / ("zarn-expert-bench-" + std::to_string(::getpid()));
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

  ProItemData expert;
  expert.id = 202;
  expert.title = "健身教练";
  expert.description = "科学训练，健康塑形";
  expert.question = "新手怎么开始健身？";
  expert.answer = "你好，我是你的健身教练！先告诉我你的身高、体重和训练目标，我来帮你制定训练计划。";
  expert.chat_role_id = 3;
  ChatMsgDataMgr::mPro_ChatMianMsgList = {expert};

  // Saved as the app saves an expert's history, then read as sign-in reads it; the expert
  // has been shown before, so its opener is not added again.
  History history;
  const std::string key = ChatMsgDataMgr::ProModelKey(expert.title);
  QuestionAllData& saved = *QuestionAllData::Inst();
  (*saved.pro_questionQueues)[key] = history.Pairs(std::max(0, messages - 2) / 2);
  saved.SaveProData(key);
  saved.pro_questionQueues->clear();
  saved.LoadChat_ProData();
  ZarnGame::DataManager::Inst()->SaveIntValue(ChatAIThirdView::ShowKey(key), 1);

  ZarnGame::UI::InitUI();
  if (!UIManager::Inst()->ShowView(ChatAIThirdViewExtend::PATH, expert)) {
    state.SkipWithError("the expert chat did not open");
    return;
  }
  auto* view = UIManager::Inst()->GetViewInstance<ChatAIThirdView>(ChatAIThirdViewExtend::PATH);
  engine.RunFrames(2);

  auto& store = *view->chatMsgDataMgr;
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
    typed->localPreAnswer->answer = history.Answer(8);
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
    std::fprintf(stderr, "expert_frame_bench: --messages wants a count of at least 2\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("QT_QUICK_BACKEND")) setenv("QT_QUICK_BACKEND", "software", 1);
  platform::ui::Application app(argc, argv, {.headless = true});
  // One iteration types one answer of eight sentences (≈ 15 s of frame time).
  benchmark::RegisterBenchmark("BM_TypingIntoLongExpertChat", BM_TypingIntoLongExpertChat)
      ->ArgName("messages")
      ->Arg(messages)
      ->Iterations(2)
      ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
