#pragma once
#include <cstdint>
// The creation screen of one template: a word count and a description in, one generated
// text out. The exchange runs in the creation mode (no context, no history); a waiting
// overlay covers the screen until its outcome: the answer, a failure or the time-out. Every showing
// starts a new creation conversation with empty inputs and no result.
#include <any>
#include <memory>
#include <string>

#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/ExchangeOutcome.h"
#include "chat/GridDataSourceMgr.h"
#include "platform/core/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "ui/TipMsg.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class ChatAISecondView : public ViewBase, public ExchangeListener {
 public:
  static constexpr const char* kNoCountTip = "请输入字数";
  static constexpr const char* kNoContentTip = "请输入";  // + the template's example title
  static constexpr const char* kTooFewTip = "字数长度应该大于10";
  static constexpr const char* kTooManyTip = "字数长度过长";
  static constexpr const char* kCountPlaceholder = "请输入字数 (<{0})";
  static constexpr const char* kEmptyAnswerTip = "服务器返回答案为空,获取答案失败，请稍后再试";
  static constexpr const char* kWaitTip = TipMsg::WaitAnswer;
  static constexpr int kMinWords = 10;
  // Digits the word count takes: every count that fits is readable as a number.
  static constexpr int kCountDigits = 9;

  ~ChatAISecondView() override;

  std::shared_ptr<GridDataSourceMgr::ItemData> itemData;
  std::shared_ptr<::ChatServerMsgMgr> chatServerMsgMgr;
  std::shared_ptr<::ChatMsgDataMgr> chatMsgDataMgr;
  platform::ui::InputField m_NumInput_InputField;
  platform::ui::TextElement m_contentTitle_Text;
  platform::ui::Button m_CopyBtn_Button;
  platform::ui::Button m_generatorBtn_Button;
  platform::ui::InputField m_contentInput_InputField;
  platform::ui::TextElement m_generatorContent_Text;
  platform::ui::Node m_generatorBtn_Object;
  platform::ui::Node m_Content_Object;
  platform::ui::Node m_Content_RectTransform;
  platform::ui::Button m_ShareBtn_Button;
  platform::ui::Button m_RegenBtn_Button;
  platform::ui::Button m_ExitBtn_Button;
  platform::ui::TextElement m_Title_Text;

  // The tip for the entered word count and description, in the order they are checked;
  // empty when they may be sent. A description of white space alone is no description.
  static std::string CheckInput(const std::string& count, const std::string& content,
                                const GridDataSourceMgr::ItemData& item);

  void OnShow(const std::any& data);
  void OnHide(const std::any& data);
  void OnGeneratorFun();
  // How the generation ended: the result shown, or the overlay gone with the tip of why.
  void OnOutcome(const ExchangeOutcome& outcome) override;
  // Shows the result; `keep` stores it as a pair of this visit's conversation.
  static platform::Task<> ServerMsg(platform::Handle<ChatAISecondView> self, std::string answer, bool keep = true);
  // The pre-answer call's error hook.
  void ErrorCallBack(ZarnGame::HttpCallBackArgs* /*obj*/) {}
  void CallBackFun() {}
  // The conversation of this showing: every showing starts a new one.
  const Conversation& ShownConversation() const { return m_Conversation; }
  // A generation is under way: its result would be lost (and its question spent) if the
  // user left, so leaving is refused until it ends.
  bool AwaitsAnswer() const { return chatServerMsgMgr && chatServerMsgMgr->Awaiting(); }
  // Refuses with the waiting tip while a generation is under way.
  bool Busy() const;
  void OnCopyFun();
  void OnShareFun();
  // 重新生成: the same request again; the new result is another pair of the conversation.
  void OnRegenerateFun();
  void OnExitFun();
  // Shows a stored result of this template's conversation: the pair holding message `at`
  // (0: the newest), its request in the inputs, so that 重新生成 asks it again and keeps
  // the new result in the same conversation.
  void ShowStored(int64_t conversation, int64_t at);

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;
  void Hide(const std::any& data) override;

 private:
  void InitComponent();
  void InitFun();
  void ClearResult();
  static void HideAwait();
  void Generate(const std::string& count, const std::string& content);
  Conversation m_Conversation;
  // What the last request asked, and the stored conversation of this visit (0: none yet).
  std::string m_askedCount, m_askedContent;
  int64_t m_creation = 0;
};

}  // namespace ZarnGame::UI
