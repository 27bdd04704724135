#pragma once
// The WeChat sign-in view: the sign-in button (only with the agreements accepted), the two
// agreement links and the close button. The caller may hand an action (std::function<void()>)
// as the open data; it runs after the server answered the bind.
#include <any>
#include <functional>

#include "net/HttpCallBackArgs.h"
#include "platform/ui/Button.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class WXLoginView : public ViewBase {
 public:
  platform::ui::Button m_WXLoginBtn_Button, m_APBtn_Button, m_YHXYBtn_Button, m_CloseBtn_Button;
  platform::ui::Toggle m_IsAgreeToggle_Toggle;
  std::function<void()> bindAction;

  void OnLogin();
  void OnClose();
  // The app server's answer to the bind.
  void OnBindAnswer(HttpCallBackArgs* args);

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
};

}  // namespace ZarnGame::UI
