#pragma once
// One button of a pop-up: what the server asked for (type, content, show) and, once
// bound, the pooled button object that shows it with its label and image.
#include <functional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "popups/PopUpData.h"

namespace ZarnGame::PopUp {

class ButtonsData {
 public:
  explicit ButtonsData(const ServerData& data) : type(data.type), content(data.content), show(data.show) {}

  std::string type;
  std::string content;
  bool show = true;

  platform::ui::Button button;
  platform::ui::TextElement buttonText;
  platform::ui::ImageElement buttonImage;
  std::function<void()> m_clickAction;

  // Replaces the button's earlier action by this one (with the click sound and the press
  // effect), shows the label and the image (at its native size; a missing image is logged
  // and the button keeps the template's look).
  void AddClickListener(std::function<void()> clickAction, const std::string& ButtonText, const std::string& sprite);
  // A type no button has: logged; the data and the label emptied, the button hidden.
  void NoBtnType();
  // Takes the action off the button.
  void ClearClickListener();
};

}  // namespace ZarnGame::PopUp
