/*
 * Drives the settings screen: a main page, sub-pages shown and hidden inside the same view, and
 * buttons that open other views or announce requests. InitChild finds the nodes and wires the
 * callbacks; Show closes the sub-pages and refreshes the card from the global records.
 * Global::firstendAction holds what the back key runs, so a sub-page that takes it over has to
 * hand it back when it closes. Callbacks that use the view after a delay reach it through a handle
 * and test it first.
 */
#include "popups/SettingView.h"

#include "account/ClientStoredServerData.h"
#include "account/WXLoginInfoBD.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "chat/SpriteWWWUtil.h"
#include "platform/core/Task.h"
#include "support/LoadManager.h"
#include "net/RequestWeb.h"
#include "net/UserData.h"
#include "popups/DisplaySettings.h"
#include "popups/WebViewHost.h"
#include "support/AudioManager.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

using ZarnGame::HttpCallBackArgs;
using ZarnGame::HttpFailureType;

void SettingView::InitChild() {
  auto text = [this](const char* path) { return platform::ui::TextElement::Of(Util()->NodeAt(path)); };
  m_UserInfoPage = Util()->NodeAt("bg/UserInfo");
  m_AboutPage = Util()->NodeAt("bg/AboutUS");
  m_DelUserPage = Util()->NodeAt("bg/DelUser");
  m_wxBindBtn = Util()->ButtonAt("bg/UserInfo/Mid/WXInfo/wxBindBtn");
  m_wxDes = text("bg/UserInfo/Mid/WXInfo/wxBindBtn/wxDes");
  m_infoId = text("bg/UserInfo/Mid/userID/IdTex");
  m_infoName = text("bg/UserInfo/Mid/userName/nameTex");
  m_cardId = text("bg/Mid/UserInfo/userID");
  m_cardName = text("bg/Mid/UserInfo/userName");
  m_cardSubs = text("bg/Mid/UserInfo/subsTimeTex");
  m_cardSuanli = text("bg/Mid/UserInfo/suanli");
  m_card = platform::ui::ImageElement::Of(Util()->NodeAt("bg/Mid/UserInfo"));
  m_cardFrame = platform::ui::ImageElement::Of(Util()->NodeAt("bg/Mid/UserInfo/iconImgBg"));
  m_cardHead = platform::ui::ImageElement::Of(Util()->NodeAt("bg/Mid/UserInfo/Iconbg/wxheadIcon"));
  m_delContinueBtn = Util()->ButtonAt("bg/DelUser/bg/continue_DelUserBtn");
  m_delBackBtn = Util()->ButtonAt("bg/DelUser/bg/back_DelUserBtn");
  m_musicToggle = platform::ui::Toggle::Of(Util()->NodeAt("bg/Mid/MusicToggle"));
  m_soundToggle = platform::ui::Toggle::Of(Util()->NodeAt("bg/Mid/SoundToggle"));
  if (m_musicToggle) {
    // The toggle says "on" where the audio manager says "muted", hence the negation;
    // Global::musicOn keeps the toggle's sense. The sound toggle below works the same way.
    m_musicToggle.AddValueChanged([](bool on) {
      AudioManager::Inst()->SetMusicMute(!on);
      Global::musicOn = on;
    });
  }
  if (m_soundToggle) {
    m_soundToggle.AddValueChanged([](bool on) {
      AudioManager::Inst()->SetSoundMute(!on);
      Global::soundOn = on;
    });
  }
  m_delError = text("bg/DelUser/bg/errorTex");
  m_DisplayPage = Util()->NodeAt("bg/Display");
  m_systemNote = text("bg/Display/Mid/systemNote");
  // The order here and in themePaths must match the values of TextSize and ThemeChoice: the index
  // is cast to the enum when a choice is tapped and compared with the enum's value in
  // RefreshDisplay. Index 1, for example, is the standard font and the dark theme.
  const char* fontPaths[] = {"bg/Display/Mid/FontSmall", "bg/Display/Mid/FontStandard", "bg/Display/Mid/FontLarge"};
  const char* themePaths[] = {"bg/Display/Mid/ThemeLight", "bg/Display/Mid/ThemeDark", "bg/Display/Mid/ThemeSystem"};
  for (int i = 0; i < 3; ++i) {
    m_fontChoices[i] = platform::ui::Toggle::Of(Util()->NodeAt(fontPaths[i]));
    m_themeChoices[i] = platform::ui::Toggle::Of(Util()->NodeAt(themePaths[i]));
  }
  auto display = SelfHandle<SettingView>();
  // A tap on the choice already on leaves it on; any other is applied and stored.
  auto choose = [display](auto choice) {
    return [display, choice](bool on) {
      SettingView* v = display.Get();
      if (!v) return;
      if (on) DisplaySettings::Choose(choice);
      // Runs for off as well as on. Tapping the lit choice switches its toggle off, and this sets
      // it on again from the stored appearance; after a new choice it switches the other two off.
      v->RefreshDisplay();
    };
  };
  for (int i = 0; i < 3; ++i) {
    if (m_fontChoices[i]) m_fontChoices[i].AddValueChanged(choose(static_cast<platform::ui::TextSize>(i)));
    if (m_themeChoices[i]) m_themeChoices[i].AddValueChanged(choose(static_cast<platform::ui::ThemeChoice>(i)));
  }
  platform::ui::Appearance::OnSystemChanged([display] {
    if (SettingView* v = display.Get()) v->RefreshDisplay();
  });

  auto self = SelfHandle<SettingView>();
  // Wraps a method for a button: the press looks the view up and does nothing when it is gone. The
  // handle and the method pointer are captured by value because the press comes long after
  // InitChild has returned.
  auto bind = [this, self](const char* path, void (SettingView::*fn)(), bool scale = true) {
    ExtendUtil::ButtonAction(
        Util()->ButtonAt(path),
        [self, fn] {
          if (SettingView* v = self.Get()) (v->*fn)();
        },
        true, scale);
  };
  bind("bg/Top/titleBg/backBtn", &SettingView::OnBack);
  bind("bg/Mid/UserInfoBtn", &SettingView::OnUserInfo);
  bind("bg/Mid/UserAgreementBtn", &SettingView::OnUserAgreement);
  bind("bg/Mid/PrivacyPolicyBtn", &SettingView::OnPrivacyPolicy);
  bind("bg/Mid/AboutUSBtn", &SettingView::OnAboutUs);
  bind("bg/Mid/DelUserBtn", &SettingView::OnDelUser);
  bind("bg/Mid/OnLineServiceBtn", &SettingView::OnLineServer);
  bind("bg/Mid/UserSubsBtn", &SettingView::OnUserSubs);
  bind("bg/Mid/ServerModelBtn", &SettingView::OnServerModel);
  bind("bg/UserInfo/Top/userinfobackBtn", &SettingView::OnUserInfoBack);
  bind("bg/UserInfo/Mid/WXInfo/wxBindBtn", &SettingView::BindWXFun, false);
  bind("bg/AboutUS/Top/titleBg/aboutUsBackBtn", &SettingView::OnAboutUsBack);
  bind("bg/DelUser/bg/back_DelUserBtn", &SettingView::OnBackDelUser);
  bind("bg/DelUser/bg/continue_DelUserBtn", &SettingView::OnContinueDelUser);
  bind("bg/Mid/DisplayBtn", &SettingView::OnDisplay);
  bind("bg/Display/Top/displayBackBtn", &SettingView::OnDisplayBack);

  if (auto name = platform::ui::TextElement::Of(Util()->NodeAt("bg/AboutUS/Mid/WXInfo/appName"))) name.SetText(kAppName);
  if (auto version = platform::ui::TextElement::Of(Util()->NodeAt("bg/AboutUS/Mid/WXInfo/versionTex")))
    version.SetText("当前版本:" + Global::version_Game);
  // The About page's texts are filled here and not on each Show. The address line stays empty
  // unless contact_us_open is 1.
  const GameConfigSheet& config = GlobalRecords::gameConfig;
  if (auto email = platform::ui::TextElement::Of(Util()->NodeAt("bg/AboutUS/Mid/WXInfo/email")))
    email.SetText(config.contact_us_open == 1 ? "客服邮箱：" + config.contact_us_email : std::string());

  // Without this the card would keep the membership state that Show found, even after the status
  // changed.
  RequestWeb::AddSubsStatusCallBack([self] {
    if (SettingView* v = self.Get()) v->RefreshInfo();
  });
}

void SettingView::Show(const std::any& /*data*/) {
  RefreshInfo();
  AudioManager* audio = AudioManager::Inst();
  // The toggles follow the audio manager's own mute state, so they agree with what is heard and
  // not with the copies in Global.
  if (m_musicToggle) m_musicToggle.SetIsOn(!audio->IsMusicMute(), false);
  if (m_soundToggle) m_soundToggle.SetIsOn(!audio->IsSoundMute(), false);
  // OnBack hides the view without closing its sub-pages, so one left open would otherwise still be
  // there at the next showing.
  m_UserInfoPage.SetActive(false);
  m_AboutPage.SetActive(false);
  m_DelUserPage.SetActive(false);
  m_DisplayPage.SetActive(false);
  auto self = SelfHandle<SettingView>();
  Global::firstendAction = [self] {
    if (SettingView* v = self.Get()) v->OnBack();
  };
}

void SettingView::RefreshInfo() {
  // The copied pointer keeps the sheet alive while u refers to it, even if the global record is
  // replaced. Without a user, u is the empty sheet, so the name falls back to the guest's and the
  // ID is blank.
  const std::shared_ptr<UserInfoSheet> user = GlobalRecords::userData.sUserData;
  const UserInfoSheet empty;
  const UserInfoSheet& u = user ? *user : empty;
  // Any nonzero value counts as bound for the button and its label, while the head image below
  // needs exactly 1 and a nonempty address.
  const bool bound = u.bind_weixin != 0;
  // The WeChat head image once bound; a user without one keeps the guest head.
  const std::string headUrl = WXLoginInfoBD::WxHeadImgurl();
  if (u.bind_weixin == 1 && !headUrl.empty() && m_cardHead) {
    // The callback holds the image element itself and does not need the view. An empty sprite
    // leaves the picture as it was.
    platform::Spawn(SpriteWWWUtil::GetWWWSprite(
        kHeadCacheName,
        [head = m_cardHead](const platform::ui::Sprite& sprite) mutable {
          if (head && sprite) head.SetSprite(sprite);
        },
        headUrl));
  } else {
    SetSpriteOf(m_cardHead, std::string(kSpriteFolder) + "HeadDefault");
  }
  if (m_wxBindBtn) m_wxBindBtn.SetInteractable(!bound);
  if (m_wxDes) m_wxDes.SetText(bound ? kBound : kBind);
  if (m_infoId) m_infoId.SetText(u.userid);
  // A user without WeChat has no nickname: the card names a guest, as the membership screen does.
  const std::string name = u.nickname.empty() ? std::string("游客") : u.nickname;
  if (m_infoName) m_infoName.SetText(name);
  if (m_cardId) m_cardId.SetText("ID:" + u.userid);
  if (m_cardName) m_cardName.SetText(name);
  // This one flag picks the text, the card and the frame together, so they cannot disagree: type 0
  // gives the non-member text with WX_PT and BK_PT, any other type the end day with WX_VIP and
  // BK_VIP.
  const bool member = CheckChatMgr::user_type != 0;
  if (m_cardSubs) m_cardSubs.SetText(member ? "会员时间:" + u.subscribe_end_day : std::string(kNotMember));
  SetSpriteOf(m_card, std::string(kSpriteFolder) + (member ? "WX_VIP" : "WX_PT"));
  SetSpriteOf(m_cardFrame, std::string(kSpriteFolder) + (member ? "BK_VIP" : "BK_PT"));
  if (m_cardSuanli) m_cardSuanli.SetText(CheckChatMgr::ComputeValueText());
}

void SettingView::OnBack() {
  UIManager::Inst()->HideView(SettingViewExtend::PATH);
  // Cleared, not restored: Show overwrites the action it finds without keeping it, so there is
  // nothing to give back.
  Global::firstendAction = nullptr;
}

void SettingView::OnUserInfo() { m_UserInfoPage.SetActive(true); }
void SettingView::OnUserInfoBack() { m_UserInfoPage.SetActive(false); }

// Puts one of this view's methods on the back key. The About and display pages set their own
// closing method when they open and OnBack when they close, so each press goes up one level: from
// About to the main page, then out of settings.
void SettingView::BackKeyRuns(void (SettingView::*fn)()) {
  auto self = SelfHandle<SettingView>();
  Global::firstendAction = [self, fn] {
    if (SettingView* v = self.Get()) (v->*fn)();
  };
}

void SettingView::OnAboutUs() {
  BackKeyRuns(&SettingView::OnAboutUsBack);
  m_AboutPage.SetActive(true);
}

void SettingView::OnAboutUsBack() {
  BackKeyRuns(&SettingView::OnBack);
  m_AboutPage.SetActive(false);
}

void SettingView::OnDisplay() {
  BackKeyRuns(&SettingView::OnDisplayBack);
  // Show does not set these toggles, so they are brought up to date before the page appears.
  RefreshDisplay();
  m_DisplayPage.SetActive(true);
}

void SettingView::OnDisplayBack() {
  BackKeyRuns(&SettingView::OnBack);
  m_DisplayPage.SetActive(false);
}

void SettingView::RefreshDisplay() {
  const int size = static_cast<int>(platform::ui::Appearance::Size());
  const int theme = static_cast<int>(platform::ui::Appearance::Theme());
  for (int i = 0; i < 3; ++i) {
    // Setting all three from one comparison leaves at most one on: size 2 gives off, off, on.
    if (m_fontChoices[i]) m_fontChoices[i].SetIsOn(i == size, false);
    if (m_themeChoices[i]) m_themeChoices[i].SetIsOn(i == theme, false);
  }
  if (m_systemNote) m_systemNote.SetText(DisplaySettings::SystemNote());
}

// A path that resolves to no file gives an empty sprite. An empty sprite is logged and the image
// keeps the picture it had.
void SettingView::SetSpriteOf(platform::ui::ImageElement image, const std::string& path) {
  if (!image) return;
  auto file = LoadManager::Inst()->ResolveSprite(path);
  auto picture = file ? platform::ui::Sprite::FromFile(*file) : platform::ui::Sprite{};
  if (picture)
    image.SetSprite(picture);
  else
    Log::E("settings: the image {0} is missing", path);
}

void SettingView::OnDelUser() {
  // Reopening the page drops the error of an earlier attempt, but leaves the text alone while a
  // deletion is running.
  if (m_delError && !m_deleting) m_delError.SetText("");
  m_DelUserPage.SetActive(true);
}
void SettingView::OnBackDelUser() {
  if (m_deleting) return;
  m_DelUserPage.SetActive(false);
}

// Chooses the text by the kind of failure. A server error with a message quotes it and adds that
// the account was not deleted; a server error without one, and any kind not listed, gets the
// general server text.
std::string SettingView::DeleteFailureText(const HttpCallBackArgs& args) {
  switch (args.Failure) {
    case HttpFailureType::Transport:
      return kDeleteNetworkFail;
    case HttpFailureType::ServerError:
      if (!args.DataMsg.empty()) return kDeleteRefused + args.DataMsg + "。账号未注销。";
      return kDeleteServerFail;
    default:
      return kDeleteServerFail;
  }
}

void SettingView::OnContinueDelUser() {
  if (m_deleting) return;
  // Leaves before the lock is set, so the page stays usable and the user can try again or go back.
  if (!Global::RequestWeb) {
    if (m_delError) m_delError.SetText(kDeleteNoNet);
    return;
  }
  // While the request runs the page is locked: the server deletes the account whatever the
  // user taps meanwhile, so "再想想" cannot promise to keep it.
  m_deleting = true;
  if (m_delError) m_delError.SetText("");
  if (m_delContinueBtn) m_delContinueBtn.SetInteractable(false);
  if (m_delBackBtn) m_delBackBtn.SetInteractable(false);
  auto self = SelfHandle<SettingView>();
  // The lock is already on when the request goes out, and both callbacks take it off: the first
  // runs on success, the second on failure. Any new way out of the request has to release it too,
  // or the view would refuse both buttons from then on.
  RequestWeb::RequestUserDel(
      [self](HttpCallBackArgs*) {
        Log::I("settings: the server deleted the account; starting afresh");
        // The view may be gone (the app going down); the device forgets the account anyway.
        Data::ClientStoredServerData::ForgetAccount();
        // An empty sheet takes the old user's place. These records are wiped before AccountDeleted
        // is announced, so whatever starts afresh on it does not find the deleted user's data.
        GlobalRecords::userData.sUserData = std::make_shared<UserInfoSheet>();
        CheckChatMgr::Reset();
        SpriteWWWUtil::chip_SP.erase(kHeadCacheName);  // the deleted user's WeChat head
        Global::rewardRedCount = 0;
        // Only the unlocking and closing need the view. OnBack also takes this view off the back
        // key before the announcement below.
        if (SettingView* v = self.Get()) {
          v->m_deleting = false;
          if (v->m_delContinueBtn) v->m_delContinueBtn.SetInteractable(true);
          if (v->m_delBackBtn) v->m_delBackBtn.SetInteractable(true);
          v->m_DelUserPage.SetActive(false);
          v->OnBack();
        }
        Notices::ShowTip(kDeleted, 2.5f);
        Notices::Announce(AccountDeleted{}, "a fresh start after the account deletion");
      },
      [self](HttpCallBackArgs* args) {
        SettingView* v = self.Get();
        if (!v) return;
        v->m_deleting = false;
        if (v->m_delContinueBtn) v->m_delContinueBtn.SetInteractable(true);
        if (v->m_delBackBtn) v->m_delBackBtn.SetInteractable(true);
        // A failure without arguments gets the general server text.
        const std::string why = args ? DeleteFailureText(*args) : std::string(kDeleteServerFail);
        Log::W("settings: the account deletion failed; the account is kept");
        if (v->m_delError) v->m_delError.SetText(why);
      });
}

void SettingView::OnPrivacyPolicy() {
  auto self = SelfHandle<SettingView>();
  // The page gets this view's OnBack as its action, where the first-run prompt passes an empty
  // one.
  WebViewHost::Inst()->ShowPanel(std::function<void()>([self] {
    if (SettingView* v = self.Get()) v->OnBack();
  }));
}

void SettingView::OnUserAgreement() {
  auto self = SelfHandle<SettingView>();
  WebViewHost::Inst()->ShowYHXY([self] {
    if (SettingView* v = self.Get()) v->OnBack();
  });
}

void SettingView::OnUserSubs() {
  // Back from the membership screen lands in settings, whose back key closes them again.
  auto self = SelfHandle<SettingView>();
  Notices::Announce(MembershipScreenRequested{[self] {
                      if (SettingView* v = self.Get()) v->OnBack();
                    }},
                    "membership screen from settings");
}

void SettingView::OnServerModel() { UIManager::Inst()->ShowView(ServerModelViewExtend::PATH); }

void SettingView::BindWXFun() { Notices::Announce(WeChatBindRequested{}, "WeChat binding from settings"); }

// Sets by hand the state that RefreshInfo gives a bound user, so the button and label change at
// once without waiting for a refresh, then closes the WeChat login view.
void SettingView::BindSuccessFun() {
  if (m_wxBindBtn) m_wxBindBtn.SetInteractable(false);
  if (m_wxDes) m_wxDes.SetText(kBound);
  UIManager::Inst()->HideView(WXLoginViewExtend::PATH);
}

void SettingView::OnLineServer() {
  const GameConfigSheet& config = GlobalRecords::gameConfig;
  // The settings are read at each press. Both conditions are needed: a switch at 1 with an empty
  // address still gives the tip that the service is not open.
  if (config.contact_us_open == 1 && !config.contact_us_email.empty())
    Notices::ShowTip("请发送邮件至 " + config.contact_us_email + " 联系客服", 2.5f);
  else
    Notices::ShowTip("在线客服暂未开放", 2.5f);
}

}  // namespace ZarnGame::UI
