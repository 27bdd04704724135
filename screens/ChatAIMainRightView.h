#pragma once
// The expert tab: one row per expert of the configuration; a row opens the chat with
// that expert.
#include "platform/ui/ListView.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class ChatAIMainRightView : public ViewBase {
 public:
  static constexpr const char* kRowTemplate = "ProItem";

  platform::ui::ListView mListView;

  platform::ui::ListItem OnGetItemByIndex(platform::ui::ListView& listView, int index);

 protected:
  void InitChild() override;

 private:
  void InitComponent() {}
  void InitFun();
};

}  // namespace ZarnGame::UI
