#pragma once
// The one in-app page panel (the privacy policy, the user agreement, any page of the app
// server): made on first use over the whole UI, destroyed again on close, when the back
// key goes back to whoever opened the page. Nothing of a page outlives its panel.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/Node.h"
#include "platform/ui/WebView.h"
#include "popups/PageLoadWatch.h"
#include "support/Singletons.h"

namespace ZarnGame {

class WebViewHost : public NormalSingleton<WebViewHost> {
 public:
  static constexpr const char* WEB_NAME = "UI/WebPanel";
  static constexpr const char* kScrollTop = "window.scrollTo(0, 0)";
  static constexpr const char* kScrollToAgreement = "document.querySelectorAll('h1')[1].scrollIntoView()";
  static constexpr const char* kLoadFailed = "页面加载失败，请检查网络后重试";
  static constexpr const char* kNoAnswer = "服务器长时间没有响应，页面未能打开。请检查网络后重试";
  static constexpr const char* kLoading = "正在加载…";
  static constexpr const char* kPrivacyTitle = "隐私政策";
  static constexpr const char* kAgreementTitle = "用户协议";

  platform::ui::Node webViewBehaviorParent;
  platform::ui::WebView webViewBehavior;
  std::function<void()> webAction;
  bool HasInit = false;
  bool clearBanner = false;
  platform::ui::Button closeWeb;

  // The page addresses of this build (debug or release base address of the app server).
  static std::string userAgentUrl();
  static std::string privacyPolicyUrl();

  // The pages the layers below ask for (AgreementPageRequested). The start-up calls it once;
  // again is harmless.
  static void Listen();

  void ShowPanel(std::function<void()> action);
  void ShowYHXY(std::function<void()> action);
  void ShowPanel(const std::string& url, bool Load, bool ToTop);
  void Show(const std::string& url, bool Load, bool ToTop) { ShowPanel(url, Load, ToTop); }
  void LoadUrl(const std::string& url);
  void ClosePanel();
  void ToTOP();
  void ToYHXY();
  void SetClearBanner() { clearBanner = true; }
  // The failure's retry: the last requested page again.
  void Retry();

 private:
  friend class NormalSingleton<WebViewHost>;
  WebViewHost() = default;
  void Init();
  // `title` names the page in the title bar; "" shows the page's own title.
  void Open(const std::string& url, const std::string& title, std::function<void()> action);
  // Each frame while the panel lives: the load bar and the failure notice follow the page.
  static platform::Task<> Watch(uint64_t generation);

  std::string _lastUrl;
  std::string _title;
  uint64_t _generation = 0;
  PageLoadWatch _loadWatch;
};

}  // namespace ZarnGame
