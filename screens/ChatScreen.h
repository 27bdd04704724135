#pragma once
// What the main chat and the expert chat share: the message list and its items, the
// question input (Return sends, Shift+Return breaks the line, the input grows with its
// lines and tips at 200 characters), sending a question of the conversation shown, the
// answer's reactions on the screen while it is typed, and the panel that offers to
// continue an answer the model cut for length. Each screen brings its own element paths,
// mode and rules.
#include <any>
#include <memory>
#include <string>

#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/ExchangeOutcome.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ListView.h"
#include "platform/ui/ScrollArea.h"
#include "platform/ui/Text.h"
#include "screens/TypingBoard.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class ChatScreen : public ViewBase, public ExchangeListener {
 public:
  static constexpr const char* kWaitTip = "请等待问题返回后再进行其他操作";
  static constexpr const char* kEmptyTip = "消息不能为空";
  static constexpr const char* kContinueText = "继续";
  // The send button's text, and its text while an answer types.
  static constexpr const char* kSendText = "发送";
  static constexpr const char* kStopText = "停止";
  // Item templates of the list: the assistant side first, the user side second.
  static constexpr const char* kLeftTemplate = "LeftItem";
  static constexpr const char* kRightTemplate = "RightItem";

  ~ChatScreen() override;

  platform::ui::ListView mListView;
  std::shared_ptr<::ChatMsgDataMgr> mChatMsgDataMgr;
  std::shared_ptr<::ChatServerMsgMgr> chatServerMsgMgr;
  platform::ui::ScrollArea m_ChatScrollView_ScrollRect;
  platform::ui::Node m_ChatScrollView_RectTransform;
  platform::ui::Button m_newChatBtn_Button;
  platform::ui::Button m_continueBtn_Button;
  platform::ui::Node m_continueBg_Object;
  platform::ui::InputField m_msgInput_InputField;
  platform::ui::Button m_SendBtn_Button;
  platform::ui::TextElement m_SendText;

  const std::shared_ptr<::ChatMsgDataMgr>& ChatMsgDataMgr() const { return mChatMsgDataMgr; }
  // The conversation shown: every question goes with its ids.
  const Conversation& ShownConversation() const { return m_Conversation; }
  // A preset card starts a conversation of its own.
  void StartConversation(Conversation conversation) { m_Conversation = std::move(conversation); }
  // An answer is awaited or typed: leaving would lose it, so the screen is not left.
  bool AwaitsAnswer() const { return mChatMsgDataMgr && mChatMsgDataMgr->isAnswer; }
  // The dots and typing tasks of this screen's bubbles.
  const std::shared_ptr<TypingBoard>& Typing() const { return m_Typing; }

  void OnChat();
  void SendChat(const std::string& msg);
  void InputClickFun(const std::any& data);
  void OnContinueChatFun();
  void NewChatFun();
  // Asks a question again as a new pair after the last (regenerating its answer); the
  // pairs before stay as they are.
  void AskAgain(const std::string& question);
  // Puts a question asked before into the input, to be changed and sent as a new pair.
  void EditQuestion(const std::string& question);
  static constexpr const char* kEditTip = "问题已放入输入框，修改后发送";
  platform::ui::ListItem OnGetItemByIndex(platform::ui::ListView& listView, int index);

  // ---- the answer's reactions on the screen, called by the item that types it
  void StartFun();
  void GetDataFun();
  // The answer starts to type: the send button stops it until it has ended.
  void TypingFun();
  // Stops the answer typing; what it shows stays, marked stopped.
  void StopAnswer();
  bool OffersStop() const { return m_OffersStop; }
  void CompleteFun();
  void ReasonLengthFun();
  void ReasonStopFun();

  // ExchangeListener: the items await the outcome themselves; a question that got no
  // verdict comes back into the empty input, to be sent again.
  void OnOutcome(const ExchangeOutcome& /*outcome*/) override {}
  void OnUnsent(const std::string& question) override;

 protected:
  // Sets up the exchange, the store and the list of this screen's mode; the elements
  // (InitComponent) are found before. `inputBg` grows with the input's lines.
  void InitChat(QuestionPostionEnum mode, const platform::ui::Node& inputBg, const char* name);
  // The list is set up and its scroll listener in place.
  virtual void OnListReady() {}
  // The action the allowance check takes the user back with.
  virtual std::function<void()> BackAction() { return nullptr; }
  // The pre-answer call's error hook.
  virtual void ErrorCallBack(ZarnGame::HttpCallBackArgs* /*args*/) {}
  // Stops the answer being typed and the dots on the bubbles.
  void StopTyping();
  bool Busy();
  // The continue panel goes, and with it the pending continuation: the two never part.
  void EndContinueOffer();

  Conversation m_Conversation;
  // Items of the main chat take their type from the list (its cards start conversations).
  bool m_MarksItemsAsChat = false;
  bool m_OffersStop = false;
  void OfferStop(bool on);

 private:
  std::shared_ptr<TypingBoard> m_Typing = std::make_shared<TypingBoard>();
};

}  // namespace ZarnGame::UI
