#pragma once
// The chat with one expert: like the main chat, but every question goes with the expert's
// role and model, and the context and the saved history are the expert's own (keyed by
// the expert's title without white space). The first visit of an expert shows its
// opening question and answer. Each opening is a new conversation on the server side;
// leaving stops the answer being typed.
#include <any>
#include <memory>
#include <optional>
#include <string>

#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/ProItemData.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ListView.h"
#include "platform/ui/ScrollArea.h"
#include "platform/ui/Text.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class ChatAIThirdView : public ViewBase {
 public:
  static constexpr const char* kWaitTip = "请等待问题返回后再进行其他操作";
  static constexpr const char* kEmptyTip = "消息不能为空";
  static constexpr const char* kContinueText = "继续";
  static constexpr const char* kShowSuffix = "_SHOW";
  // Item templates of the list: the assistant side first, the user side second.
  static constexpr const char* kLeftTemplate = "LeftItem";
  static constexpr const char* kRightTemplate = "RightItem";

  std::shared_ptr<::ChatMsgDataMgr> chatMsgDataMgr;
  std::shared_ptr<::ChatServerMsgMgr> chatServerMsgMgr;
  std::optional<ProItemData> mItemData;
  platform::ui::ListView mListView;
  platform::ui::ScrollArea m_ChatScrollView_ScrollRect;
  platform::ui::Button m_backBtn_Button;
  platform::ui::TextElement m_titleTex_Text;
  platform::ui::Button m_SendBtn_Button;
  platform::ui::InputField m_msgInput_InputField;
  platform::ui::Node m_ChatScrollView_RectTransform;
  platform::ui::Node m_continueBg_Object;
  platform::ui::Button m_newChatBtn_Button;
  platform::ui::Button m_continueBtn_Button;

  // The stored flag of an expert that has been shown: its model key + "_SHOW".
  static std::string ShowKey(const std::string& modelKey) { return modelKey + kShowSuffix; }

  void CheckLocalData();
  void AddDefaultQuestion();
  void OnChat();
  void SendChat(const std::string& msg);
  void InputClickFun(const std::any& data);
  void Back();
  void OnContinueChatFun();
  void NewChatFun();
  void ErrorCallBack(ZarnGame::HttpCallBackArgs* /*obj*/) {}
  void CallBackFun() {}
  platform::ui::ListItem OnGetItemByIndex(platform::ui::ListView& listView, int index);
  void StartFun();
  void GetDataFun();
  void CompleteFun();
  void ReasonLengthFun();
  void ReasonStopFun();

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void Hide(const std::any& data) override;

 private:
  void InitComponent();
  void InitFun();
  bool Busy();
  // The continue panel goes, and with it the pending continuation.
  void EndContinueOffer();
  // A question that got no verdict comes back into the empty input, to be sent again.
  void RestoreQuestion(const std::string& question);
};

}  // namespace ZarnGame::UI
