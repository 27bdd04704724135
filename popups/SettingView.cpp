#include "popups/SettingView.h"

#include "app/Global.h"
#include "app/MessageManager.h"
#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "net/RequestWeb.h"
#include "net/UserData.h"
#include "popups/WebViewHost.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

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

  auto self = SelfHandle<SettingView>();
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
  bind("bg/UserInfo/Top/userinfobackBtn", &SettingView::OnUserInfoBack);
  bind("bg/UserInfo/Mid/WXInfo/wxBindBtn", &SettingView::BindWXFun, false);
  bind("bg/AboutUS/Top/titleBg/aboutUsBackBtn", &SettingView::OnAboutUsBack);
  bind("bg/DelUser/bg/back_DelUserBtn", &SettingView::OnBackDelUser);

  if (auto name = platform::ui::TextElement::Of(Util()->NodeAt("bg/AboutUS/Mid/WXInfo/appName"))) name.SetText(kAppName);
  if (auto version = platform::ui::TextElement::Of(Util()->NodeAt("bg/AboutUS/Mid/WXInfo/versionTex")))
    version.SetText("当前版本:" + Global::version_Game);
  const GameConfigSheet& config = GlobalRecords::gameConfig;
  if (auto email = platform::ui::TextElement::Of(Util()->NodeAt("bg/AboutUS/Mid/WXInfo/email")))
    email.SetText(config.contact_us_open == 1 ? "客服邮箱：" + config.contact_us_email : std::string());

  RequestWeb::AddSubsStatusCallBack([self] {
    if (SettingView* v = self.Get()) v->RefreshInfo();
  });
}

void SettingView::Show(const std::any& /*data*/) {
  RefreshInfo();
  m_UserInfoPage.SetActive(false);
  m_AboutPage.SetActive(false);
  m_DelUserPage.SetActive(false);
  auto self = SelfHandle<SettingView>();
  Global::firstendAction = [self] {
    if (SettingView* v = self.Get()) v->OnBack();
  };
}

void SettingView::RefreshInfo() {
  const std::shared_ptr<UserInfoSheet> user = GlobalRecords::userData.sUserData;
  const UserInfoSheet empty;
  const UserInfoSheet& u = user ? *user : empty;
  const bool bound = u.bind_weixin != 0;
  if (m_wxBindBtn) m_wxBindBtn.SetInteractable(!bound);
  if (m_wxDes) m_wxDes.SetText(bound ? kBound : kBind);
  if (m_infoId) m_infoId.SetText(u.userid);
  // A user without WeChat has no nickname: the card names a guest, as the membership screen does.
  const std::string name = u.nickname.empty() ? std::string("游客") : u.nickname;
  if (m_infoName) m_infoName.SetText(name);
  if (m_cardId) m_cardId.SetText("ID:" + u.userid);
  if (m_cardName) m_cardName.SetText(name);
  const bool member = CheckChatMgr::user_type != 0;
  if (m_cardSubs) m_cardSubs.SetText(member ? "会员时间:" + u.subscribe_end_day : std::string(kNotMember));
  if (m_cardSuanli)
    m_cardSuanli.SetText(member ? std::string("算力值:9999+") : "算力值:" + std::to_string(CheckChatMgr::Subscribe_Daily_Num * 50));
}

void SettingView::OnBack() {
  UIManager::Inst()->HideView(SettingViewExtend::PATH);
  Global::firstendAction = nullptr;
}

void SettingView::OnUserInfo() { m_UserInfoPage.SetActive(true); }
void SettingView::OnUserInfoBack() { m_UserInfoPage.SetActive(false); }

void SettingView::OnAboutUs() {
  auto self = SelfHandle<SettingView>();
  Global::firstendAction = [self] {
    if (SettingView* v = self.Get()) v->OnAboutUsBack();
  };
  m_AboutPage.SetActive(true);
}

void SettingView::OnAboutUsBack() {
  auto self = SelfHandle<SettingView>();
  Global::firstendAction = [self] {
    if (SettingView* v = self.Get()) v->OnBack();
  };
  m_AboutPage.SetActive(false);
}

void SettingView::OnDelUser() { m_DelUserPage.SetActive(true); }
void SettingView::OnBackDelUser() { m_DelUserPage.SetActive(false); }

void SettingView::OnPrivacyPolicy() {
  auto self = SelfHandle<SettingView>();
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
  auto self = SelfHandle<SettingView>();
  std::function<void()> back = [self] {
    if (SettingView* v = self.Get()) v->OnBack();
  };
  Notices::Announce(EventMsgID::OPEN_MEMBERSHIP, {back}, "membership screen from settings");
}

void SettingView::BindWXFun() { Notices::Announce(EventMsgID::BIND_WECHAT, {}, "WeChat binding from settings"); }

void SettingView::BindSuccessFun() {
  if (m_wxBindBtn) m_wxBindBtn.SetInteractable(false);
  if (m_wxDes) m_wxDes.SetText(kBound);
  UIManager::Inst()->HideView(WXLoginViewExtend::PATH);
}

void SettingView::OnLineServer() {
  const GameConfigSheet& config = GlobalRecords::gameConfig;
  if (config.contact_us_open == 1 && !config.contact_us_email.empty())
    Notices::ShowTip("请发送邮件至 " + config.contact_us_email + " 联系客服", 2.5f);
  else
    Notices::ShowTip("在线客服暂未开放", 2.5f);
}

}  // namespace ZarnGame::UI
