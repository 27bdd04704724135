#pragma once
// The settings screen: the user's card, WeChat binding, membership, the agreement pages,
// "about" and account deletion, with its three sub-pages shown over it.
#include <any>

#include "platform/ui/Button.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class SettingView : public ViewBase {
 public:
  static constexpr const char* kAppName = "智能AI助手";
  static constexpr const char* kBound = "已绑定";
  static constexpr const char* kBind = "点击绑定";
  static constexpr const char* kNotMember = "您暂时还不是会员";

  void RefreshInfo();
  void OnBack();
  void OnUserInfo();
  void OnUserInfoBack();
  void OnAboutUs();
  void OnAboutUsBack();
  void OnDelUser();
  void OnBackDelUser();
  void OnPrivacyPolicy();
  void OnUserAgreement();
  void BindWXFun();
  void BindSuccessFun();
  void OnLineServer();
  // The membership screen, with OnBack for after it.
  void OnUserSubs();

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void RefreshData(const std::any& /*data*/) override { RefreshInfo(); }

 private:
  platform::ui::Node m_UserInfoPage, m_AboutPage, m_DelUserPage;
  platform::ui::Button m_wxBindBtn;
  platform::ui::TextElement m_wxDes, m_infoId, m_infoName, m_cardId, m_cardName, m_cardSubs, m_cardSuanli;
};

}  // namespace ZarnGame::UI
