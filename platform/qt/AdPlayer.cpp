#include "platform/qt/AdPlayer.h"

#include <cmath>

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/native/DesktopNativeLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

struct State {
  int hook = 0;
  Engine* engine = nullptr;
  Node root;
  int revision = -1;
  int shownSeconds = -1;
  bool broken = false;
};

State& S() {
  static State s;
  return s;
}

DesktopAdSdk* Sdk() {
  auto* layer = dynamic_cast<DesktopNativeLayer*>(&NativeLayer::Inst());
  return layer ? &layer->Ads() : nullptr;
}

void Bind(const Node& root, const char* path, void (*action)(DesktopAdSdk&)) {
  Button b = Button::Of(root.Find(path));
  if (!b) {
    Report(LogLevel::Error, std::string("ad player: no button ") + path);
    return;
  }
  b.AddClick([action] {
    if (DesktopAdSdk* sdk = Sdk()) action(*sdk);
  });
}

bool Build() {
  State& s = S();
  if (s.root.Valid()) return true;
  if (s.broken || !Window::Exists()) return false;
  s.root = Node::Instantiate(ResourceRoot() + "/UI/Native/AdScreens.qml", Window::Main().Root());
  if (!s.root) {
    s.broken = true;  // reported by Instantiate; the SDK still answers by its settings
    return false;
  }
  Window::Main().AddCanvas(s.root);
  Bind(s.root, "RewardVideo/CloseBtn", [](DesktopAdSdk& sdk) { sdk.TapRewardClose(); });
  Bind(s.root, "RewardVideo/CountDown", [](DesktopAdSdk& sdk) { sdk.TapRewardClose(); });
  Bind(s.root, "RewardVideo/ConfirmCloseBtn", [](DesktopAdSdk& sdk) { sdk.ConfirmRewardClose(); });
  Bind(s.root, "RewardVideo/CancelCloseBtn", [](DesktopAdSdk& sdk) { sdk.CancelRewardClose(); });
  Bind(s.root, "RewardVideo/Creative", [](DesktopAdSdk& sdk) { sdk.TapRewardAd(); });
  Bind(s.root, "Banner", [](DesktopAdSdk& sdk) { sdk.TapBanner(); });
  Bind(s.root, "Interstitial/CloseBtn", [](DesktopAdSdk& sdk) { sdk.CloseInterstitial(); });
  return true;
}

void Refresh() {
  DesktopAdSdk* sdk = Sdk();
  if (!sdk) return;
  const DesktopAdSdk::RewardScreen reward = sdk->Reward();
  const int seconds = static_cast<int>(std::ceil(reward.secondsLeft));
  State& s = S();
  if (sdk->Revision() == s.revision && seconds == s.shownSeconds) return;
  const DesktopAdSdk::BannerScreen banner = sdk->Banner();
  const DesktopAdSdk::InterstitialScreen inter = sdk->Interstitial();
  const bool any = reward.stage != DesktopAdSdk::RewardStage::None || banner.shown || inter.kind != 0;
  if (!any && !s.root.Valid()) {
    s.revision = sdk->Revision();
    return;
  }
  if (!Build()) return;
  s.revision = sdk->Revision();
  s.shownSeconds = seconds;
  const Node& root = s.root;
  root.SetAsLastSibling();
  root.SetActive(any);
  using Stage = DesktopAdSdk::RewardStage;
  root.Find("RewardVideo").SetActive(reward.stage != Stage::None);
  root.Find("RewardVideo/CountDown").SetActive(reward.stage == Stage::Playing || reward.stage == Stage::ConfirmClose);
  root.Find("RewardVideo/CloseBtn").SetActive(reward.stage == Stage::Ended);
  root.Find("RewardVideo/ConfirmClose").SetActive(reward.stage == Stage::ConfirmClose);
  root.Find("RewardVideo/ConfirmCloseBtn").SetActive(reward.stage == Stage::ConfirmClose);
  root.Find("RewardVideo/CancelCloseBtn").SetActive(reward.stage == Stage::ConfirmClose);
  if (TextElement t = TextElement::Of(root.Find("RewardVideo/CountDown/Label")))
    t.SetText(std::to_string(std::max(0, seconds)) + " 秒后可领取奖励");
  Node strip = root.Find("Banner");
  strip.SetActive(banner.shown);
  if (banner.shown) {
    // The app asks in screen pixels of its banner width; the strip keeps that proportion.
    const double ratio = banner.width > 0 ? static_cast<double>(banner.height) / banner.width : 0.3;
    strip.SetProperty("stripRatio", ratio);
    strip.SetProperty("atTop", banner.top);
  }
  root.Find("Interstitial").SetActive(inter.kind != 0);
  if (TextElement t = TextElement::Of(root.Find("Interstitial/Kind")))
    t.SetText(inter.kind == 2 ? "全屏广告" : "插屏广告");
}

}  // namespace

void AdPlayer::Install() {
  Engine* e = Engine::Current();
  State& s = S();
  if (!e || (s.hook && s.engine == e)) return;
  s.engine = e;
  s.revision = -1;
  s.shownSeconds = -1;
  s.root = Node();
  s.hook = e->AddUpdateHook(Refresh);
}

}  // namespace platform::ui
