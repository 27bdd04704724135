// Frame time of the offscreen window while one list item's text grows by one character per
// frame (an answer being typed) in a list of 1,000 items: the per-frame update (list,
// text layout, tweens) alone and with the window rendered. Reports p50 and p99.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

using namespace platform::ui;

namespace {

// The object names tie this markup to the code below: "List" is looked up in the canvas, "Bubble"
// is the template asked for by name, and "Msg" is looked up in each new item. Renaming one here
// means renaming it there.
constexpr const char* kListQml = R"(import QtQuick
import Zarn
Item {
  width: 1080; height: 2340
  ZImage { anchors.fill: parent; color: "#F4F6FA" }
  Flickable {
    objectName: "List"; width: 1080; height: 2340; clip: true
    property list<Component> itemTemplates: [
      Component { Item { objectName: "Bubble"; width: 1080; height: 120
        ZImage { objectName: "bg"; x: 110; width: 820; height: parent.height - 20; color: "white"; radius: 20 }
        Text { objectName: "Msg"; x: 130; y: 20; width: 780; wrapMode: Text.Wrap; font.pixelSize: 40; color: "#1F2A44" } } }
    ]
  }
})";

// Both values are in the unit of the samples given to Of, here milliseconds.
struct Percentiles {
  double p50, p99;
};

// Takes its own copy to sort and picks the nearest rank, without interpolating. With 1,200 samples
// p50 is index 600 and p99 is index 1187 (0.99 * 1199 + 0.5, cut down). The samples must not be
// empty, because size() - 1 would wrap round.
Percentiles Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))]; };
  return {at(0.50), at(0.99)};
}

void TypingInLongList(benchmark::State& state, bool render) {
  std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zarn-ui-bench";
  platform::Files::CreateDirectories(dir);
  platform::Files::WriteText(dir + "/List.qml", kListQml);
  platform::SetResourceRoot(ZARN_RESOURCE_DIR);

  auto clock = std::make_shared<platform::VirtualClock>();
  platform::Engine engine(clock);
  engine.SetIoPump([] { Application::ProcessEvents(); });
  Window& window = Window::Main();
  // Half of the 1080 x 2340 canvas in each direction, so the proportions stay the same.
  window.Resize(540, 1170);
  Node canvas = Node::Instantiate(dir + "/List.qml", window.Root());
  window.AddCanvas(canvas);
  ListView list = ListView::Of(canvas.Find("List"));

  std::vector<std::string> texts(1000);
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = "第" + std::to_string(i) + "条消息";
  // The callback holds texts by reference, so a refresh picks up the grown string without handing
  // it over; texts has to outlive the list's use of the callback.
  list.InitListView(static_cast<int>(texts.size()), [&texts](ListView& l, int index) {
    ListItem item = l.NewListViewItem("Bubble");
    TextElement msg = TextElement::Of(item.node().Find("Msg"));
    // One-time set-up of an item: the flag stays with the item, so binding it to another index
    // skips this.
    if (!item.IsInitHandlerCalled()) {
      item.SetInitHandlerCalled(true);
      msg.SetFit(FitMode::Unconstrained, FitMode::PreferredSize);
    }
    msg.SetText(texts[static_cast<size_t>(index)]);
    // The 60 covers the 20 above the text, 20 of bubble below it and the 20 by which the
    // background is shorter than the item. Text 100 high gives an item of 160 and a background of
    // 140.
    item.node().SetSizeWithCurrentAnchors(Axis::Vertical, msg.node().Size().y + 60);
    return item;
  });
  list.MovePanelToItemIndex(900, 0);
  const int typed = 905;
  const std::string unit = "字";

  std::vector<double> frames;
  frames.reserve(4096);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    texts[typed] += unit;
    list.RefreshItemByItemIndex(typed);
    // The engine runs on the virtual clock while the samples come from steady_clock, so they
    // measure real work and not simulated time.
    engine.RunFrames(1);
    if (render) window.Render();
    auto t1 = std::chrono::steady_clock::now();
    frames.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    // size() counts bytes, and each typed character takes three in UTF-8. The text starts at 15
    // bytes, so the 396th frame brings it to 1,203 and restarts it. This comes after t1, so the
    // reset is not in the sample.
    if (texts[typed].size() > 3 * 400) texts[typed] = "重新开始";  // keep the bubble within a few screens
  }
  Percentiles p = Of(frames);
  state.counters["p50_ms"] = p.p50;
  state.counters["p99_ms"] = p.p99;
  state.counters["live_items"] = list.LiveItemCount();
  canvas.Destroy();
  Application::ProcessEvents();
}

void BM_TypingUpdateOnly(benchmark::State& state) { TypingInLongList(state, false); }
void BM_TypingWithRender(benchmark::State& state) { TypingInLongList(state, true); }

}  // namespace

// The fixed count gives both variants the same text growth and the same number of samples.
BENCHMARK(BM_TypingUpdateOnly)->Iterations(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingWithRender)->Iterations(1200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Created before the benchmarks and alive until they end, as they use the main window.
  Application app(argc, argv, {.headless = true});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
