#pragma once
// The main chat: the preset cards and the saved history, the question input and the
// answers typed out; a panel offers to continue an answer the model cut for length.
// Return in the input sends, Shift+Return breaks the line; the input grows with its
// lines and tips at 200 characters (DetectLineWrap).
#include <any>

#include "platform/ui/Button.h"
#include "screens/ChatScreen.h"

namespace ZarnGame::UI {

class ChatAIMainView : public ChatScreen {
 public:
  platform::ui::Button m_RefreshBtn_Button;
  platform::ui::Button m_SettingBtn_Button;
  platform::ui::Button m_SubsBtn_Button;
  platform::ui::Button m_HistoryBtn_Button;
  platform::ui::Node m_msgInputBg_RectTransform;

  void OnSubs();
  // The conversation list, over the main chat.
  void OnHistory();
  // Starts a new conversation in the main chat (the list's 新对话; a key may call it too).
  void NewConversation();
  // Shows the conversation the history now holds, at its pair `pairIndex` (-1: its newest).
  void ShowConversation(int pairIndex);
  // Whether the window is wide enough for the conversation list beside the chat.
  bool Beside() const;
  void OnSetting();
  void ErrorCallBack(ZarnGame::HttpCallBackArgs* obj) override;

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void OnListReady() override;

 private:
  void InitComponent();
  platform::ui::Node m_bg;
  // Scrolls to the newest message of a history that has one.
  void ShowNewest();
};

}  // namespace ZarnGame::UI
