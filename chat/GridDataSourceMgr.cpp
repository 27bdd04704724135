/*
 * Copies the creation templates of the server configuration into shared items and hands them out
 * by their position in sorted order.
 */
#include "chat/GridDataSourceMgr.h"

#include "chat/SortExtension.h"
#include "net/UserData.h"
#include "support/ExtendUtil.h"

void GridDataSourceMgr::Init() {
  mTotalDataCount = static_cast<int>(GlobalRecords::gameConfig.cCreaterConfig.size());
  DoRefreshDataSource();
}

void GridDataSourceMgr::DoRefreshDataSource() {
  // Starting from an empty list makes a repeated call replace the items instead of doubling them.
  mItemDataList.clear();
  for (const CreaterData& t : GlobalRecords::gameConfig.cCreaterConfig) {
    auto item = std::make_shared<ItemData>();
    item->id = t.id;
    item->icon = t.icon;
    item->title = t.title;
    item->description = t.description;
    item->example_title = t.example_title;
    item->sort = ExtendUtil::ToInt(t.sort);
    item->example_content = t.example_content;
    item->chat_role_id = t.chat_role_id;
    item->token_limit = t.token_limit;
    item->word_limit = t.word_limit;
    item->category = t.category;
    mItemDataList.push_back(std::move(item));
  }
  // Indexes count from after this sort: sort keys 1, 3, 3 come out as the second 3, the first 3,
  // then 1.
  SortExtension::SortList(mItemDataList);
}

std::shared_ptr<GridDataSourceMgr::ItemData> GridDataSourceMgr::GetItemDataByIndex(int index) const {
  if (index < 0 || index >= TotalItemCount()) return nullptr;
  return mItemDataList[static_cast<size_t>(index)];
}
