/*
 * Lays out the configured templates as list rows of up to three tiles. InitFun takes the template
 * count from GridDataSourceMgr once, turns it into a row count and gives the list a callback. The
 * list asks that callback, OnGetItemByIndex, for a row, which finds its tiles' data by index. The
 * count kept in mListItemTotalCount bounds both the rows and the tiles.
 */
#include "screens/ChatAIMainMidView.h"

#include "chat/GridDataSourceMgr.h"
#include "net/RequestWeb.h"
#include "screens/GridItem.h"
#include "screens/GridItemParent.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"

namespace ZarnGame::UI {

void ChatAIMainMidView::InitChild() {
  // The nodes must be found first, since InitFun binds the button and measures the viewport.
  InitComponent();
  InitFun();
  SetCloseBtnListener(platform::ui::Button());
}

void ChatAIMainMidView::InitComponent() {
  m_subsBtn_Button = Util()->ButtonAt("bg/Top/subsBtn");
  m_Viewport_RectTransform = Util()->NodeAt("bg/Middle/ScrollViewRoot/Viewport");
  m_Content_RectTransform = Util()->NodeAt("bg/Middle/ScrollViewRoot/Viewport/Content");
}

void ChatAIMainMidView::InitFun() {
  GridDataSourceMgr::Inst()->Init();
  mListView = platform::ui::ListView::Of(Util()->NodeAt("bg/Middle/ScrollViewRoot"));
  mListItemTotalCount = GridDataSourceMgr::Inst()->TotalItemCount();
  auto self = SelfHandle<ChatAIMainMidView>();
  if (mListView) {
    // Seven templates give 7 / 3 + 1 = 3 rows, six give 2. The callback holds a handle, so once
    // the view is gone it returns an empty item.
    mListView.InitListView(RowCount(mListItemTotalCount),
                           [self](platform::ui::ListView& list, int row) -> platform::ui::ListItem {
                             ChatAIMainMidView* v = self.Get();
                             return v ? v->OnGetItemByIndex(list, row) : platform::ui::ListItem();
                           });
    mListView.SetPadding(12, 36);
  } else {
    Log::E("ChatAIMainMidView: no template list at bg/Middle/ScrollViewRoot");
  }
  ExtendUtil::ButtonAction(m_subsBtn_Button, [self] {
    if (ChatAIMainMidView* v = self.Get()) v->OpenSubsView();
  });
  // The content is as wide as the viewport (its height follows the rows): the scroll area
  // sizes its content from its content width.
  if (mListView && m_Viewport_RectTransform)
    mListView.node().SetProperty("contentWidth", static_cast<double>(m_Viewport_RectTransform.Size().x));
}

platform::ui::ListItem ChatAIMainMidView::OnGetItemByIndex(platform::ui::ListView& listView, int row) {
  if (row < 0) return {};
  const std::vector<std::string> names = listView.TemplateNames();
  platform::ui::ListItem item = listView.NewListViewItem(names.empty() ? kRowTemplate : names[0]);
  platform::GameObject* object = item ? item.node().Object() : nullptr;
  if (!object) return {};
  GridItemParent* parent = object->GetComponent<GridItemParent>();
  if (!parent) parent = object->AddComponent<GridItemParent>();
  // A row object is set up once and then reused. Without a viewport node the row takes the width
  // of the list itself.
  if (!item.IsInitHandlerCalled() || !parent->Initialised()) {
    item.SetInitHandlerCalled(true);
    parent->Init(m_Viewport_RectTransform ? m_Viewport_RectTransform.Size().x : listView.node().Size().x, row);
  }
  GridDataSourceMgr* source = GridDataSourceMgr::Inst();
  for (int k = 0; k < mItemCountPerRow; ++k) {
    GridItem* tile = parent->Tile(k);
    if (!tile) continue;
    // With 7 templates, row 2 covers indexes 6, 7 and 8: the first tile is filled and the other
    // two are hidden. Visibility is set both ways because a reused row may have hidden tiles.
    const int i = row * mItemCountPerRow + k;
    std::shared_ptr<GridDataSourceMgr::ItemData> entry =
        i < mListItemTotalCount ? source->GetItemDataByIndex(i) : nullptr;
    platform::ui::Node tileNode = platform::ui::Node::Of(tile->gameObject());
    tileNode.SetActive(entry != nullptr);
    if (entry) tile->SetItemData(std::move(entry), i);
  }
  return item;
}

void ChatAIMainMidView::OpenSubsView() { RequestWeb::RequestSubscribeConfig(nullptr); }

}  // namespace ZarnGame::UI
