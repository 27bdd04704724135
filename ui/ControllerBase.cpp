/*
 * Collects the parts under the controller's node, passes show, hide and update calls on to them,
 * and ties button clicks to an update round. Init has to run first, since it fills the part lists
 * the other calls loop over. It does not clear them, so a second run would register parts and
 * clicks twice.
 */
#include "ui/ControllerBase.h"

#include "platform/ui/Button.h"

namespace ZarnGame {

void ControllerBase::AddUpdateListener(std::function<void()> action) {
  if (action) _onUpdate.push_back(std::move(action));
}

void ControllerBase::Init() {
  InitChild();
  platform::ui::Node self = platform::ui::Node::Of(gameObject());
  std::function<void(const platform::ui::Node&, bool)> walk = [&](const platform::ui::Node& n, bool isSelf) {
    // Components on the controller's own object are left out; a button there is still hooked up
    // below.
    if (platform::GameObject* o = n.ExistingObject(); o && !isSelf) {
      for (platform::Component* c : o->GetComponents<platform::Component>()) {
        if (c == this) continue;
        auto h = c->SelfHandle<platform::Component>();
        // A part needs both the controller marker and the working interface to be listed.
        if (dynamic_cast<IControllerInit*>(c))
          if (auto* p = dynamic_cast<IInit*>(c)) _inits.push_back({h, p});
        if (dynamic_cast<IControllerShow*>(c))
          if (auto* p = dynamic_cast<IShow*>(c)) _shows.push_back({h, p});
        if (dynamic_cast<IControllerHide*>(c))
          if (auto* p = dynamic_cast<IHide*>(c)) _hides.push_back({h, p});
        if (dynamic_cast<IControllerUpdate*>(c))
          if (auto* p = dynamic_cast<IUpdate*>(c)) _updates.push_back({h, p});
      }
    }
    if (auto b = platform::ui::Button::Of(n)) {
      auto self = SelfHandle<ControllerBase>();
      b.AddClick([self] {
        ControllerBase* me = self.Get();
        if (!me) return;
        // Copied, because a listener may add another one while the loop runs.
        auto listeners = me->_onUpdate;
        for (auto& l : listeners) l();
        // A listener may have destroyed the controller, so the handle is asked again.
        if ((me = self.Get())) me->UpdateFun();
      });
    }
    for (const auto& c : n.Children()) walk(c, false);
  };
  walk(self, true);
  // Runs after the walk, so a part's Init can add nodes without disturbing the traversal.
  for (auto& i : _inits)
    if (IInit* p = i.Get()) p->Init();
}

void ControllerBase::BaseShow(const std::any& data) {
  for (auto& s : _shows)
    if (IShow* p = s.Get()) p->BaseShow(data);
}

void ControllerBase::BaseHide(const std::any& data) {
  for (auto& h : _hides)
    if (IHide* p = h.Get()) p->BaseHide(data);
}

void ControllerBase::UpdateFun() {
  for (auto& u : _updates)
    if (IUpdate* p = u.Get()) p->UpdateFun();
}

}  // namespace ZarnGame
