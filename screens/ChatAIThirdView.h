#pragma once
// The chat with one expert: like the main chat, but every question goes with the expert's
// role and model, and the context and the saved history are the expert's own (keyed by
// the expert's title without white space). The first visit of an expert shows its
// opening question and answer. Each opening is a new conversation on the server side;
// leaving stops the answer being typed.
#include <any>
#include <optional>
#include <string>

#include "chat/ProItemData.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/ChatScreen.h"

namespace ZarnGame::UI {

class ChatAIThirdView : public ChatScreen {
 public:
  static constexpr const char* kShowSuffix = "_SHOW";

  std::optional<ProItemData> mItemData;
  platform::ui::Button m_backBtn_Button;
  platform::ui::Button m_NewConvBtn_Button;
  platform::ui::TextElement m_titleTex_Text;

  // The stored flag of an expert that has been shown: its model key + "_SHOW".
  static std::string ShowKey(const std::string& modelKey) { return modelKey + kShowSuffix; }

  void CheckLocalData();
  void AddDefaultQuestion();
  void Back();
  // 新对话: another conversation with the same expert, starting with its opening pair; the
  // one before stays in the conversation list's store.
  void NewConversation();
  // The next showing opens the expert's history at its pair `pairIndex` (a search hit)
  // rather than at its newest.
  void OpenAtPair(int pairIndex) { m_openAtPair = pairIndex; }

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void Hide(const std::any& data) override;
  std::function<void()> BackAction() override;

 private:
  void InitComponent();
  int m_openAtPair = -1;
};

}  // namespace ZarnGame::UI
