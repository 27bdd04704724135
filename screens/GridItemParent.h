#pragma once
// One row of the creation grid: its three tiles, in order.
#include <vector>

#include "platform/core/GameObject.h"

class GridItem;

class GridItemParent : public platform::Component {
 public:
  static constexpr int kTiles = 3;
  static constexpr const char* kTileName = "GridItem";  // + 0, 1, 2

  std::vector<GridItem*> mItemList;

  // Once per row item: the row as wide as the viewport, each tile told its place.
  void Init(float width, int index);
  // The k-th tile, or null.
  GridItem* Tile(int k) const;
  bool Initialised() const { return !mItemList.empty(); }
};
