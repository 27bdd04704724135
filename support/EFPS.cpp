/*
 * Counts frames over a stretch of real time and shows the resulting rate as overlay text on the
 * main window. Start opens the first stretch, Update counts and closes it, and LateUpdate touches
 * the window when the text has changed.
 */
#include "support/EFPS.h"

#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/ui/Window.h"

namespace ZarnGame {

std::string EFPS::Text() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "FPS:%.2f", mFPS);
  return buf;
}

void EFPS::Start() {
  platform::Engine& e = platform::Engine::Inst();
  e.SetTargetFrameRate(60);
  mStartTimer = e.RealTime();
  mFrames = 0;
}

void EFPS::Update() {
  platform::Engine& e = platform::Engine::Inst();
  ++mFrames;
  double now = e.RealTime();
  if (now - mStartTimer > mUpdateTime) {
    // Divides by the time really passed, not by mUpdateTime: 31 frames in 0.52 s give 59.62.
    mFPS = static_cast<float>(mFrames / (now - mStartTimer));
    mFrames = 0;
    mStartTimer = now;
  }
}

void EFPS::LateUpdate() {
  // The GUI pass of the frame.
  if (!platform::ui::Window::Exists()) return;
  std::string text = Text();
  if (text == _shown) return;
  _shown = text;
  platform::ui::Color green = platform::ui::Color::FromHex(mStyle.color).value_or(platform::ui::Color{0, 1, 0, 1});
  platform::ui::Window::Main().SetOverlayText(text, mStyle.fontSize, green);
}

void EFPS::OnDisable() {
  _shown.clear();
  if (platform::ui::Window::Exists()) platform::ui::Window::Main().SetOverlayText("");
}

}  // namespace ZarnGame
