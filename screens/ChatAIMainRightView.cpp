/*
 * Shows the experts held by ChatMainRightViewMgr as a list, one item per entry. InitFun
 * initialises the manager before it reads the count, then gives the list a callback that builds or
 * reuses a row and fills it through ProChatItem. Without a list node the set-up stops after
 * logging an error.
 */
#include "screens/ChatAIMainRightView.h"

#include "chat/ChatMainRightViewMgr.h"
#include "screens/ProChatItem.h"
#include "support/Log.h"

namespace ZarnGame::UI {

void ChatAIMainRightView::InitChild() {
  InitComponent();
  InitFun();
  SetCloseBtnListener(platform::ui::Button());
}

void ChatAIMainRightView::InitFun() {
  ChatMainRightViewMgr::Inst()->Init();
  mListView = platform::ui::ListView::Of(Util()->NodeAt("bg/Middle/ScrollViewRoot"));
  if (!mListView) {
    Log::E("ChatAIMainRightView: no expert list at bg/Middle/ScrollViewRoot");
    return;
  }
  auto self = SelfHandle<ChatAIMainRightView>();
  mListView.InitListView(ChatMainRightViewMgr::Inst()->TotalItemCount(),
                         [self](platform::ui::ListView& list, int index) -> platform::ui::ListItem {
                           ChatAIMainRightView* v = self.Get();
                           return v ? v->OnGetItemByIndex(list, index) : platform::ui::ListItem();
                         });
  mListView.SetPadding(0, 36);
}

platform::ui::ListItem ChatAIMainRightView::OnGetItemByIndex(platform::ui::ListView& listView, int index) {
  // The entry is looked up before a row is requested, so an index without data takes no item from
  // the list.
  std::optional<ProItemData> entry = ChatMainRightViewMgr::Inst()->GetItemDataByIndex(index);
  if (!entry) return {};
  const std::vector<std::string> names = listView.TemplateNames();
  platform::ui::ListItem item = listView.NewListViewItem(names.empty() ? kRowTemplate : names[0]);
  platform::GameObject* object = item ? item.node().Object() : nullptr;
  if (!object) return {};
  ProChatItem* row = object->GetComponent<ProChatItem>();
  if (!row) row = object->AddComponent<ProChatItem>();
  // Init is for a row's first use; SetItemData below runs on each request, because a reused row
  // may still show another expert.
  if (!item.IsInitHandlerCalled() || !row->Initialised()) {
    item.SetInitHandlerCalled(true);
    row->Init();
  }
  row->SetItemData(*entry, index);
  return item;
}

}  // namespace ZarnGame::UI
