/*
 * Fills one tile from a template and opens the creation screen for it when tapped. Init has to run
 * before SetItemData, which writes through the elements Init looks up; SetItemData may then be
 * called repeatedly as the tile is reused. The current m_ItemData links the two later events: a
 * tap passes it on, and an arriving icon is checked against it.
 */
#include "screens/GridItem.h"

#include "chat/SpriteWWWUtil.h"
#include "support/TextFormat.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

void GridItem::Init(int parent_Index, int num) {
  mParent_Index = parent_Index;
  selfNum = num;
  platform::ui::Node root = Root();
  mButton = platform::ui::Button::Of(root);
  mNameText = platform::ui::TextElement::Of(root.Find("mNameText"));
  mDescText = platform::ui::TextElement::Of(root.Find("mDescText"));
  mIcon = platform::ui::ImageElement::Of(root.Find("mIcon"));
  ExtendUtil::ButtonAction(mButton, [self = SelfHandle<GridItem>()] {
    if (GridItem* tile = self.Get()) tile->ClickFun();
  });
}

void GridItem::SetItemData(std::shared_ptr<GridDataSourceMgr::ItemData> itemData, int itemIndex) {
  // A null template leaves the previous one in place, both on screen and as the tap's target.
  if (!itemData) return;
  m_ItemData = std::move(itemData);
  mItemDataIndex = itemIndex;
  mNameText.SetText(m_ItemData->title);
  mDescText.SetText(m_ItemData->description);
  // The tile may show another template by the time the icon arrives: only the latest counts.
  auto self = SelfHandle<GridItem>();
  // Held weakly, so a pending icon doesn't keep a replaced template alive; an expired one locks to
  // null and fails the comparison.
  std::weak_ptr<GridDataSourceMgr::ItemData> shown = m_ItemData;
  platform::Spawn(ZarnGame::SpriteWWWUtil::GetWWWSprite(
      ZarnGame::Format(kIconName, m_ItemData->title, m_ItemData->id),
      [self, shown](const platform::ui::Sprite& sprite) {
        GridItem* tile = self.Get();
        if (!tile || !sprite.Valid() || tile->m_ItemData != shown.lock()) return;
        tile->mIcon.SetSprite(sprite);
      },
      m_ItemData->icon));
}

void GridItem::ClickFun() {
  if (!m_ItemData) return;
  UIManager::Inst()->ShowView(ZarnGame::UI::ChatAISecondViewExtend::PATH, m_ItemData);
}
