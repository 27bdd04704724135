/*
 * Keeps two shared waiting lists, one of list views to refresh and one of pressed nodes, and works
 * through them once per frame. Update steps the tweens first, so lists marked dirty by them are
 * refreshed in the same frame, and fires the long presses that are due last. MarkListDirty and
 * WatchPress call Ensure, so that a hub exists to serve what they queued.
 */
#include "platform/qt/UiHub.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/qt/ListViewState.h"
#include "platform/qt/Markdown.h"
#include "platform/qt/NodeState.h"
#include "platform/ui/Tween.h"

namespace platform::ui::qt {
namespace {
platform::Handle<UiHub>& Hub() {
  static platform::Handle<UiHub> hub;
  return hub;
}
std::vector<QPointer<ListViewState>>& DirtyLists() {
  static auto* lists = new std::vector<QPointer<ListViewState>>();
  return *lists;
}
std::vector<QPointer<NodeState>>& Presses() {
  static auto* presses = new std::vector<QPointer<NodeState>>();
  return *presses;
}
}  // namespace

void UiHub::Ensure() {
  if (Hub().Get()) return;
  platform::Engine* e = platform::Engine::Current();
  // With no engine, no hub is made; queued work waits until a later Ensure succeeds.
  if (!e) return;
  platform::GameObject* o = e->CreateGameObject("UiHub");
  e->DontDestroyOnLoad(o);
  Hub() = o->AddComponent<UiHub>()->SelfHandle<UiHub>();
}

void UiHub::MarkListDirty(const QPointer<ListViewState>& list) {
  if (!list) return;
  list->dirty = true;
  for (auto& l : DirtyLists())
    if (l == list) return;
  DirtyLists().push_back(list);
  Ensure();
}

void UiHub::WatchPress(NodeState* state) {
  for (auto& p : Presses())
    if (p == state) return;
  Presses().push_back(state);
  Ensure();
}

void UiHub::Forget(NodeState* state) { std::erase_if(Presses(), [state](const auto& p) { return !p || p == state; }); }

void UiHub::Update() {
  platform::Engine& e = platform::Engine::Inst();
  Tween::StepAll(e.DeltaTime(), e.UnscaledDeltaTime());

  if (!DirtyLists().empty()) {
    // Moved out first: a list marked dirty during this loop goes into the emptied vector and waits
    // for the next frame.
    auto lists = std::move(DirtyLists());
    DirtyLists().clear();
    for (auto& l : lists)
      if (l && l->dirty) l->Update();
  }

  if (!Presses().empty()) {
    double now = e.Time();
    // Copied because fn may add or forget presses.
    auto presses = Presses();
    for (auto& p : presses) {
      if (!p || !p->pressed) continue;
      for (size_t i = 0; i < p->longPresses.size(); ++i) {
        auto& lp = p->longPresses[i];
        if (lp.fired || now - p->pressTime <= lp.seconds) continue;
        lp.fired = true;
        auto fn = lp.fn;
        // fn may delete the node; its longPresses must then not be read again.
        QPointer<NodeState> guard = p;
        if (fn) fn();
        if (!guard) break;
      }
    }
    std::erase_if(Presses(), [](const auto& p) { return !p || !p->pressed; });
  }
}

// After the frame's tasks, before it is drawn: blocks of long texts that scrolled into reach
// get their items, the others let go, and a text set during the frame is laid out.
void UiHub::LateUpdate() { MarkdownBlocks::CullAll(); }

void UiHub::OnDestroy() {
  Tween::Reset();
  DirtyLists().clear();
  Presses().clear();
}

}  // namespace platform::ui::qt
