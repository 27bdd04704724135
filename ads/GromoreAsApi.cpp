/*
 * Turns each ad request into one named call on the native Android layer and supplies the ids those
 * calls need. The ids are copied from the project record on first use and then served from a
 * cache, except that the rewarded id may come from the user's data instead. Requests go through a
 * helper that logs a failure and returns an empty value, so callers get no exception derived from
 * std::exception from a failed native call.
 */
#include "ads/GromoreAsApi.h"

#include <optional>

#include "account/NativeBridge.h"
#include "app/GameConfig.h"
#include "app/Global.h"
#include "net/UserData.h"
#include "platform/native/NativeLayer.h"
#include "support/Log.h"

using ZarnGame::Log;

namespace {

struct Ids {
  std::string appId, appName, interstitial, quanPing, reward;
  std::map<BannerHeightType, std::string> banners;
};

std::optional<Ids>& Cached() {
  static std::optional<Ids> ids;
  return ids;
}

// The cache is filled even when GetProjectID returns null: the ids then stay empty strings and are
// not looked up again until Reset. The returned reference, like those the GromoreID getters hand
// out, points into the cache and dies with that Reset.
const Ids& Read() {
  auto& ids = Cached();
  if (!ids) {
    ids.emplace();
    if (const auto* p = ZarnGame::ProjectIDUtil::GetProjectID()) {
      ids->appId = p->gromoreAPPID;
      ids->appName = p->gromoreAPPName;
      ids->interstitial = p->interstitialID;
      ids->quanPing = p->quanPingID;
      ids->reward = p->rewardID;
      ids->banners = p->GetbannerInfo();
    }
  }
  return *ids;
}

// A request to the SDK; one that fails is logged and the app goes on without that ad.
platform::NativeValue Ask(const platform::NativeRef& target, const std::string& method,
                          const platform::NativeArgs& args = {}) {
  try {
    return platform::NativeLayer::Inst().Call(target, method, args);
  } catch (const std::exception& e) {
    Log::E("ad SDK: " + method + " failed: " + e.what());
    // The empty value holds no bool, so AskBool turns a failed readiness query into "not ready".
    return std::monostate{};
  }
}

// Only a bool that is true counts as yes; a result of another type reads as false, because get_if
// then gives null.
bool AskBool(const std::string& method) {
  auto v = Ask(NativeBridge::CurrentActivity(), method);
  const bool* b = std::get_if<bool>(&v);
  return b && *b;
}

}  // namespace

const std::string& GromoreID::AppId() { return Read().appId; }
const std::string& GromoreID::AppName() { return Read().appName; }
const std::map<BannerHeightType, std::string>& GromoreID::bannerInfo() { return Read().banners; }
const std::string& GromoreID::IntIDTopOn() { return Read().interstitial; }
const std::string& GromoreID::QuanPingIDTopOn() { return Read().quanPing; }
void GromoreID::Reset() { Cached().reset(); }

std::string GromoreID::RewardIDGromore() {
  const auto& user = GlobalRecords::userData.sUserData;
  // All conditions must hold for the user's own placement; a null user or an empty PositionId
  // falls through to the project id. Nothing is cached here, so a PositionId that arrives later
  // counts from the next load.
  if (!Global::local_gameConfig.isUseLocalAD_ID &&
      Global::DevolopType == static_cast<int>(ZarnGame::DevelopType::Release) && user && !user->PositionId.empty())
    return user->PositionId;
  return Read().reward;
}

void GromoreAsApi::initSDK(const std::string& qd) {
  // The call targets the application object, while the activity travels as the first argument.
  Ask(NativeBridge::Application(), "InitGroMoreSdk",
      {NativeBridge::CurrentActivity(), qd, GromoreID::AppId(), GromoreID::AppName(), Log::IsLog()});
}

void GromoreAsApi::RewardAsApi::LoadAdReward() {
  Ask(NativeBridge::CurrentActivity(), "GoReward", {GromoreID::RewardIDGromore()});
}
void GromoreAsApi::RewardAsApi::ShowAdReward() { Ask(NativeBridge::CurrentActivity(), "showRewardAd"); }
bool GromoreAsApi::RewardAsApi::RewardADIsReady() { return AskBool("isRewardReady"); }

void GromoreAsApi::BannerAsApi::LoadBanner(const std::string& bannerID, int width, int height) {
  Ask(NativeBridge::CurrentActivity(), "GoBanner", {bannerID, int64_t{width}, int64_t{height}});
}
void GromoreAsApi::BannerAsApi::ShowTopBanner(int height) {
  // The first argument selects the edge: 1 is the top, 0 the bottom.
  Ask(NativeBridge::CurrentActivity(), "showBannerAd", {int64_t{1}, int64_t{height}});
}
void GromoreAsApi::BannerAsApi::ShowBottomBanner(int height) {
  Ask(NativeBridge::CurrentActivity(), "showBannerAd", {int64_t{0}, int64_t{height}});
}
void GromoreAsApi::BannerAsApi::CleanBanner() { Ask(NativeBridge::CurrentActivity(), "clearStatus"); }

void GromoreAsApi::InterstitialFullAsApi::LoadInterstitialFull() {
  Ask(NativeBridge::CurrentActivity(), "GoInterstitialFull", {GromoreID::IntIDTopOn()});
}
void GromoreAsApi::InterstitialFullAsApi::ShowInterstitialFull() { Ask(NativeBridge::CurrentActivity(), "showInterFullAd"); }
bool GromoreAsApi::InterstitialFullAsApi::InterstitialADIsReady() { return AskBool("isInterstitialReady"); }
// This second full-screen slot mirrors the interstitial one, but has its own id and native methods
// ending in 2, so loading, showing and asking for readiness must stay within the same slot.
void GromoreAsApi::InterstitialFullAsApi::LoadQuanPing() {
  Ask(NativeBridge::CurrentActivity(), "GoInterstitialFull2", {GromoreID::QuanPingIDTopOn()});
}
void GromoreAsApi::InterstitialFullAsApi::ShowQuanPing() { Ask(NativeBridge::CurrentActivity(), "showInterFullAd2"); }
bool GromoreAsApi::InterstitialFullAsApi::InterstitialADQuanPingIsReady() { return AskBool("isInterstitialReady2"); }
