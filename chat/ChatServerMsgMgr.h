#pragma once
// One chat screen's question and answer exchange: the allowance check, moderation, the
// pre-answer call that opens an answer slot, the answer call with the conversation
// context, and a watchdog that ends the wait after 61 seconds of frame time. Main and
// expert chat answers go into the screen's message store; the creation screen gets the
// whole answer record through its hook.
//
// One exchange runs at a time per screen. A new exchange supersedes the one before: what
// still arrives for an older one is dropped (its allowance counts are still applied), so
// a late answer never lands under the next question, nor turns newer counts back.
//
// Every exchange ends: with an answer, the moderation verdict, a failure (the app server
// answered badly or could not be reached, or the moderation service gave no verdict) or
// the time-out; FailureText says what to show for the last three. After the time-out
// nothing more is sent. The answer goes into the placeholder added with the question;
// a question added without one (no questions left) gets an answer bubble of its own, so
// the question itself is never written over.
#include <functional>
#include <memory>
#include <string>

#include "chat/AnswerTexts.h"
#include "chat/ChatEnums.h"
#include "chat/ChatMsgDataMgr.h"
#include "net/HttpCallBackArgs.h"
#include "net/SerParaAppend.h"
#include "net/ServerSheets.h"
#include "platform/core/Task.h"

class ChatServerMsgMgr {
 public:
  using SuccessCallBack = std::function<void(const AnswerData&)>;
  using FailCallBack = std::function<void(const std::string&)>;
  using ErrorCallBack = std::function<void(ZarnGame::HttpCallBackArgs*)>;
  using UnsentCallBack = std::function<void(const std::string&)>;

  static constexpr const char* kSensitiveText = AnswerTexts::Sensitive;
  static constexpr const char* kServerError = "Server_Error";
  static constexpr const char* kAwaitViewPath = "UI/TIP_UI_UP/AwaitView";

  ChatServerMsgMgr(QuestionPostionEnum questionPostionEnum, SuccessCallBack success = {}, FailCallBack error = {});
  ~ChatServerMsgMgr();
  ChatServerMsgMgr(const ChatServerMsgMgr&) = delete;
  ChatServerMsgMgr& operator=(const ChatServerMsgMgr&) = delete;

  std::string currentQuestion;
  std::function<void()> m_Action;  // kept, never called
  SuccessCallBack m_CallBack;      // creation screen: the whole answer record
  FailCallBack m_FailCallBack;     // creation screen: "Server_Error", or the moderation outcome's text
  ErrorCallBack m_ErrorCallBack;   // error hook of the pre-answer call
  // The question got no verdict (the moderation service stayed unreachable): the screen
  // offers it again, e.g. puts it back into its input.
  UnsentCallBack m_UnsentCallBack;
  std::shared_ptr<ChatMsgDataMgr> m_ChatMsgDataMgr;
  float m_Show_Font_Speed = 0.1f;  // seconds per typed character
  float m_CurrentTime = 0;
  QuestionPostionEnum mQuestionPostionEnum;

  bool IsGetServerMsg() const { return m_IsGetServerMsg; }
  bool OutTime() const { return m_OutTime; }
  // The running exchange ended with a failure (also when nothing could be reached).
  bool ErrorServer() const { return m_ErrorServer; }
  void SetErrorServer(bool on) { m_ErrorServer = on; }
  // The failure was that the app server or the moderation service could not be reached.
  bool NetworkFailure() const { return m_NetworkFailure; }
  // What the answer bubble shows for how the exchange ended: the time-out, network or
  // server failure text; empty while it runs or when it ended with text to show.
  std::string FailureText() const;

  // ---- class-wide: the conversation ids of the three modes, not stored
  // The conversation ids of each mode: written by the screens when a conversation starts
  // (a new chat id, the expert's role and model); read by the exchange for every question.
  static inline std::string m_chat_chatID, m_chat_role_id, m_chat_question_model_id;
  static inline std::string m_pro_chatID, m_pro_role_id, m_pro_question_model_id;
  static inline std::string m_content_chatID, m_content_role_id, m_content_question_model_id;
  // The action of the latest Chat call; the server pop-up's buttons use it.
  static inline std::function<void()> back_Action;
  static constexpr int m_Out_Time = 61;

  // A new conversation id: 6 characters from digits and ASCII letters.
  static std::string NewChatID();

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
  // The watchdog of the running exchange.
  platform::Task<> CheckOutTime();

  // Tests: the class-wide state back to its start.
  static void ResetStatics();

 private:
  // Handlers bound to this exchange: they do nothing once the object is gone, and only
  // the allowance counts once a newer exchange started.
  ZarnGame::HttpSendDataCallBack Bind(void (ChatServerMsgMgr::*handler)(ZarnGame::HttpCallBackArgs*));
  void ApplyAnswerCounts(ZarnGame::HttpCallBackArgs* args, int exchange);
  bool InListMode() const { return CheckQuestionEnum(); }
  bool ExpertClosed() const;
  // Ends the running exchange with a failure (unless it has ended already).
  void EndWithFailure(bool unreachable);
  // The message this exchange's answer goes into; in a list without a placeholder for
  // this question, a new answer bubble.
  ChatMsgDataMgr::ChatMsgPtr AnswerBubble();

  bool m_OutTime = false;
  bool m_IsGetServerMsg = false;
  bool m_ErrorServer = false;
  bool m_NetworkFailure = false;
  std::string m_AskedProModel;  // the expert shown when the question was asked
  ChatMsgDataMgr::ChatMsgPtr m_Placeholder;  // the answer bubble of the running exchange
  int m_Exchange = 0;  // counts exchanges; handlers and watchdogs of older ones stand down
  int m_CountsFrom = 0;  // the exchange whose answer gave the allowance counts last
  std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};
