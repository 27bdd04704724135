/*
 * Fills one expert row and opens the chat from it. Init looks up the child elements and hooks up
 * both buttons, SetItemData then stores the expert and starts the icon load, and a click passes
 * the stored expert to the view. Init has to run before SetItemData, which writes to the elements
 * found there.
 */
#include "screens/ProChatItem.h"

#include "chat/SpriteWWWUtil.h"
#include "support/TextFormat.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

void ProChatItem::Init() {
  platform::ui::Node root = platform::ui::Node::Of(gameObject());
  mNameText = platform::ui::TextElement::Of(root.Find("mNameText"));
  mDescText = platform::ui::TextElement::Of(root.Find("mDescText"));
  mIcon = platform::ui::ImageElement::Of(root.Find("mIcon"));
  mButton = platform::ui::Button::Of(root.Find("mButton"));
  auto self = SelfHandle<ProChatItem>();
  // Clicks go through a handle rather than this, so one that arrives after the row is gone does
  // nothing.
  auto open = [self] {
    if (ProChatItem* item = self.Get()) item->ShowContent();
  };
  ExtendUtil::ButtonAction(platform::ui::Button::Of(root), open, true, false);
  ExtendUtil::ButtonAction(mButton, open);
  _initialised = true;
}

void ProChatItem::SetItemData(const ProItemData& itemData, int itemIndex) {
  mItemData = itemData;
  mItemDataIndex = itemIndex;
  mNameText.SetText(itemData.title);
  mDescText.SetText(itemData.description);
  // The row may show another expert by the time the icon arrives: only the latest counts.
  auto self = SelfHandle<ProChatItem>();
  platform::Spawn(ZarnGame::SpriteWWWUtil::GetWWWSprite(
      ZarnGame::Format(kIconName, itemData.title, itemData.id),
      [self, index = itemIndex](const platform::ui::Sprite& sprite) {
        ProChatItem* item = self.Get();
        if (!item || !sprite.Valid() || item->mItemDataIndex != index) return;
        item->mIcon.SetSprite(sprite);
      },
      itemData.icon));
}

void ProChatItem::ShowContent() {
  // A click before the first SetItemData has no expert to open.
  if (!mItemData) return;
  UIManager::Inst()->ShowView(ZarnGame::UI::ChatAIThirdViewExtend::PATH, *mItemData);
}
