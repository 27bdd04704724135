#pragma once
// One tile of the creation grid: a template's icon, title and description; tapping it
// opens the creation screen for that template.
#include <memory>

#include "chat/GridDataSourceMgr.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"

class GridItem : public platform::Component {
 public:
  static constexpr const char* kIconName = "GridItem_Creater_{0}_{1}";

  platform::ui::TextElement mNameText;
  platform::ui::ImageElement mIcon;
  platform::ui::TextElement mDescText;
  int mItemDataIndex = -1;
  platform::ui::Node mContentRootObj;
  platform::ui::Button mButton;
  int mParent_Index = 0;
  int selfNum = 0;
  std::shared_ptr<GridDataSourceMgr::ItemData> m_ItemData;

  // Once: keeps the row and the place in it and binds the tile's button.
  void Init(int parent_Index, int num);
  void SetItemData(std::shared_ptr<GridDataSourceMgr::ItemData> itemData, int itemIndex);
  void ClickFun();

 private:
  platform::ui::Node Root() const { return platform::ui::Node::Of(gameObject()); }
};
