/*
 * Keeps its own copy of the expert catalogue and finds experts in it by position or id, handing
 * out copies.
 */
#include "chat/ChatMainRightViewMgr.h"

#include "chat/ChatMsgDataMgr.h"

// Run this once the catalogue is loaded: experts added to it later are not seen until the next
// refresh.
void ChatMainRightViewMgr::Init() {
  mTotalDataCount = static_cast<int>(ChatMsgDataMgr::Pro_ChatMianMsgList().size());
  DoRefreshDataSource();
}

void ChatMainRightViewMgr::DoRefreshDataSource() {
  // The catalogue is sorted already; copies, so the list never changes under the screen.
  mItemDataList = ChatMsgDataMgr::Pro_ChatMianMsgList();
}

std::optional<ProItemData> ChatMainRightViewMgr::GetItemDataByIndex(int index) const {
  if (index < 0 || index >= TotalItemCount()) return std::nullopt;
  return mItemDataList[static_cast<size_t>(index)];
}

std::optional<ProItemData> ChatMainRightViewMgr::GetItemDataById(int itemId) const {
  for (const ProItemData& item : mItemDataList)
    if (item.id == itemId) return item;
  return std::nullopt;
}
