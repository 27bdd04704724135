#pragma once
// The application object, the window and its canvases, screenshots and the frame driver.
//
//   platform::ui::Application app(argc, argv, {.headless = true});
//   platform::Engine engine;
//   platform::ui::Window& w = platform::ui::Window::Main();     // 540 x 1170, phone-shaped
//   platform::ui::Node canvas = platform::ui::Node::Instantiate(file, w.Root());
//   w.AddCanvas(canvas);                                       // 1080 units across
//   return app.Run(engine);                                    // steps the engine ~60 fps
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Node.h"

namespace platform {
class Engine;
}

namespace platform::ui {

struct AppOptions {
  // Offscreen platform and software rendering (unless the environment chose others).
  bool headless = false;
  // The family every text uses unless its template names another; the project ships one
  // CJK font, so Chinese renders the same on every machine.
  std::string fontFamily = "Noto Sans CJK SC";
  // Code: the same CJK font's fixed-width face, so Chinese in code keeps its forms.
  std::string codeFamily = "Noto Sans Mono CJK SC";
  // Where neither has a glyph (emoji), the colour emoji font.
  std::string emojiFamily = "Noto Color Emoji";
};

class Application {
 public:
  Application(int& argc, char** argv, const AppOptions& options = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  static Application* Inst();

  // Runs the event loop and steps the engine by real time until Quit; returns the code.
  int Run(Engine& engine, int frameIntervalMs = 16);
  void Quit(int code = 0);
  // SIGTERM and SIGINT end the run as closing the window does: Run returns 0 and the
  // program tears down as usual. The handler only writes to a pipe that the event loop
  // reads. Call once, before Run.
  void QuitOnTerminationSignals();
  // Delivers pending window-system and I/O events (the engine's I/O pump in tests).
  static void ProcessEvents();
  bool Headless() const;
  std::string FontFamily() const;
  std::string CodeFontFamily() const;
  std::string EmojiFontFamily() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A window's size in logical pixels.
struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

class Window {
 public:
  // The phone's canvas width, in units; at the default window size one unit is half a pixel.
  static constexpr float kReferenceWidth = 1080;
  static constexpr int kDefaultWidth = 540, kDefaultHeight = 1170;
  static constexpr int kMinimumWidth = 360, kMinimumHeight = 480;
  // The size the window opens at on a screen whose free area is `available`: the size the
  // user left it at (`saved`, 0 x 0 for none) or the phone's, shrunk to fit that area.
  static WindowSize FirstSize(WindowSize saved, WindowSize available, WindowSize minimum);
  // The app's window (made on first use; needs an Application).
  static Window& Main();
  static bool Exists();

  // The window's root; canvases and overlays are its children.
  Node Root() const;
  // Sizes the node to the window in canvas units (CanvasSize) at a fixed scale, so text
  // keeps its size and the node's anchors reflow into whatever the window gives.
  void AddCanvas(const Node& canvas);
  // A canvas drawn above every other canvas and overlay (the native sheets and players too),
  // for what must never be covered: the floating tips. It takes no pointer input of its own.
  // Made on first use.
  Node TopCanvas();
  // Window pixels per canvas unit: the same for every window size.
  float CanvasScale() const;
  Vec2 CanvasSize() const;  // in canvas units
  int Width() const;
  int Height() const;
  void Resize(int width, int height);
  void Show();
  bool Visible() const;
  // Brings the window to the front and asks for the keyboard focus (un-minimised,
  // shown): what another start on the same data folder asks of this one.
  void Raise();
  // How often Raise ran this run.
  int TimesRaised() const;
  // The title the window system shows (task bar, switcher): the app's name.
  std::string Title() const;

  // Renders the window now and writes a PNG; false (with *error) on failure.
  bool SaveScreenshot(const std::string& path, std::string* error = nullptr);
  // Renders the window now (what a frame on screen costs, plus reading the pixels back).
  bool Render();
  // Runs `shown` once, the moment the window next puts a frame on screen. Main thread.
  void WhenFrameShown(std::function<void()> shown);
  // Asks for a frame to be drawn even when nothing on screen changed.
  void RequestFrame();
  // Number of distinct colours in the last screenshot (a blank one has 1).
  int LastScreenshotColours() const;

  // A line of text at (20, 20) window pixels, 200 x 200, above everything; "" hides it.
  void SetOverlayText(const std::string& text, int pixelSize = 20, Color color = {0, 1, 0, 1});
  std::string OverlayText() const;

  // Sends a tap (pointer enters, goes down and up, leaves) to the middle of the node, as
  // the window system would: whatever lies on top there receives it.
  bool Tap(const Node& node);
  // Presses the mouse at `from` in the node (its own units from its top-left corner, y
  // downward), moves it in steps to `to` and lets go there, as the window system would.
  bool Drag(const Node& node, Vec2 from, Vec2 to);
  // Sends the Return key to the element that has the keyboard focus.
  void PressReturn();
  // Presses and releases a key of the keyboard on the window, as the window system would
  // ("Escape", "Return", "Enter", "Space", "Tab", "PageUp", "PageDown", "Home", "End",
  // "Up", "Down", "Left", "Right", a letter or digit), with modifiers held before it
  // ("Ctrl+C", "Ctrl+Shift+A", "Shift+Tab"; Ctrl, Shift, Alt); false for another name.
  bool PressKey(const std::string& name);
  // Runs `action` when the user presses the key `name` (as PressKey names them, "Ctrl+N"),
  // wherever the focus is but in a web page; another call for the same key replaces it.
  // False for a name PressKey does not know.
  bool SetShortcut(const std::string& name, std::function<void()> action);
  // The element that has the keyboard focus (an invalid node when none has).
  Node Focused() const;

 private:
  Window();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
