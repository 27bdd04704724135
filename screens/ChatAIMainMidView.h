#pragma once
// The creation tab: the templates of the configuration three to a row; a tile opens the
// creation screen for its template.
#include "platform/ui/Button.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Node.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class ChatAIMainMidView : public ViewBase {
 public:
  static constexpr const char* kRowTemplate = "GridRow";

  platform::ui::ListView mListView;
  static constexpr int mItemCountPerRow = 3;
  int mListItemTotalCount = 0;
  platform::ui::Button m_subsBtn_Button;
  platform::ui::Node m_Content_RectTransform;
  platform::ui::Node m_Viewport_RectTransform;

  // Rows for a number of templates: a last, partly filled row counts.
  static int RowCount(int templates) { return templates / mItemCountPerRow + (templates % mItemCountPerRow ? 1 : 0); }

  platform::ui::ListItem OnGetItemByIndex(platform::ui::ListView& listView, int row);
  void OpenSubsView();

 protected:
  void InitChild() override;

 private:
  void InitComponent();
  void InitFun();
};

}  // namespace ZarnGame::UI
