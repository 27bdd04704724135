#pragma once
// What the desktop stand-ins of the native side (WeChat's sheets, the ad player) share: a
// template drawn over the app window above every canvas, made the first time it has
// something to show, its buttons bound to the stand-in, and a refresh once a frame.
#include <functional>
#include <string>

#include "platform/ui/Node.h"

namespace platform {
class Engine;
}

namespace platform::ui {

class NativeOverlay {
 public:
  // `what` names the overlay in error reports; `templateFile` is below the resource root.
  NativeOverlay(std::string what, std::string templateFile);

  // Runs `refresh` every frame of the current engine from now on, and asks `back` (when
  // given) first about each back key: true when the overlay took it. Again for the same
  // engine does nothing. Forgets an overlay made for an earlier engine.
  void Hook(std::function<void()> refresh, std::function<bool()> back = nullptr);
  // Makes the overlay unless it exists; `bind` then binds its buttons. False while there
  // is no window, or for good once the template failed (reported when it did).
  bool Build(const std::function<void(NativeOverlay&)>& bind);
  // A tap on the button at `path` runs `action`; a missing button is reported.
  void Bind(const char* path, std::function<void()> action);
  void SetText(const char* path, const std::string& text);

  const Node& Root() const { return root_; }
  bool Made() const { return root_.Valid(); }
  // The stand-in's revision last drawn (-1: none yet).
  int revision = -1;

 private:
  std::string what_, templateFile_;
  Engine* engine_ = nullptr;
  int hook_ = 0;
  Node root_;
  bool broken_ = false;
};

}  // namespace platform::ui
