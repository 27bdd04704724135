#pragma once
// The data source of the creation template grid, rebuilt from the server configuration's
// templates whenever the grid screen is made.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Singletons.h"

class GridDataSourceMgr : public ZarnGame::NormalSingleton<GridDataSourceMgr> {
 public:
  class ItemData {
   public:
    int id = 0;
    std::string title;
    nlohmann::json sort;  // boxed number
    std::string description;
    std::string icon;
    std::string example_title;
    std::string example_content;
    int chat_role_id = 0;
    int token_limit = 0;  // upper bound, exclusive, of the requested word count
    int word_limit = 0;
    std::string category;
  };

  std::vector<std::shared_ptr<ItemData>> mItemDataList;
  int mTotalDataCount = 0;

  void Init();
  void DoRefreshDataSource();
  // Nothing for an index outside the list.
  std::shared_ptr<ItemData> GetItemDataByIndex(int index) const;
  int TotalItemCount() const { return static_cast<int>(mItemDataList.size()); }

 private:
  friend class ZarnGame::NormalSingleton<GridDataSourceMgr>;
  GridDataSourceMgr() = default;
};
