#pragma once
// The view manager: opens views by path (instantiated once, kept for the process), keeps
// one open view per layer, refreshes an open view with new data, hides views, and shows
// the floating tips.
#include <any>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "support/Singletons.h"
#include "platform/core/Task.h"
#include "platform/ui/Node.h"
#include "support/DebugExtend.h"
#include "support/Log.h"
#include "support/TextFormat.h"
#include "ui/TipMsg.h"
#include "ui/UILayer.h"

class UIManager : public ZarnGame::NormalSingleton<UIManager> {
 public:
  // The canvas, made from its template on first use.
  platform::ui::Node Canvas();
  platform::ui::Node StartNoNetImg();
  bool Ison() const { return ison; }
  void SetIson(bool on) { ison = on; }

  // Opens (or, when open, refreshes) the view at path; its root, or nothing.
  platform::ui::Node ShowView(const std::string& path, const std::any& data = {});
  void HideView(const std::string& path, const std::any& data = {});
  void HideAllView();
  // Takes the view off its layer and destroys its instance with its controllers: the next
  // ShowView builds it anew from its template. A view never built is left alone.
  void DestroyView(const std::string& path);
  bool IsShow(const std::string& path);
  bool HasOpening(const std::string& path) { return IsShow(path); }
  bool HasView(const std::string& path) const { return _views.count(path) > 0; }
  platform::ui::Node GetViewInstance(const std::string& path);
  template <class T>
  T* GetViewInstance(const std::string& path) {
    platform::ui::Node n = GetViewInstance(path);
    platform::GameObject* o = n ? n.ExistingObject() : nullptr;
    return o ? o->GetComponent<T>() : nullptr;
  }
  // Compiles the templates of views about to open, one a frame, so that opening them later
  // does not wait for it. Views already made are skipped; a missing template is reported.
  platform::Task<> PreloadViews(std::vector<std::string> paths);
  // Builds and initialises the view at path without opening it: it stays closed (hidden,
  // off its layer's stack) until ShowView opens it, which then only has to show it. A view
  // already made is returned as it is.
  platform::ui::Node PrepareView(const std::string& path);
  ZarnGame::UI::UILayer GetLayer(const std::string& path);
  // The path on top of a layer's stack, or "".
  std::string OpenPathOf(ZarnGame::UI::UILayer layer) const;

  void ShowTip(const std::string& tipMsg, float fadeTime = TipMsg::ShowTime);
  template <class A0, class... A>
  void ShowTip(std::string_view format, float fadeTime, const A0& a0, const A&... args) {
    ShowTip(ZarnGame::Format(format, a0, args...), fadeTime);
  }
  template <class... A>
  void ShowTipDebug(std::string_view format, float fadeTime, const A&... args) {
    if (!ZarnGame::Log::IsLog()) return;
    ShowTip("内网测试打印：" + ZarnGame::Format(format, args...), fadeTime);
  }
  // Whether a tip with exactly this text shows now.
  bool IsTipShowing(const std::string& text) const;
  std::vector<std::string> ShowingTips() const;
  // The tips with exactly this text that show now (the driver checks each is on top).
  std::vector<platform::ui::Node> ShowingTipNodes(const std::string& text) const;

 private:
  friend class ZarnGame::NormalSingleton<UIManager>;
  UIManager() = default;
  std::vector<std::string>& StackOf(ZarnGame::UI::UILayer layer);
  static bool IsOpen(const platform::ui::Node& view);
  // Instantiates the view's template on its layer, binds its classes and initialises them.
  platform::ui::Node Build(const std::string& path);

  platform::ui::Node _canvas;
  platform::ui::Node startNoNetImg;
  platform::ui::Node _dialog;
  platform::ui::Node _TIP_Obj;
  platform::ui::Node _tip_Parent;
  float dailyTime = 0.5f;
  bool notCanShowTip = false;
  bool TipMsgInit = false;
  bool ison = true;
  std::vector<std::string> _uiBaseStack, _uiMidStack, _uiTopStack, _uiTopUP_Stack, _uiTipStack, _uiTipUpStack;
  std::map<std::string, platform::ui::Node> _views;
};
