/*
 * Mirrors the state of the desktop ad SDK into a QML overlay and sends taps and the back key the
 * other way. Refresh reads the SDK's screens and redraws only when its revision or the whole
 * seconds left have changed; Build makes the overlay and ties its buttons to SDK calls. No ad
 * state is kept here beyond what was last drawn, so the SDK alone decides what a tap leads to.
 * Install hooks Refresh and TakeBack into the overlay, and nothing happens before that.
 */
#include "platform/qt/AdPlayer.h"

#include <cmath>

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/native/DesktopNativeLayer.h"
#include "platform/qt/NativeOverlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

struct State {
  NativeOverlay overlay{"ad player", "UI/Native/AdScreens.qml"};
  // Last count-down value drawn; -1 stands for none yet.
  int shownSeconds = -1;
};

State& S() {
  static State s;
  return s;
}

// Null when the installed native layer is not the desktop one; callers then do nothing.
DesktopAdSdk* Sdk() {
  auto* layer = dynamic_cast<DesktopNativeLayer*>(&NativeLayer::Inst());
  return layer ? &layer->Ads() : nullptr;
}

bool Build() {
  return S().overlay.Build([](NativeOverlay& o) {
    auto bind = [&o](const char* path, void (*action)(DesktopAdSdk&)) {
      // The SDK is looked up at each tap rather than captured, so a binding never holds a pointer
      // into a layer that has since been replaced.
      o.Bind(path, [action] {
        if (DesktopAdSdk* sdk = Sdk()) action(*sdk);
      });
    };
    bind("RewardVideo/CloseBtn", [](DesktopAdSdk& sdk) { sdk.TapRewardClose(); });
    bind("RewardVideo/CountDown", [](DesktopAdSdk& sdk) { sdk.TapRewardClose(); });
    bind("RewardVideo/ConfirmCloseBtn", [](DesktopAdSdk& sdk) { sdk.ConfirmRewardClose(); });
    bind("RewardVideo/CancelCloseBtn", [](DesktopAdSdk& sdk) { sdk.CancelRewardClose(); });
    bind("RewardVideo/Creative", [](DesktopAdSdk& sdk) { sdk.TapRewardAd(); });
    bind("Banner", [](DesktopAdSdk& sdk) { sdk.TapBanner(); });
    bind("Interstitial/CloseBtn", [](DesktopAdSdk& sdk) { sdk.CloseInterstitial(); });
  });
}

void Refresh() {
  DesktopAdSdk* sdk = Sdk();
  if (!sdk) return;
  const DesktopAdSdk::RewardScreen reward = sdk->Reward();
  // Rounded up, so 4.2 seconds left reads as 5 and 0 appears only once the time is used up.
  const int seconds = static_cast<int>(std::ceil(reward.secondsLeft));
  State& s = S();
  // A tick of the count-down redraws even when the revision stands still; between 4.9 and 4.1 both
  // give 5 and nothing is touched.
  if (sdk->Revision() == s.overlay.revision && seconds == s.shownSeconds) return;
  const DesktopAdSdk::BannerScreen banner = sdk->Banner();
  const DesktopAdSdk::InterstitialScreen inter = sdk->Interstitial();
  const bool any = reward.stage != DesktopAdSdk::RewardStage::None || banner.shown || inter.kind != 0;
  // With no ad up and no overlay made, the revision is noted and the template stays unloaded.
  if (!any && !s.overlay.Made()) {
    s.overlay.revision = sdk->Revision();
    return;
  }
  // The revision is recorded only after this succeeds, so a failed build is tried again on the
  // next call.
  if (!Build()) return;
  s.overlay.revision = sdk->Revision();
  s.shownSeconds = seconds;
  const Node& root = s.overlay.Root();
  root.SetAsLastSibling();
  root.SetActive(any);
  using Stage = DesktopAdSdk::RewardStage;
  root.Find("RewardVideo").SetActive(reward.stage != Stage::None);
  // The count-down stays on screen behind the close question.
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
    // A banner of 600 by 90 gives 0.15; without a width the ratio falls back to 0.3.
    strip.SetProperty("stripRatio", ratio);
    strip.SetProperty("atTop", banner.top);
  }
  root.Find("Interstitial").SetActive(inter.kind != 0);
  if (TextElement t = TextElement::Of(root.Find("Interstitial/Kind")))
    t.SetText(inter.kind == 2 ? "全屏广告" : "插屏广告");
}

// The back key goes to the topmost ad screen and no further: the player's close question
// is answered "keep watching", the player asks as its close button does (or closes once it
// has ended), an interstitial closes. A banner leaves it to the app.
bool TakeBack() {
  DesktopAdSdk* sdk = Sdk();
  if (!sdk) return false;
  using Stage = DesktopAdSdk::RewardStage;
  switch (sdk->Reward().stage) {
    case Stage::ConfirmClose: sdk->CancelRewardClose(); return true;
    case Stage::Playing:
    case Stage::Ended: sdk->TapRewardClose(); return true;
    case Stage::None: break;
  }
  // Reached only when no rewarded ad is up.
  if (sdk->Interstitial().kind == 0) return false;
  sdk->CloseInterstitial();
  return true;
}

}  // namespace

void AdPlayer::Install() {
  S().shownSeconds = -1;
  S().overlay.Hook(Refresh, TakeBack);
}

}  // namespace platform::ui
