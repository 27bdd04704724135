#pragma once
// The non-rewarded ad kinds: interstitial, full-screen and banner. Each shows nothing until
// a screen registers a custom play rule for it and the server's flags allow it; the ad
// manager adds the build switch in front (ADMgr).
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "ads/ADTypes.h"
#include "ads/GromoreAsApi.h"
#include "platform/ui/Node.h"

// A play rule of one of four shapes (no argument, or one to three), and a clear rule likewise.
using PlayRule = std::variant<std::function<bool()>, std::function<bool(std::any)>,
                              std::function<bool(std::any, std::any)>, std::function<bool(std::any, std::any, std::any)>>;
using ClearRule = std::variant<std::function<void()>, std::function<void(std::any)>,
                               std::function<void(std::any, std::any)>, std::function<void(std::any, std::any, std::any)>>;

class ICustomParamsCallBack {
 public:
  virtual ~ICustomParamsCallBack() = default;
  virtual void SetADPlayRuleListener(PlayRule customPlayRule, ClearRule customClearRule) = 0;
};

class ADBase : public ICustomParamsCallBack {
 public:
  std::function<bool()> m_CustomPlayRule;
  std::function<bool(std::any)> m_CustomPlayRuleT1;
  std::function<bool(std::any, std::any)> m_CustomPlayRuleT2;
  std::function<bool(std::any, std::any, std::any)> m_CustomPlayRuleT3;
  std::function<void()> m_CustomClearRule;
  std::function<void(std::any)> m_CustomClearRuleT1;
  std::function<void(std::any, std::any)> m_CustomClearRuleT2;
  std::function<void(std::any, std::any, std::any)> m_CustomClearRuleT3;
  CustomParamsType m_CustomPlayType = CustomParamsType::None;
  CustomParamsType m_CustomClearType = CustomParamsType::None;
  bool isInitListener = false;

  void SetADPlayRuleListener(PlayRule customPlayRule, ClearRule customClearRule) override;
  virtual void InitAD() {}

  // The server allows interstitial and full-screen ads.
  static bool Open();
  // The server allows banners and no server pop-up shows.
  static bool OpenBanner();
  // Kept by the pop-up layer: a server pop-up window is on screen.
  static inline bool PopUpShowing = false;

 protected:
  // The gates of a request: a rule registered (else an error is logged) and the play rule
  // answering true with as many objects as its shape takes.
  bool RulesAllow(const ADObjects& objs, const char* kind) const;
  void RunClearRule() const {
    if (m_CustomClearRule) m_CustomClearRule();
  }
};

class InterstitialAd : public ADBase {
 public:
  static inline bool isInterstitialAdShow = false;
  static inline bool thisADisClick = false;
  void InitAD() override;
  void loadInterstitialAd();
  void ShowIntersitial(const ADObjects& objs);
};

class QuanpinAD : public ADBase {
 public:
  void InitAD() override;
  void PlayQuanpinAD(const ADObjects& objs);
};

class BannerAd {
 public:
  static inline bool thisADisClick = false;
  static inline std::map<std::string, bool> isSuccessCallBackCompleted;
  // Screen width in pixels, as the banner loads use it.
  static inline int screenWidth = 1080;

  void Init();
  void loadBannerAd(BannerHeightType bannerHeight, const std::string& bannerID);
  static int CalBannerHeight(BannerHeightType bannerHeight);
  void HideBanner(BannerHeightType bannerHeight);
  void CleanBanner(BannerHeightType bannerHeight);
  static bool IsTopBanner(int index);
};

class BannerMgr : public ADBase {
 public:
  static inline bool BannerIsShow = false;
  bool isLongBanner = true;
  BannerAd m_BannerAd;
  BannerHeightType hideCurrent = BannerHeightType::Mid;
  platform::ui::Vec2 localPos{0, 0};

  BannerMgr();
  ~BannerMgr() { ++*moveRun_; }  // a waiting move routine ends with its manager
  // Out values 0 when no banner was requested.
  void ShowBanner(BannerType bannerType, int& height, BannerPos& bannerPos, bool moveUI, const platform::ui::Node& bg,
                  float SourcePosY, const ADObjects& objs);
  void HideBanner(BannerHeightType bannerHeightType, bool isClean);
  void HideBanner(bool isClean) { HideBanner(hideCurrent, isClean); }
  // Moves bg out of the banner's way once a banner really shows.
  void MoveUI(const platform::ui::Node& bg, float y, float offset, BannerPos bannerPos);
  // Draws 1..10 for the top-or-bottom choice; tests replace it.
  static inline std::function<int()> drawTenth;

 private:
  std::shared_ptr<int> moveRun_ = std::make_shared<int>(0);
};
