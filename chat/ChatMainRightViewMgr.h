#pragma once
// The data source of the expert list: a copy of the expert catalogue, rebuilt whenever
// the list screen is made.
#include <optional>
#include <vector>

#include "chat/ProItemData.h"
#include "support/Singletons.h"

class ChatMainRightViewMgr : public ZarnGame::NormalSingleton<ChatMainRightViewMgr> {
 public:
  std::vector<ProItemData> mItemDataList;
  int mTotalDataCount = 0;

  void Init();
  void DoRefreshDataSource();
  // Nothing for an index outside the list.
  std::optional<ProItemData> GetItemDataByIndex(int index) const;
  // The first expert with that id, or nothing.
  std::optional<ProItemData> GetItemDataById(int itemId) const;
  int TotalItemCount() const { return static_cast<int>(mItemDataList.size()); }

 private:
  friend class ZarnGame::NormalSingleton<ChatMainRightViewMgr>;
  ChatMainRightViewMgr() = default;
};
