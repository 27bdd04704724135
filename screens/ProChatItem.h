#pragma once
// One row of the expert list: the expert's icon, title and description. The row and its
// own button both open the chat with that expert.
#include <optional>
#include <vector>

#include "chat/ProItemData.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Types.h"

class ProChatItem : public platform::Component {
 public:
  static constexpr const char* kIconName = "ProIcon_{0}_{1}";

  platform::ui::TextElement mNameText;
  platform::ui::ImageElement mIcon;
  std::vector<platform::ui::ImageElement> mStarArray;  // not shown
  platform::ui::TextElement mDescText;
  platform::ui::TextElement mDescText2;  // not shown
  platform::ui::Color mRedStarColor{249 / 255.f, 227 / 255.f, 101 / 255.f, 1};
  platform::ui::Color mGrayStarColor{215 / 255.f, 215 / 255.f, 215 / 255.f, 1};
  platform::ui::Button mButton;
  int mItemDataIndex = -1;
  std::optional<ProItemData> mItemData;

  // Once per row item: binds the row and its button.
  void Init();
  bool Initialised() const { return _initialised; }
  void SetItemData(const ProItemData& itemData, int itemIndex);
  void ShowContent();

 private:
  bool _initialised = false;
};
