#pragma once
// What the window's software renderer paints again, frame by frame: the measure of how much
// of the window a change costs. For benchmarks and tests; the app does not link it (it
// reads the renderer's own record, which is not Qt's public API).
//
//   platform::ui::RepaintMeter meter(platform::ui::Window::Main());
//   ...                                  // frames drawn
//   long long painted = meter.Take();    // window pixels painted since the last Take
#include <memory>

namespace platform::ui {

class Window;

class RepaintMeter {
 public:
  explicit RepaintMeter(Window& window);
  ~RepaintMeter();
  RepaintMeter(const RepaintMeter&) = delete;
  RepaintMeter& operator=(const RepaintMeter&) = delete;

  // False where the window does not draw with the software renderer (nothing is counted).
  bool Active() const;
  // Window pixels painted in the frames drawn since the last call (or since the meter was
  // made), a pixel painted in two frames counting twice; and how many frames those were.
  long long Take(int* frames = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
