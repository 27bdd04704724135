#pragma once
// The greyed look of a button on cooldown, with its countdown text. In the ImageFilled mode
// two overlay images ("maskBG" holding "mask") cover the button and the mask fills from
// the bottom; in the Material mode every image of the button is greyed by the "grey"
// material's value.
#include <string>
#include <vector>

#include "app/GameConfig.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class DOScaleText;

namespace ZarnGame::UI {

class ButtonGrey {
 public:
  std::vector<platform::ui::ImageElement> images;
  platform::ui::ImageElement m_ImageMask, m_ImageMaskBG;
  bool greyMaterial = false;
  platform::ui::Button m_Button;
  platform::ui::TextElement m_Text;
  DOScaleText* scaleText = nullptr;

  void SetGrey(const platform::ui::Button& button, const platform::ui::TextElement& text);
  void SetGreyMaterial(float value, float currentTime, bool isOver);
  GreyType Mode() const { return _mode; }

 private:
  GreyType _mode = GreyType::ImageFilled;
};

}  // namespace ZarnGame::UI
