/*
 * Shows web pages in a single panel with a title bar, a load bar and a failure notice. Opening
 * builds the panel if needed, sets what the back key does and starts the load; Init also spawns
 * Watch, which copies the web view's state to the panel each frame. Closing gives the back key to
 * the caller's action, destroys the panel and resets the handles, so the next opening builds
 * afresh. The generation number ties each Watch to its panel: Init and ClosePanel both raise it,
 * and a watcher with an older number ends.
 */
#include "popups/WebViewHost.h"

#include <algorithm>

#include "app/Events.h"
#include "app/Global.h"
#include "app/MessageManager.h"
#include "app/GameConfig.h"
#include "net/ProjectID.h"
#include "platform/core/Awaitables.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"

namespace ZarnGame {
namespace {

std::string Base(bool debug) {
  const ProjectID* id = ProjectIDUtil::GetProjectID();
  if (!id) return {};
  return debug ? id->DebugUri() : id->ReleaseUri();
}

bool DebugBuild() { return Global::DevolopType == static_cast<int>(DevelopType::Debug); }

}  // namespace

std::string WebViewHost::userAgentUrl() {
  const bool debug = DebugBuild();
  // The page name is appended as it is, so the base address must already end with its separator.
  return Base(debug) + (debug ? "userAgreement" : "userAgreement2");
}

std::string WebViewHost::privacyPolicyUrl() {
  const bool debug = DebugBuild();
  return Base(debug) + (debug ? "privacyPolicy" : "privacyPolicy2");
}

void WebViewHost::Init() {
  auto file = LoadManager::Inst()->LoadTemplate(WEB_NAME);
  platform::ui::Node canvas = UIManager::Inst()->Canvas();
  if (!file || !canvas) {
    Log::E("web page: the page panel " + std::string(WEB_NAME) + " cannot be made");
    return;
  }
  webViewBehaviorParent = platform::ui::Node::Instantiate(*file, canvas);
  if (!webViewBehaviorParent) return;
  // Set before the web view exists: if that cannot be made, the panel still counts as built, and a
  // second opening reuses it instead of adding another.
  HasInit = true;
  // Anchors on opposite corners with a zero size delta stretch the panel over the whole canvas; as
  // last sibling it lies above the other children.
  webViewBehaviorParent.SetAnchors({0, 0}, {1, 1});
  webViewBehaviorParent.SetPivot({1, 1});
  webViewBehaviorParent.SetAnchoredPosition({0, 0});
  webViewBehaviorParent.SetSizeDelta({0, 0});
  webViewBehaviorParent.SetAsLastSibling();

  closeWeb = platform::ui::Button::Of(webViewBehaviorParent.Find("closeWeb"));
  ExtendUtil::ButtonAction(closeWeb, [] { WebViewHost::Inst()->ClosePanel(); });
  ExtendUtil::ButtonAction(webViewBehaviorParent, "loadFail/retryBtn", [] { WebViewHost::Inst()->Retry(); });
  if (auto msg = platform::ui::TextElement::Of(webViewBehaviorParent.Find("loadFail/msg"))) msg.SetText(kLoadFailed);

  webViewBehavior = platform::ui::WebView::Create(webViewBehaviorParent.Find("webArea"));
  if (!webViewBehavior) {
    Log::E("web page: no web view could be made");
    return;
  }
  // Pages of the app server stay in the app; every other link opens outside it.
  webViewBehavior.SetHome(Base(DebugBuild()), [](const std::string& url) { platform::ui::OpenInSystemBrowser(url); });
  platform::Spawn(Watch(++_generation));
}

void WebViewHost::Open(const std::string& url, const std::string& title, std::function<void()> action) {
  // A page opened while another shows reuses the panel; the new title and action replace the
  // former ones.
  if (!HasInit) Init();
  _title = title;
  if (clearBanner) Log::I("web page: the banner is hidden while a page shows");
  webAction = std::move(action);
  // While the page shows, the back key closes it (and then goes to webAction).
  Global::firstendAction = [] { WebViewHost::Inst()->ClosePanel(); };
  LoadUrl(url);
  if (webViewBehaviorParent) webViewBehaviorParent.SetActive(true);
}

void WebViewHost::Listen() {
  // Static, so the subscription outlives this call and a repeated call passes the same object
  // again.
  static Message::Subscription pages;
  Message::MessageManager::Inst()->Resubscribe<AgreementPageRequested>(pages, [](const AgreementPageRequested& r) {
    if (r.page == AgreementPageRequested::Page::UserAgreement) WebViewHost::Inst()->ShowYHXY(r.backAction);
    else WebViewHost::Inst()->ShowPanel(r.backAction);
  });
}

void WebViewHost::ShowPanel(std::function<void()> action) {
  Open(privacyPolicyUrl(), kPrivacyTitle, std::move(action));
}

void WebViewHost::ShowYHXY(std::function<void()> action) { Open(userAgentUrl(), kAgreementTitle, std::move(action)); }

void WebViewHost::ShowPanel(const std::string& url, bool Load, bool ToTop) {
  if (!HasInit) Init();
  // With the title empty, Watch shows the page's own. Without a load, the page and its title stay
  // as they are.
  if (Load) _title.clear();
  if (Load) LoadUrl(url);
  if (ToTop) ToTOP();
  if (webViewBehaviorParent) webViewBehaviorParent.SetActive(true);
}

void WebViewHost::LoadUrl(const std::string& url) {
  _lastUrl = url;
  // Every request restarts the stall clock, so a retry gets the full waiting time. Unscaled time
  // keeps it independent of the game's time scale.
  _loadWatch.Start(platform::Engine::Inst().UnscaledTime());
  if (webViewBehaviorParent) webViewBehaviorParent.Find("loadFail").SetActive(false);
  if (webViewBehavior) webViewBehavior.LoadUrl(url);
}

void WebViewHost::Retry() {
  // LoadUrl then assigns _lastUrl to itself, which std::string allows.
  if (!_lastUrl.empty()) LoadUrl(_lastUrl);
}

void WebViewHost::ClosePanel() {
  // The back key goes to whoever opened the page; none clears it.
  Global::firstendAction = std::move(webAction);
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly;
  // otherwise a later close could pass on an old action.
  webAction = nullptr;
  if (webViewBehavior) webViewBehavior.ClearCache();
  // Ends the running Watch. For example, the first panel's watcher has 1, closing makes it 2 and
  // the next panel gets 3, so a watcher still holding 1 stops.
  ++_generation;
  if (webViewBehaviorParent) webViewBehaviorParent.Destroy();
  webViewBehaviorParent = {};
  webViewBehavior = {};
  closeWeb = {};
  HasInit = false;
}

void WebViewHost::ToTOP() {
  if (webViewBehavior) webViewBehavior.RunScript(kScrollTop);
}

void WebViewHost::ToYHXY() {
  if (webViewBehavior) webViewBehavior.RunScript(kScrollToAgreement);
}

platform::Task<> WebViewHost::Watch(uint64_t generation) {
  while (true) {
    co_await platform::NextFrame();
    // Asked before Inst, and again after each wait, because the host may have gone between two
    // frames.
    if (!WebViewHost::Exists()) co_return;
    WebViewHost* host = WebViewHost::Inst();
    if (host->_generation != generation || !host->webViewBehavior) co_return;
    const platform::ui::WebView& view = host->webViewBehavior;
    const platform::ui::WebLoadState state = view.State();
    const double progress = view.Progress();
    const bool loading = state == platform::ui::WebLoadState::Loading;
    // Read before Update so that the log line and the stop happen once, on the frame where the
    // stall begins.
    const bool wasStalled = host->_loadWatch.Stalled();
    const bool stalled = host->_loadWatch.Update(platform::Engine::Inst().UnscaledTime(), loading, progress);
    if (stalled && !wasStalled) {
      Log::W("web page: " + host->_lastUrl + " made no progress for " +
             std::to_string(static_cast<int>(PageLoadWatch::kStallSeconds)) + " s; the load is given up");
      view.Stop();
    }
    platform::ui::Node panel = host->webViewBehaviorParent;
    const bool showLoading = loading && !stalled;
    // The bar shows from the first moment: a page that has not begun to arrive is not blank.
    if (auto bar = platform::ui::ImageElement::Of(panel.Find("titleBar/progress"))) {
      // A progress of 0 fills 5% of the bar and 0.4 fills 40%; the text below uses the real value,
      // cut to whole percent, so 0.437 reads 43%.
      bar.SetFillAmount(static_cast<float>(std::max(progress, 0.05)));
      bar.node().SetActive(showLoading);
    }
    // Texts are set only when they change: this runs every frame.
    auto show = [](platform::ui::TextElement text, const std::string& value) {
      if (text && text.Text() != value) text.SetText(value);
    };
    if (platform::ui::Node hint = panel.Find("loading")) {
      if (hint.ActiveSelf() != showLoading) hint.SetActive(showLoading);
      show(platform::ui::TextElement::Of(hint.Find("loadingTex")),
           std::string(kLoading) + std::to_string(static_cast<int>(progress * 100)) + "%");
    }
    show(platform::ui::TextElement::Of(panel.Find("titleBar/title")), host->_title.empty() ? view.Title() : host->_title);
    platform::ui::Node fail = panel.Find("loadFail");
    const bool failed = state == platform::ui::WebLoadState::Failed || stalled;
    // The message is chosen only when the notice appears or disappears. LoadUrl hides the notice,
    // so a failure after a retry is a change again and gets its own text.
    if (fail.ActiveSelf() != failed) {
      fail.SetActive(failed);
      if (auto msg = platform::ui::TextElement::Of(fail.Find("msg"))) msg.SetText(stalled ? kNoAnswer : kLoadFailed);
      if (failed && !stalled) Log::W("web page: " + host->_lastUrl + " did not load: " + view.ErrorText());
    }
  }
}

}  // namespace ZarnGame
