#pragma once
// The ad SDK bridge: the placement ids and one native call per SDK request. It decides
// nothing; the play rules are in ADMgr, the rewarded bookkeeping in RewardAd/RewardUtil,
// banners and interstitials in ADBase.h.
#include <map>
#include <string>

#include "net/ProjectID.h"

using ZarnGame::BannerHeightType;

class GromoreID {
 public:
  static const std::string& AppId();
  static const std::string& AppName();
  static const std::map<BannerHeightType, std::string>& bannerInfo();
  static const std::string& IntIDTopOn();
  static const std::string& QuanPingIDTopOn();
  // Computed on every read: the user's server-assigned placement in a release build that
  // does not force the local ids, else the project's rewardID.
  static std::string RewardIDGromore();
  static void Reset();  // tests: read the project identifiers again
};

class GromoreAsApi {
 public:
  static void initSDK(const std::string& qd);

  struct RewardAsApi {
    static void LoadAdReward();
    static void ShowAdReward();
    static bool RewardADIsReady();
  };
  struct BannerAsApi {
    static inline bool isBannerReady = false;  // set and cleared by the banner listeners
    static void LoadBanner(const std::string& bannerID, int width, int height);
    static void ShowTopBanner(int height);
    static void ShowBottomBanner(int height);
    static void CleanBanner();
  };
  struct InterstitialFullAsApi {
    static void LoadInterstitialFull();
    static void ShowInterstitialFull();
    static bool InterstitialADIsReady();
    static void LoadQuanPing();
    static void ShowQuanPing();
    static bool InterstitialADQuanPingIsReady();
  };
};

class GromoreInit {
 public:
  void Init(const std::string& qd) { GromoreAsApi::initSDK(qd); }
};
