#pragma once
// The settings screen: the user's card, WeChat binding, membership, the agreement pages,
// "about" and account deletion, with its three sub-pages shown over it.
#include <any>
#include <string>

#include "net/HttpCallBackArgs.h"
#include "platform/core/AppName.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class SettingView : public ViewBase {
 public:
  static constexpr const char* kAppName = platform::kAppName;
  static constexpr const char* kBound = "已绑定";
  static constexpr const char* kBind = "点击绑定";
  static constexpr const char* kNotMember = "您暂时还不是会员";
  static constexpr const char* kDeleted = "账号已注销";
  static constexpr const char* kDeleteNetworkFail = "网络异常，账号未注销。请检查网络后重试。";
  static constexpr const char* kDeleteServerFail = "服务器暂时无法完成注销，账号未注销。请稍后重试。";
  static constexpr const char* kDeleteRefused = "服务器未能注销账号：";  // followed by the server's message
  static constexpr const char* kDeleteNoNet = "当前版本不连接服务器，无法注销账号。";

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
  // The deletion page's confirmation: the server deletes the account; then this device
  // forgets it and the app starts afresh as a new user. A failure keeps the account and
  // says why on the page, where the user can confirm again or go back.
  void OnContinueDelUser();
  // The failure text of a deletion the server did not confirm.
  static std::string DeleteFailureText(const ZarnGame::HttpCallBackArgs& args);
  // The membership screen, with OnBack for after it.
  void OnUserSubs();
  void OnDisplay();
  void OnDisplayBack();
  // 服务器与模型, over the settings.
  void OnServerModel();

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void RefreshData(const std::any& /*data*/) override { RefreshInfo(); }

 private:
  platform::ui::Node m_UserInfoPage, m_AboutPage, m_DelUserPage;
  platform::ui::Button m_wxBindBtn;
  platform::ui::TextElement m_wxDes, m_infoId, m_infoName, m_cardId, m_cardName, m_cardSubs, m_cardSuanli;
  // The card's and the head frame's pictures, by membership.
  static constexpr const char* kSpriteFolder = "Sprite/setting/";
  static constexpr const char* kHeadCacheName = "userinfoIcon";
  static void SetSpriteOf(platform::ui::ImageElement image, const std::string& path);

  platform::ui::ImageElement m_card, m_cardFrame, m_cardHead;
  // The music and button-sound switches; the audio manager keeps the choice.
  platform::ui::Toggle m_musicToggle, m_soundToggle;
  // The back key runs fn of this view (while it lives).
  void BackKeyRuns(void (SettingView::*fn)());
  // The display page: a row of text sizes and one of themes, one choice on in each.
  void RefreshDisplay();
  platform::ui::Node m_DisplayPage;
  platform::ui::Toggle m_fontChoices[3], m_themeChoices[3];
  platform::ui::TextElement m_systemNote;
  platform::ui::Button m_delContinueBtn, m_delBackBtn;
  platform::ui::TextElement m_delError;
  bool m_deleting = false;  // a deletion request is on its way
};

}  // namespace ZarnGame::UI
