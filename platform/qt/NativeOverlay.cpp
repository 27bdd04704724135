/*
 * Keeps one template instance for the current engine, on a canvas of the main window. Hook comes
 * first, as it drops the root of an earlier engine. Build then makes the instance on demand; Bind
 * and SetText look up paths in that root and find nothing before it exists.
 */
#include "platform/qt/NativeOverlay.h"

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

namespace platform::ui {

NativeOverlay::NativeOverlay(std::string what, std::string templateFile)
    : what_(std::move(what)), templateFile_(std::move(templateFile)) {}

void NativeOverlay::Hook(std::function<void()> refresh, std::function<bool()> back) {
  Engine* e = Engine::Current();
  if (!e || (hook_ && engine_ == e)) return;
  engine_ = e;
  revision = -1;
  root_ = Node();
  hook_ = e->AddUpdateHook(std::move(refresh));
  if (back) e->AddBackTaker(std::move(back));
}

bool NativeOverlay::Build(const std::function<void(NativeOverlay&)>& bind) {
  if (root_.Valid()) return true;
  // A missing window is only a reason to try again on the next call, while `broken_` stays set so
  // that a failing template is not loaded again every frame.
  if (broken_ || !Window::Exists()) return false;
  root_ = Node::Instantiate(ResourceRoot() + "/" + templateFile_, Window::Main().Root());
  if (!root_) {
    broken_ = true;  // reported by Instantiate; the stand-in still answers by its settings
    return false;
  }
  Window::Main().AddCanvas(root_);
  if (bind) bind(*this);
  return true;
}

void NativeOverlay::Bind(const char* path, std::function<void()> action) {
  Button b = Button::Of(root_.Find(path));
  if (!b) {
    Report(LogLevel::Error, what_ + ": no button " + path);
    return;
  }
  b.AddClick(std::move(action));
}

void NativeOverlay::SetText(const char* path, const std::string& text) {
  if (TextElement t = TextElement::Of(root_.Find(path))) t.SetText(text);
}

}  // namespace platform::ui
