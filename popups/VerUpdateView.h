#pragma once
// The update screen a version that must update opens instead of the app: the server's
// message, the download's progress, update and close.
#include <any>
#include <memory>

#include "popups/UpdateData.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class VerUpdateView : public ViewBase {
 public:
  VersionUpdateUtil* Util_() const { return _update.get(); }

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;

 private:
  platform::ui::TextElement m_msg_Text;
  platform::ui::ImageElement m_progress_Image;
  platform::ui::Button m_updateBtn_Button;
  platform::ui::Button m_close_Button;
  std::unique_ptr<VersionUpdateUtil> _update;
};

}  // namespace ZarnGame::UI
