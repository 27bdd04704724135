/*
 * Decides whether a non-rewarded ad may show, then shows a ready one or loads one for a later
 * request. A request passes the server flag first and the screen's play rule second; the clear
 * rule runs only once both agree. Banners add a choice of height and edge, and a routine that
 * moves the page content after the SDK has reported the banner as shown.
 */
#include "ads/ADBase.h"

#include <random>

#include "net/ServerSheets.h"
#include "net/UserData.h"
#include "platform/core/Engine.h"
#include "support/Log.h"

using ZarnGame::Log;

void ADBase::SetADPlayRuleListener(PlayRule customPlayRule, ClearRule customClearRule) {
  // The variant index is the number of arguments the rule takes, and RulesAllow uses it as the
  // number of objects needed. The order of alternatives in PlayRule must therefore match
  // CustomParamsType: a rule with two arguments has index 2 and needs two objects.
  m_CustomPlayType = static_cast<CustomParamsType>(customPlayRule.index());
  m_CustomClearType = static_cast<CustomParamsType>(customClearRule.index());
  std::visit(
      [this](auto&& rule) {
        using R = std::decay_t<decltype(rule)>;
        if constexpr (std::is_same_v<R, std::function<bool()>>) m_CustomPlayRule = rule;
        else if constexpr (std::is_same_v<R, std::function<bool(std::any)>>) m_CustomPlayRuleT1 = rule;
        else if constexpr (std::is_same_v<R, std::function<bool(std::any, std::any)>>) m_CustomPlayRuleT2 = rule;
        else m_CustomPlayRuleT3 = rule;
      },
      customPlayRule);
  std::visit(
      [this](auto&& rule) {
        using R = std::decay_t<decltype(rule)>;
        if constexpr (std::is_same_v<R, std::function<void()>>) m_CustomClearRule = rule;
        else if constexpr (std::is_same_v<R, std::function<void(std::any)>>) m_CustomClearRuleT1 = rule;
        else if constexpr (std::is_same_v<R, std::function<void(std::any, std::any)>>) m_CustomClearRuleT2 = rule;
        else m_CustomClearRuleT3 = rule;
      },
      customClearRule);
  // Registering again only replaces the rules; the first ad load happens once per object.
  if (isInitListener) return;
  isInitListener = true;
  InitAD();
}

bool ADBase::Open() {
  const auto& user = GlobalRecords::userData.sUserData;
  // Before the user record has arrived the pointer is empty and the answer is no.
  return user && user->InterStatus == 1;
}

bool ADBase::OpenBanner() {
  const auto& user = GlobalRecords::userData.sUserData;
  return user && !PopUpShowing && user->BannerStatus == 1;
}

bool ADBase::RulesAllow(const ADObjects& objs, const char* kind) const {
  if (!isInitListener) {
    Log::E(std::string("ads: no play rule registered for the ") + kind);
    return false;
  }
  const size_t need = static_cast<size_t>(m_CustomPlayType);
  // Surplus objects are ignored: a rule with one argument and three objects gets objs[0]. Too few
  // would index past the end below.
  if (objs.size() < need) {
    Log::E(std::string("ads: the ") + kind + " request carries " + std::to_string(objs.size()) +
           " objects; its play rule takes " + std::to_string(need));
    return false;
  }
  switch (m_CustomPlayType) {
    // Testing the function first turns an empty rule into a refusal; calling an empty
    // std::function would throw.
    case CustomParamsType::None: return m_CustomPlayRule && m_CustomPlayRule();
    case CustomParamsType::T1: return m_CustomPlayRuleT1 && m_CustomPlayRuleT1(objs[0]);
    case CustomParamsType::T2: return m_CustomPlayRuleT2 && m_CustomPlayRuleT2(objs[0], objs[1]);
    case CustomParamsType::T3: return m_CustomPlayRuleT3 && m_CustomPlayRuleT3(objs[0], objs[1], objs[2]);
  }
  return false;
}

// ---- interstitial and full-screen

void InterstitialAd::InitAD() {
  // If the flag is still off at registration nothing is loaded here; the first allowed request
  // then finds no ad and loads one.
  if (Open()) loadInterstitialAd();
}

void InterstitialAd::loadInterstitialAd() { GromoreAsApi::InterstitialFullAsApi::LoadInterstitialFull(); }

void InterstitialAd::ShowIntersitial(const ADObjects& objs) {
  if (!Open() || !RulesAllow(objs, "interstitial")) return;
  // Without a ready ad the request shows nothing and leaves the clear rule alone, so the screen's
  // state is kept for the next try.
  if (GromoreAsApi::InterstitialFullAsApi::InterstitialADIsReady()) {
    RunClearRule();
    GromoreAsApi::InterstitialFullAsApi::ShowInterstitialFull();
  } else {
    loadInterstitialAd();
  }
}

void QuanpinAD::InitAD() {
  if (Open()) GromoreAsApi::InterstitialFullAsApi::LoadQuanPing();
}

void QuanpinAD::PlayQuanpinAD(const ADObjects& objs) {
  if (!Open() || !RulesAllow(objs, "full-screen ad")) return;
  if (GromoreAsApi::InterstitialFullAsApi::InterstitialADQuanPingIsReady()) {
    RunClearRule();
    GromoreAsApi::InterstitialFullAsApi::ShowQuanPing();
  } else {
    GromoreAsApi::InterstitialFullAsApi::LoadQuanPing();
  }
}

// ---- banners

void BannerAd::Init() {
  for (const auto& [height, id] : GromoreID::bannerInfo()) {
    isSuccessCallBackCompleted[id] = true;
    loadBannerAd(height, id);
  }
}

void BannerAd::loadBannerAd(BannerHeightType bannerHeight, const std::string& bannerID) {
  GromoreAsApi::BannerAsApi::LoadBanner(bannerID, screenWidth, CalBannerHeight(bannerHeight));
}

int BannerAd::CalBannerHeight(BannerHeightType bannerHeight) {
  switch (bannerHeight) {
    // With the width of 1080 a long banner is 720 high and a middle one 540; other types get a
    // fixed 300.
    case BannerHeightType::Long: return static_cast<int>(screenWidth / 1.5);
    case BannerHeightType::Mid: return screenWidth / 2;
    default: return 300;
  }
}

void BannerAd::HideBanner(BannerHeightType bannerHeight) { CleanBanner(bannerHeight); }

void BannerAd::CleanBanner(BannerHeightType bannerHeight) {
  GromoreAsApi::BannerAsApi::CleanBanner();
  // The replacement is loaded only while banners are allowed, but the old banner is removed in
  // either case.
  if (!ADBase::OpenBanner()) return;
  auto it = GromoreID::bannerInfo().find(bannerHeight);
  if (it != GromoreID::bannerInfo().end()) loadBannerAd(bannerHeight, it->second);
}

bool BannerAd::IsTopBanner(int index) { return index == 1; }

BannerMgr::BannerMgr() { m_BannerAd.Init(); }

namespace {
int DrawTenth() {
  // The replacement function goes first; otherwise one generator, seeded once, serves all draws.
  if (BannerMgr::drawTenth) return BannerMgr::drawTenth();
  static std::mt19937 random{std::random_device{}()};
  return std::uniform_int_distribution<int>(1, 10)(random);
}
}  // namespace

void BannerMgr::ShowBanner(BannerType bannerType, int& height, BannerPos& bannerPos, bool moveUI,
                           const platform::ui::Node& bg, float SourcePosY, const ADObjects& objs) {
  height = 0;
  bannerPos = BannerPos::None;
  if (!OpenBanner()) return;
  // Cleared for the new request; the MyBannerInterface listener sets it again when the SDK reports
  // the show, and MoveWhenShown waits for that.
  BannerIsShow = false;
  if (!RulesAllow(objs, "banner")) return;
  RunClearRule();
  BannerHeightType chosen;
  switch (bannerType) {
    case BannerType::Long: chosen = BannerHeightType::Long; break;
    case BannerType::Mid: chosen = BannerHeightType::Mid; break;
    case BannerType::LongOrMid:
      // Starts with the long height and switches on each such request, even if the banner is only
      // loaded.
      chosen = isLongBanner ? BannerHeightType::Long : BannerHeightType::Mid;
      isLongBanner = !isLongBanner;
      break;
    default: return;
  }
  height = BannerAd::CalBannerHeight(chosen);
  // The rate counts tenths: 3 wins on draws 1 to 3, so 30% go to the top; 0 never does and 10
  // always does.
  const bool top = GlobalRecords::gameConfig.cTopBannerRate >= DrawTenth();
  if (GromoreAsApi::BannerAsApi::isBannerReady) {
    if (top)
      GromoreAsApi::BannerAsApi::ShowTopBanner(height);
    else
      GromoreAsApi::BannerAsApi::ShowBottomBanner(height);
  } else {
    auto it = GromoreID::bannerInfo().find(chosen);
    if (it != GromoreID::bannerInfo().end()) m_BannerAd.loadBannerAd(chosen, it->second);
  }
  hideCurrent = chosen;
  // Height and position are reported even when the banner was only loaded, so callers can lay out
  // the page early.
  bannerPos = top ? BannerPos::Top : BannerPos::Bottom;
  if (moveUI && bg.Valid()) MoveUI(bg, SourcePosY, 0, bannerPos);
}

void BannerMgr::HideBanner(BannerHeightType bannerHeightType, bool isClean) {
  BannerIsShow = false;
  m_BannerAd.CleanBanner(bannerHeightType);
}

namespace {
platform::Task<> MoveWhenShown(int run, std::shared_ptr<int> current, platform::ui::Node bg, float y, BannerPos pos,
                               platform::ui::Vec2* localPos) {
  // The wait ends when the banner shows or when a newer request, or the manager's destructor, has
  // raised the counter. The shared pointer keeps the counter alive after the manager is gone.
  co_await platform::WaitUntil([run, current] { return run != *current || BannerMgr::BannerIsShow; });
  // This check must come before localPos is written: that pointer belongs to the manager, which
  // may no longer exist. The node may have gone during the wait too.
  if (run != *current || !bg.Valid()) co_return;
  const float x = bg.AnchoredPosition().x;
  if (pos == BannerPos::Top) {
    // The two cases mirror each other: with y = 200 a top banner gives anchor 0 and position 200,
    // a bottom one anchor 1 and position -200.
    bg.SetAnchors({0.5f, 0}, {0.5f, 0});
    bg.SetPivot({0.5f, 0.5f});
    bg.SetAnchoredPosition({x, y});
  } else if (pos == BannerPos::Bottom) {
    bg.SetAnchors({0.5f, 1}, {0.5f, 1});
    bg.SetPivot({0.5f, 0.5f});
    bg.SetAnchoredPosition({x, -y});
  } else {
    bg.SetAnchoredPosition({x, y});
  }
  *localPos = bg.AnchoredPosition();
}
}  // namespace

void BannerMgr::MoveUI(const platform::ui::Node& bg, float y, float offset, BannerPos bannerPos) {
  // A newer request stops the routine still waiting for an earlier banner.
  const int run = ++*moveRun_;
  // Without a running engine there is nothing to run the routine, so only the counter moves.
  if (platform::Engine::Current()) platform::Spawn(MoveWhenShown(run, moveRun_, bg, y + offset, bannerPos, &localPos));
}
