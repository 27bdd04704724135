/*
 * Ties one pop-up button's data to the button on screen. Binding an action and rejecting an
 * unknown type both clear the old action first, because the same button object is reused for other
 * data. Each handle is tested before use, so data that has no button yet can still be cleared.
 */
#include "popups/ButtonsData.h"

#include "support/LoadManager.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"

namespace ZarnGame::PopUp {

void ButtonsData::AddClickListener(std::function<void()> clickAction, const std::string& ButtonText,
                                   const std::string& sprite) {
  ClearClickListener();
  m_clickAction = std::move(clickAction);
  if (buttonText) buttonText.SetText(ButtonText);
  if (buttonImage) {
    auto file = LoadManager::Inst()->ResolveSprite(sprite);
    auto picture = file ? platform::ui::Sprite::FromFile(*file) : platform::ui::Sprite{};
    if (picture) {
      buttonImage.SetSprite(picture);
      buttonImage.SetNativeSize();
    } else {
      Log::E("pop-up: the button image {0} is missing", sprite);
    }
  }
  if (button) {
    // A copy: the data may be rebound while the click runs.
    ExtendUtil::ButtonAction(button, [action = m_clickAction] {
      if (action) action();
    });
  }
}

void ButtonsData::NoBtnType() {
  // Logged first, since type is emptied just below.
  Log::E("pop-up: the button type \"{0}\" is unknown; the button is hidden", type);
  ClearClickListener();
  type.clear();
  content.clear();
  if (buttonText) buttonText.SetText("");
  if (button) button.node().SetActive(false);
}

void ButtonsData::ClearClickListener() {
  // The button's listener holds its own copy of the action, so emptying this field alone would not
  // silence the button.
  m_clickAction = nullptr;
  if (button) button.RemoveAllClicks();
}

}  // namespace ZarnGame::PopUp
