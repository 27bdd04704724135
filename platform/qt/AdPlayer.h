#pragma once
// Draws the desktop ad SDK stand-in (platform/native/DesktopAdSdk) over the app window: the
// template "UI/Native/AdScreens.qml" under the window's root as "Native", above every
// canvas, refreshed every frame while an ad is up. The rewarded player shows a muted looping
// animation, the "广告" label and the count-down (Native/RewardVideo/CountDown, which asks
// to close early when tapped); the close button (Native/RewardVideo/CloseBtn) appears when
// the count-down ends; closing early asks first (Native/RewardVideo/ConfirmCloseBtn,
// …/CancelCloseBtn). Banners (Native/Banner) and the interstitial (Native/Interstitial,
// its Native/Interstitial/CloseBtn) likewise.
namespace platform::ui {

class AdPlayer {
 public:
  // Once the engine exists; again is harmless. Draws nothing until the window exists.
  static void Install();
};

}  // namespace platform::ui
