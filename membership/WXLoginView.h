#pragma once
// The WeChat sign-in view: the sign-in button (only with the agreements accepted), the two
// agreement pages and the close button. The caller may hand an action (std::function<void()>)
// as the open data; it runs after the server bound WeChat. A failed sign-in keeps the view
// open for another try; while one runs the button is locked and the state line says so.
#include <any>
#include <functional>

#include "app/Events.h"
#include "net/HttpCallBackArgs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class WXLoginView : public ViewBase {
 public:
  platform::ui::Button m_WXLoginBtn_Button, m_APBtn_Button, m_YHXYBtn_Button, m_CloseBtn_Button;
  static constexpr const char* kBusyText = "正在连接微信，请稍候…";
  platform::ui::Toggle m_IsAgreeToggle_Toggle;
  platform::ui::TextElement m_stateText;
  std::function<void()> bindAction;

  void OnLogin();
  void OnClose();
  // The app server's answer to the bind.
  void OnBindAnswer(HttpCallBackArgs* args);
  // The privacy policy or the user agreement, in the app.
  void OpenPage(AgreementPageRequested::Page page);
  void ShowBusy(bool busy);

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
};

}  // namespace ZarnGame::UI
