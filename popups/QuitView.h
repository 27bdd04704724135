#pragma once
// The desktop asks before it quits: the back key (Esc) with nothing of its own to close
// opens this dialog, 退出 (pressed by Enter) or 取消 (or Esc again). The window's own close
// button quits without it.
#include <any>
#include <functional>

#include "platform/ui/Button.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class QuitView : public ViewBase {
 public:
  // The back key's quit question opens the dialog. The start-up calls it once; again is
  // harmless.
  static void Listen();

  platform::ui::Button m_QuitBtn_Button;
  platform::ui::Button m_CancelBtn_Button;

  void Quit();
  void Cancel();

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void Hide(const std::any& data) override;

 private:
  // The back key's action under the dialog, given back when it closes.
  std::function<void()> m_backUnder;
};

}  // namespace ZarnGame::UI
