#pragma once
// The first-run agreement prompt: the start-up goes on only once the user ticked the
// agreement and tapped agree; closing it quits the app.
#include <any>
#include <functional>

#include "platform/ui/Button.h"
#include "ui/ViewBase.h"

namespace ZarnGame {
// The privacy agreement view's data: what to run once the user agreed.
struct ApViewData {
  std::function<void()> action;
};
}  // namespace ZarnGame

namespace ZarnGame::UI {

class PrivacyAgreementView : public ViewBase {
 public:
  static constexpr const char* kNeedAgreeTip = "需要同意相关政策后才可授权";

  std::function<void()> actionClose;
  platform::ui::Button m_AgreeBtn_Button;
  platform::ui::Button m_CloseBtn_Button;
  platform::ui::Toggle m_IsAgreeToggle_Toggle;
  platform::ui::Button m_APBtn_Button;
  platform::ui::Button m_YHXYBtn_Button;

  void ReadSuccess();  // agree
  void ReadFun();      // privacy policy page
  void Readyhxy();     // user agreement page
  void Exit();

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
};

}  // namespace ZarnGame::UI
