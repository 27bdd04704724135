#pragma once
// Internal to platform/qt: the per-frame step of the UI facade, an engine component on
// its own object: it advances the tweens, brings scrolled lists up to date and fires long
// presses. Made on first need in the current engine.
#include <QPointer>

#include "platform/core/GameObject.h"

namespace platform::ui::qt {

class NodeState;
class ListViewState;

class UiHub : public platform::Component {
 public:
  static void Ensure();
  static void MarkListDirty(const QPointer<ListViewState>& list);
  static void WatchPress(NodeState* state);
  static void Forget(NodeState* state);

 protected:
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
};

}  // namespace platform::ui::qt
