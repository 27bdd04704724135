#pragma once
// An in-app web page: a browser view placed inside a UI element. The browser engine is
// heavy (its own processes, tens of megabytes), so nothing of it starts before the first
// view is made; PrepareEngine only readies the process for it, before the application
// object exists.
#include <functional>
#include <string>

#include "platform/ui/Node.h"

namespace platform::ui {

enum class WebLoadState { Idle, Loading, Loaded, Failed };

class WebView {
 public:
  // Before the application object: lets a later view share the window's graphics, and
  // turns off the browser's process sandbox when running as root (it refuses to start
  // otherwise). Starts nothing.
  static void PrepareEngine();
  // Whether any web view was ever made in this process (the engine then runs).
  static bool EngineStarted();

  WebView() = default;
  // A new web view filling `area`, named "webView"; the first one starts the engine.
  // Nothing is kept between views: each has its own in-memory profile (no disk cache,
  // no cookies on disk).
  static WebView Create(const Node& area);
  // The web view at this node; invalid for any other element.
  static WebView Of(const Node& node);

  bool Valid() const { return node_.Valid(); }
  explicit operator bool() const { return Valid(); }
  Node GetNode() const { return node_; }

  void LoadUrl(const std::string& url) const;
  void Reload() const;
  // Gives up the load under way (the state goes back to idle).
  void Stop() const;
  // The loaded page's own title; "" before one is known.
  std::string Title() const;
  std::string Url() const;
  // 0..1 of the page being loaded.
  double Progress() const;
  WebLoadState State() const;
  // The engine's reason for the last failed load; "" otherwise.
  std::string ErrorText() const;
  // Runs a line of page script in the loaded page.
  void RunScript(const std::string& script) const;
  // Links to any other scheme, host or port than this address's leave the app: they are
  // handed to the system browser (through `external`) and not loaded here.
  void SetHome(const std::string& url, std::function<void(const std::string&)> external) const;
  void ClearCache() const;

 private:
  explicit WebView(Node node) : node_(std::move(node)) {}
  Node node_;
};

// The system browser: opens the address outside the app; false when none could.
bool OpenInSystemBrowser(const std::string& url);

}  // namespace platform::ui
