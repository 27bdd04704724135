/*
 * Connects the update screen's controls to a VersionUpdateUtil, which then does the work.
 * InitChild has to come before Show, because Show copies the found controls into the record.
 */
#include "popups/VerUpdateView.h"

namespace ZarnGame::UI {

void VerUpdateView::InitChild() {
  m_msg_Text = platform::ui::TextElement::Of(Util()->NodeAt("bg/msg"));
  m_progress_Image = platform::ui::ImageElement::Of(Util()->NodeAt("bg/progressBg/progress"));
  m_updateBtn_Button = Util()->ButtonAt("bg/updateBtn");
  m_close_Button = Util()->ButtonAt("bg/close");
}

void VerUpdateView::Show(const std::any& data) {
  const auto* d = std::any_cast<UpdateData>(&data);
  if (!d) return;
  // Opened once per run; a second open keeps the download under way.
  if (_update) return;
  // The controls go into a copy before the util is built, since its constructor binds the buttons
  // and writes the message at once.
  UpdateData record = *d;
  record.msgText = m_msg_Text;
  record.progress = m_progress_Image;
  record.startUpdateButton = m_updateBtn_Button;
  record.exitButton = m_close_Button;
  _update = std::make_unique<VersionUpdateUtil>(std::move(record));
}

}  // namespace ZarnGame::UI
