#pragma once
// One chat screen's question and answer exchange: the allowance check, moderation, the
// pre-answer call that opens an answer slot, the answer call with the conversation
// context, and a watchdog that ends the wait after 61 seconds of frame time. Main and
// expert chat answers go into the screen's message store; the creation screen gets the
// answer with the outcome.
//
// One exchange runs at a time per screen. A new exchange supersedes the one before: what
// still arrives for an older one is dropped (its allowance counts are still applied), so
// a late answer never lands under the next question, nor turns newer counts back.
//
// Every exchange ends: with an answer, the moderation verdict, a failure (the app server
// answered badly or could not be reached, or the moderation service gave no verdict) or
// the time-out: one ExchangeOutcome, which the screen or its item awaits or hears. After
// the time-out nothing more is sent. The answer goes into the placeholder added with the question;
// a question added without one (no questions left) gets an answer bubble of its own, so
// the question itself is never written over. A question that goes to the answer call
// (which spends it) is saved in the history at once, unanswered, and its answer completes
// it: a failure or the app's end leaves the question there, shown with the failure.
// A failure the server explains carries its reason, which the user reads (once: the
// request engine has shown it as a tip) in place of the usual failure text. A session
// the server refuses is no such failure at first: the exchange signs in again silently,
// once, and asks again with a fresh slot.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chat/AnswerTexts.h"
#include "chat/ChatEnums.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ExchangeOutcome.h"
#include "net/HttpCallBackArgs.h"
#include "net/SerParaAppend.h"
#include "net/ServerSheets.h"
#include "platform/core/Awaitables.h"
#include "platform/core/Task.h"

class ChatServerMsgMgr {
 public:
  using ErrorCallBack = std::function<void(ZarnGame::HttpCallBackArgs*)>;

  static constexpr const char* kSensitiveText = AnswerTexts::Sensitive;
  static constexpr const char* kAwaitViewPath = "UI/TIP_UI_UP/AwaitView";

  explicit ChatServerMsgMgr(QuestionPostionEnum questionPostionEnum);
  ~ChatServerMsgMgr();
  ChatServerMsgMgr(const ChatServerMsgMgr&) = delete;
  ChatServerMsgMgr& operator=(const ChatServerMsgMgr&) = delete;

  std::string currentQuestion;
  std::function<void()> m_Action;  // kept, never called
  ErrorCallBack m_ErrorCallBack;   // error hook of the pre-answer call
  std::shared_ptr<ChatMsgDataMgr> m_ChatMsgDataMgr;
  float m_Show_Font_Speed = 0.1f;  // seconds per typed character
  float m_CurrentTime = 0;
  QuestionPostionEnum mQuestionPostionEnum;

  // Hears every outcome of this conversation as it is set; also the unsent questions.
  // The listener detaches itself before it goes.
  void SetListener(ExchangeListener* listener) { m_Listener = listener; }
  // The outcome of the running (or last) exchange, to await: it resumes inside the frame
  // in which the exchange ended, or the next one.
  platform::Completion<ExchangeOutcome> Outcome() const { return m_Outcome; }
  // How the running (or last) exchange ended; nothing while it runs.
  const std::optional<ExchangeOutcome>& Result() const { return m_Result; }
  // An exchange has started and has not ended yet.
  bool Awaiting() const { return m_Exchange > 0 && !m_Result; }
  // Ends the running exchange with this outcome, unless it has ended already.
  void Finish(ExchangeOutcome outcome);

  static constexpr int m_Out_Time = 61;

  // A new conversation id: 6 characters from digits and ASCII letters.
  static std::string NewChatID();
  // The pre-answer ids of a question of this conversation in this mode.
  SerParaAppend::PreAnswerData PreAnswerOf(const Conversation& conversation, int tokenLimit = 0) const;

  // Runs one exchange; the screens start it without awaiting it.
  platform::Task<> Chat(std::string msg, SerParaAppend::PreAnswerData preAnswerData, std::function<void()> callBack,
                        std::shared_ptr<ChatMsgDataMgr> chatMsgDataMgr, ErrorCallBack errorCallBack,
                        std::function<void()> action);
  // Main and expert chat: the modes whose answers go into a message list.
  bool CheckQuestionEnum() const;
  void CallBackFun(ZarnGame::HttpCallBackArgs* args);
  void AnswerCallBack(ZarnGame::HttpCallBackArgs* args);
  // Error hook of the answer call: an error answer, an unusable one, or no answer at all.
  void AnswerErrorFun(ZarnGame::HttpCallBackArgs* args);
  void ChatMainListFun(const AnswerData& answerData);
  void SetFontSpeed();
  // Starts a new exchange (a fresh outcome) and is its watchdog: at 61 seconds of frame
  // time it ends the exchange as timed out.
  platform::Task<> CheckOutTime();

 private:
  // Handlers bound to this exchange: they do nothing once the object is gone, and only
  // the allowance counts once a newer exchange started.
  ZarnGame::HttpSendDataCallBack Bind(void (ChatServerMsgMgr::*handler)(ZarnGame::HttpCallBackArgs*));
  void ApplyAnswerCounts(ZarnGame::HttpCallBackArgs* args, int exchange);
  bool InListMode() const { return CheckQuestionEnum(); }
  bool ExpertClosed() const;
  bool TimedOut() const { return m_Result && m_Result->kind == ExchangeOutcome::Kind::TimedOut; }
  // Ends the running exchange with a failure (unless it has ended already); `reason`, the
  // server's own, is what the user reads instead of the usual failure text.
  void EndWithFailure(bool unreachable, std::string reason = {});
  // The same for a failed request: the network's, or the server's, with the reason the
  // server gave (the request engine has shown it as a tip already).
  void EndWithRequestFailure(const ZarnGame::HttpCallBackArgs* args);
  // The message this exchange's answer goes into; in a list without a placeholder for
  // this question, a new answer bubble.
  ChatMsgDataMgr::ChatMsgPtr AnswerBubble();
  // The pre-answer call of the running exchange.
  void SendPreAnswer();
  // A refused session, the first of this exchange: signs in again, then sends the
  // pre-answer again (or ends with the refusal when no identity came). False for any
  // other failure, which is the caller's to end with.
  bool HealIdentity(const ZarnGame::HttpCallBackArgs* args);

  ExchangeListener* m_Listener = nullptr;
  platform::Completion<ExchangeOutcome> m_Outcome;
  std::optional<ExchangeOutcome> m_Result;
  std::string m_AskedProModel;  // the expert shown when the question was asked
  ChatMsgDataMgr::ChatMsgPtr m_Placeholder;  // the answer bubble of the running exchange
  // The running exchange's pair in the saved history, kept from the moment the question
  // goes to the answer call (which spends it) and completed by the answer.
  QuestionAppend::QuestionQueuePtr m_SentPair;
  SerParaAppend::PreAnswerData m_PreAnswerData;  // the running exchange's
  bool m_ReLoggedIn = false;  // the running exchange signed in again already
  int m_Exchange = 0;  // counts exchanges; handlers and watchdogs of older ones stand down
  int m_CountsFrom = 0;  // the exchange whose answer gave the allowance counts last
  std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};
