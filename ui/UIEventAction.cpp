/*
 * Subscribes to an element's pointer events in Awake and forwards them to the four callbacks, then
 * unsubscribes in OnDestroy with the stored ids. If the element gives no valid event source,
 * nothing is subscribed.
 */
#include "ui/UIEventAction.h"

namespace ZarnGame::UI {

void UIEventAction::Awake() {
  auto events = platform::ui::PointerEvents::Of(platform::ui::Node::Of(gameObject()));
  if (!events.Valid()) return;
  auto self = SelfHandle<UIEventAction>();
  // Takes a pointer to member, so the callback is looked up when the event arrives and one
  // registered after Awake still works.
  auto relay = [self](Action UIEventAction::*member) {
    return [self, member](const platform::ui::PointerEvent& e) {
      UIEventAction* a = self.Get();
      if (!a || !a->isActiveAndEnabled()) return;
      Action fn = a->*member;  // the callback may replace itself
      if (fn) fn(e);
    };
  };
  _ids.push_back(events.On(platform::ui::PointerKind::Click, relay(&UIEventAction::PointerClickAction)));
  _ids.push_back(events.On(platform::ui::PointerKind::Down, relay(&UIEventAction::PointerDownAction)));
  _ids.push_back(events.On(platform::ui::PointerKind::Enter, relay(&UIEventAction::PointerEnterAction)));
  _ids.push_back(events.On(platform::ui::PointerKind::Exit, relay(&UIEventAction::PointerExitAction)));
}

void UIEventAction::OnDestroy() {
  auto events = platform::ui::PointerEvents::Of(platform::ui::Node::Of(gameObject()));
  for (int id : _ids) events.Remove(id);
}

}  // namespace ZarnGame::UI
