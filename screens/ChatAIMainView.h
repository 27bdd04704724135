#pragma once
// The main chat: the preset cards and the saved history, the question input and the
// answers typed out; a panel offers to continue an answer the model cut for length.
// Return in the input sends, Shift+Return breaks the line; the input grows with its
// lines and tips at 200 characters (DetectLineWrap).
#include <any>
#include <memory>

#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ListView.h"
#include "platform/ui/ScrollArea.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class ChatAIMainView : public ViewBase {
 public:
  static constexpr const char* kWaitTip = "请等待问题返回后再进行其他操作";
  static constexpr const char* kEmptyTip = "消息不能为空";
  static constexpr const char* kContinueText = "继续";
  // Item templates of the list: the assistant side first, the user side second.
  static constexpr const char* kLeftTemplate = "LeftItem";
  static constexpr const char* kRightTemplate = "RightItem";

  platform::ui::ListView mListView;
  std::shared_ptr<::ChatMsgDataMgr> mChatMsgDataMgr;
  std::shared_ptr<::ChatServerMsgMgr> chatServerMsgMgr;
  platform::ui::ScrollArea m_ChatScrollView_ScrollRect;
  platform::ui::Button m_RefreshBtn_Button;
  platform::ui::Node m_ChatScrollView_RectTransform;
  platform::ui::Button m_SettingBtn_Button;
  platform::ui::Button m_SubsBtn_Button;
  platform::ui::Button m_newChatBtn_Button;
  platform::ui::Button m_continueBtn_Button;
  platform::ui::Node m_continueBg_Object;
  platform::ui::Node m_msgInputBg_RectTransform;
  platform::ui::InputField m_msgInput_InputField;
  platform::ui::Button m_SendBtn_Button;

  const std::shared_ptr<::ChatMsgDataMgr>& ChatMsgDataMgr() const { return mChatMsgDataMgr; }

  void OnChat();
  void SendChat(const std::string& msg);
  void InputClickFun(const std::any& data);
  void OnContinueChatFun();
  void NewChatFun();
  void OnSubs();
  void OnSetting();
  void ErrorCallBack(ZarnGame::HttpCallBackArgs* obj);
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

 private:
  void InitComponent();
  void InitFun();
  // Scrolls to the newest message of a history that has one.
  void ShowNewest();
  bool Busy();
  // The continue panel goes, and with it the pending continuation: the two never part.
  void EndContinueOffer();
  // A question that got no verdict comes back into the empty input, to be sent again.
  void RestoreQuestion(const std::string& question);
};

}  // namespace ZarnGame::UI
