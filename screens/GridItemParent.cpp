/*
 * Sizes a row and finds its tiles by name, GridItem0 to GridItem2, giving each a GridItem told its
 * row and place.
 */
#include "screens/GridItemParent.h"

#include <string>

#include "platform/ui/Node.h"
#include "screens/GridItem.h"
#include "support/Log.h"

void GridItemParent::Init(float width, int index) {
  platform::ui::Node root = platform::ui::Node::Of(gameObject());
  root.SetSizeWithCurrentAnchors(platform::ui::Axis::Horizontal, width);
  // Without this a repeated Init would append its tiles after the old ones, and Tile(0) would
  // still return the earlier entry.
  mItemList.clear();
  for (int k = 0; k < kTiles; ++k) {
    platform::ui::Node tile = root.Find(kTileName + std::to_string(k));
    platform::GameObject* object = tile ? tile.Object() : nullptr;
    if (!object) {
      ZarnGame::Log::E("GridItemParent: the row has no tile {0}{1}", kTileName, k);
      // The null keeps later tiles at their own index: if GridItem1 is missing, Tile(2) still
      // returns GridItem2.
      mItemList.push_back(nullptr);
      continue;
    }
    GridItem* item = object->GetComponent<GridItem>();
    if (!item) item = object->AddComponent<GridItem>();
    item->Init(index, k);
    mItemList.push_back(item);
  }
}

GridItem* GridItemParent::Tile(int k) const {
  return k >= 0 && k < static_cast<int>(mItemList.size()) ? mItemList[static_cast<size_t>(k)] : nullptr;
}
