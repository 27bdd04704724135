#pragma once
// A failure the user can answer (sign-in that failed, a server that cannot be reached):
// a title, what went wrong, 重试 and 退出. Retry closes the view and runs the caller's
// action; quit ends the app. The view never closes by itself, so whatever waits behind it
// waits for the user's answer, and the answer always leads somewhere.
#include <any>
#include <functional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ui/ViewBase.h"

namespace ZarnGame {
struct RetryViewData {
  std::string title;
  std::string message;
  std::function<void()> retry;
};
}  // namespace ZarnGame

namespace ZarnGame::UI {

class RetryView : public ViewBase {
 public:
  platform::ui::TextElement m_Title_Text;
  platform::ui::TextElement m_Content_Text;
  platform::ui::Button m_RetryBtn_Button;
  platform::ui::Button m_QuitBtn_Button;

  void Retry();
  void Quit();

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;

 private:
  std::function<void()> _retry;
};

}  // namespace ZarnGame::UI
