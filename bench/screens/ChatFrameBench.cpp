// Frame time of the main chat while an answer types into a history of 1,000 messages, with
// the real view, its message items and the real typing task at the default pace (0.05 s a
// character, 60 frames a second on a virtual clock). Each sample is one frame: the engine's
// update and the offscreen window rendered. Reports p50, p99 and the worst frame, and the
// update alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/LifeCycle.h"
#include "startup/ViewBindings.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/ui/Window.h"
#include "screens/ChatAIMainView.h"
#include "screens/ChatItem.h"
#include "support/Log.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace fs = std::filesystem;
using ZarnGame::UI::ChatAIMainView;
using ZarnGame::UI::ChatAIMainViewExtend;

namespace {

constexpr int kMessages = 1000;
constexpr double kFrame = 1.0 / 60;

double At(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))];
}

// A saved history's message: already answered, nothing to type.
ChatMsgDataMgr::ChatMsgPtr Saved(int person, std::string text) {
  auto msg = std::make_shared<ChatMsg>();
  msg->mPersonId = person;
  msg->mSrtMsg = text;
  msg->isGetServerMsg = true;
  msg->localPreAnswer->answer = std::move(text);
  return msg;
}

std::string Answer(int sentences) {
  std::string text;
  for (int i = 0; i < sentences; ++i)
    text += "第" + std::to_string(i + 1) + "点：先把问题拆成几个小步骤，每一步都写清楚要做什么。\n";
  return text;
}

platform::Task<> TypeOut(platform::Handle<ChatItem> item, platform::ui::ListView list,
                         ChatMsgDataMgr::ChatMsgPtr msg, int index, bool* done) {
  std::string typed;
  co_await ChatItemExtend::OneByOneShowFont(std::move(item), std::move(list), std::move(msg), index, nullptr,
                                            std::move(typed));
  *done = true;
}

void BM_TypingIntoLongChat(benchmark::State& state) {
  const fs::path data = fs::temp_directory_path() / ("zarn-chat-bench-" + std::to_string(::getpid()));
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
  ZarnGame::UI::InitUI();
  if (!UIManager::Inst()->ShowView(ChatAIMainViewExtend::PATH)) {
    state.SkipWithError("the main chat did not open");
    return;
  }
  auto* view = UIManager::Inst()->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
  engine.RunFrames(2);

  auto& store = *view->ChatMsgDataMgr();
  const std::string longAnswer = Answer(6);
  while (store.TotalItemCount() < kMessages - 1) {
    const bool question = store.TotalItemCount() % 2 == 0;
    store.mChatMsgList.push_back(question ? Saved(1, "问题" + std::to_string(store.TotalItemCount()) + "：怎么安排时间？")
                                          : Saved(0, longAnswer));
  }
  auto typed = Saved(0, "");
  store.mChatMsgList.push_back(typed);
  const int index = store.TotalItemCount() - 1;
  view->mListView.SetListItemCount(store.TotalItemCount() + 1, false);
  view->mListView.MovePanelToItemIndex(index);
  view->mListView.RefreshAllShownItem();
  engine.RunFrames(2);
  platform::ui::ListItem shown = view->mListView.GetShownItemByItemIndex(index);
  ChatItem* item = shown ? shown.node().Object()->GetComponent<ChatItem>() : nullptr;
  if (!item) {
    state.SkipWithError("the last message is not shown");
    return;
  }

  view->chatServerMsgMgr->m_Show_Font_Speed = 0.05f;
  std::vector<double> frames, updates;
  frames.reserve(8192);
  updates.reserve(8192);
  int answers = 0;
  for (auto _ : state) {
    typed->localPreAnswer->answer = Answer(8);
    typed->mSrtMsg.clear();
    bool done = false;
    platform::Spawn(TypeOut(item->SelfHandle<ChatItem>(), view->mListView, typed, index, &done));
    while (!done) {
      const auto t0 = std::chrono::steady_clock::now();
      engine.RunFor(kFrame);
      const auto t1 = std::chrono::steady_clock::now();
      window.Render();
      const auto t2 = std::chrono::steady_clock::now();
      updates.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      frames.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
    }
    ++answers;
    if (const char* shot = std::getenv("ZARN_BENCH_SHOT")) window.SaveScreenshot(shot);
  }
  state.counters["messages"] = store.TotalItemCount();
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["p50_ms"] = At(frames, 0.50);
  state.counters["p99_ms"] = At(frames, 0.99);
  state.counters["max_ms"] = At(frames, 1.0);
  state.counters["update_p50_ms"] = At(updates, 0.50);
  state.counters["update_p99_ms"] = At(updates, 0.99);
  state.counters["live_items"] = view->mListView.LiveItemCount();
  (void)answers;
  for (const platform::ui::Node& n : window.Root().Children()) n.Destroy();
  platform::ui::Application::ProcessEvents();
  std::error_code ec;
  fs::remove_all(data, ec);
}

}  // namespace

// One iteration types one answer of about 300 characters (≈ 15 s of frame time).
BENCHMARK(BM_TypingIntoLongChat)->Iterations(2)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("QT_QUICK_BACKEND")) setenv("QT_QUICK_BACKEND", "software", 1);
  platform::ui::Application app(argc, argv, {.headless = true});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
