/*
 * Declares a component with one callback slot per pointer event kind; the subscriptions made in
 * Awake relay events to whatever the slot holds at that moment.
 */
#pragma once
// Pointer events of an element as four replaceable callbacks.
#include <functional>

#include "platform/core/GameObject.h"
#include "platform/ui/PointerEvents.h"

namespace ZarnGame::UI {

class UIEventAction : public platform::Component {
 public:
  using Action = std::function<void(const platform::ui::PointerEvent&)>;
  Action PointerClickAction, PointerDownAction, PointerEnterAction, PointerExitAction;

  // Replaces the earlier callback instead of adding to it; the same goes for the three below.
  void RegisterClickListener(Action a) { PointerClickAction = std::move(a); }
  void RegisterClickDownListener(Action a) { PointerDownAction = std::move(a); }
  void RegisterClickEnterListener(Action a) { PointerEnterAction = std::move(a); }
  void RegisterClickExitListener(Action a) { PointerExitAction = std::move(a); }
  // An empty slot is skipped by the relay, so the subscription itself stays.
  void RemoveClickListener() { PointerClickAction = nullptr; }
  void RemoveClickDownListener() { PointerDownAction = nullptr; }
  void RemoveClickEnterListener() { PointerEnterAction = nullptr; }
  void RemoveClickExitListener() { PointerExitAction = nullptr; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // Subscription ids from Awake, needed by OnDestroy.
  std::vector<int> _ids;
};

}  // namespace ZarnGame::UI
