#include "chat/ChatServerMsgMgr.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "chat/XunFei.h"
#include "net/HttpManager.h"
#include "net/RequestWeb.h"
#include "net/SAccount.h"
#include "net/ServerPara.h"
#include "net/UserData.h"
#include "net/WWWFormUtil.h"
#include "platform/core/Engine.h"
#include "support/ExtendUtil.h"
#include "support/JsonText.h"
#include "support/Log.h"
#include "support/StringExtends.h"
#include "support/Singletons.h"

using ZarnGame::HttpCallBackArgs;
using ZarnGame::Log;
namespace Notices = ZarnGame::Notices;

namespace {

// Builds the form of a body; nothing (logged without the body, which carries the token)
// when the body cannot be made.
std::optional<platform::net::Form> FormOf(const std::function<std::string()>& body, const char* what) {
  try {
    return ZarnGame::WWWFormUtil::CustomData(body());
  } catch (const std::exception& e) {
    Log::E("ChatServerMsgMgr: the {0} body could not be made: {1}", what, e.what());
    return std::nullopt;
  }
}

// A count of the answer record as a whole number: nothing when the member is absent or
// reads as no number (true, an object, "abc"), so that the stored count stays.
std::optional<int> CountOf(const nlohmann::json& data, const char* name) {
  if (!data.is_object()) return std::nullopt;
  auto it = data.find(name);
  if (it == data.end()) return std::nullopt;
  const nlohmann::json& v = *it;
  if (v.is_number_integer() || v.is_number_unsigned() || v.is_number_float()) {
    const double d = v.get<double>();
    if (d != std::trunc(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
      return std::nullopt;
    return static_cast<int>(d);
  }
  if (!v.is_string()) return std::nullopt;
  const std::string& text = v.get_ref<const std::string&>();
  const int n = ExtendUtil::ToInt(text);
  if (n != 0) return n;
  // 0 also stands for "not a number": only a written zero is one.
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  size_t at = first;
  if (text[at] == '+' || text[at] == '-') ++at;
  const size_t end = text.find_last_not_of(" \t\r\n") + 1;
  if (at >= end) return std::nullopt;
  for (size_t i = at; i < end; ++i)
    if (text[i] != '0') return std::nullopt;
  return 0;
}

}  // namespace

ChatServerMsgMgr::ChatServerMsgMgr(QuestionPostionEnum questionPostionEnum, SuccessCallBack success,
                                   FailCallBack error)
    : m_CallBack(std::move(success)), m_FailCallBack(std::move(error)), mQuestionPostionEnum(questionPostionEnum) {}

ChatServerMsgMgr::~ChatServerMsgMgr() = default;

std::string ChatServerMsgMgr::NewChatID() {
  return ZarnGame::StringExtends::GetRandomString(6, true, true, true, false);
}

bool ChatServerMsgMgr::CheckQuestionEnum() const {
  return mQuestionPostionEnum == QuestionPostionEnum::chat || mQuestionPostionEnum == QuestionPostionEnum::pro;
}

bool ChatServerMsgMgr::ExpertClosed() const {
  // Closed, or another expert opened in the same store since the question was asked: the
  // reply belongs to neither the screen nor the history now shown.
  return mQuestionPostionEnum == QuestionPostionEnum::pro &&
         (!m_ChatMsgDataMgr || m_ChatMsgDataMgr->mCurrentProModel.empty() ||
          m_ChatMsgDataMgr->mCurrentProModel != m_AskedProModel);
}

ZarnGame::HttpSendDataCallBack ChatServerMsgMgr::Bind(void (ChatServerMsgMgr::*handler)(HttpCallBackArgs*)) {
  std::weak_ptr<int> alive = m_Alive;
  const int exchange = m_Exchange;
  return [this, alive, exchange, handler](HttpCallBackArgs* args) {
    if (alive.expired()) return;
    if (exchange != m_Exchange) {
      if (handler == &ChatServerMsgMgr::AnswerCallBack) ApplyAnswerCounts(args, exchange);
      Log::W("ChatServerMsgMgr: a reply of an earlier question arrived; dropped");
      return;
    }
    (this->*handler)(args);
  };
}

platform::Task<> ChatServerMsgMgr::Chat(std::string msg, SerParaAppend::PreAnswerData preAnswerData,
                                        std::function<void()> callBack,
                                        std::shared_ptr<ChatMsgDataMgr> chatMsgDataMgr, ErrorCallBack errorCallBack,
                                        std::function<void()> action) {
  if (!CheckChatMgr::InternalCheckChat()) {
    RequestWeb::RequestSubscribeConfig(std::move(action));
    co_return;
  }
  back_Action = action;
  currentQuestion = msg;
  m_Action = std::move(callBack);
  m_ErrorCallBack = std::move(errorCallBack);
  m_ChatMsgDataMgr = std::move(chatMsgDataMgr);
  m_AskedProModel = m_ChatMsgDataMgr ? m_ChatMsgDataMgr->mCurrentProModel : std::string();
  if (msg.empty()) co_return;

  platform::Spawn(CheckOutTime());
  const int exchange = m_Exchange;
  const std::weak_ptr<int> alive = m_Alive;
  const bool listMode = InListMode();
  if (listMode) {
    if (!m_ChatMsgDataMgr) {
      Log::E("ChatServerMsgMgr: no message store for the question");
      co_return;
    }
    const int before = m_ChatMsgDataMgr->TotalItemCount();
    m_ChatMsgDataMgr->AddMessage(currentQuestion, false, nullptr);
    // Without questions left the store adds the question alone.
    if (m_ChatMsgDataMgr->TotalItemCount() == before + 2) m_Placeholder = m_ChatMsgDataMgr->LastMsg();
  } else {
    Notices::ShowView(kAwaitViewPath);
  }

  const ModerationResultEnum verdict = co_await XunFei::Inst()->XunFeiVerdict(currentQuestion);
  if (alive.expired() || exchange != m_Exchange) co_return;
  if (m_OutTime) {
    Log::W("ChatServerMsgMgr: the moderation verdict came after the time-out; nothing more is sent");
    co_return;
  }

  if (verdict == ModerationResultEnum::Unreachable) {
    // No verdict is no rejection: nothing is reported, and the question can go again.
    Notices::ShowTip(AnswerTexts::NetworkFailure, 2.5f);
    EndWithFailure(true);
    if (m_UnsentCallBack) m_UnsentCallBack(currentQuestion);
    if (!listMode && m_FailCallBack) m_FailCallBack(AnswerTexts::NetworkFailure);
    co_return;
  }

  if (verdict == ModerationResultEnum::Pass) {
    auto form = FormOf([&] { return SerParaAppend::GetPreAnswerData(preAnswerData, !listMode); }, "pre-answer");
    if (!form) {
      EndWithFailure(false);
      co_return;
    }
    auto onError = [this, alive, exchange](HttpCallBackArgs* args) {
      if (alive.expired() || exchange != m_Exchange) return;
      if (m_ErrorCallBack) m_ErrorCallBack(args);
      if (m_OutTime || ExpertClosed()) return;
      if (m_FailCallBack) m_FailCallBack(kServerError);
      EndWithFailure(args && args->IsTransportFailure());
    };
    HttpManager::Inst()->GetServerDataWithForm<ChatPreAnswerData>(
        SAccount::preAnswer(), std::move(*form), Bind(&ChatServerMsgMgr::CallBackFun), false, onError);
    co_return;
  }

  if (!listMode) {
    if (m_FailCallBack) m_FailCallBack(kSensitiveText);
    m_IsGetServerMsg = true;
  } else {
    if (auto bubble = AnswerBubble()) {
      bubble->localPreAnswer->question = currentQuestion;
      bubble->mAnswerMsg = kSensitiveText;
      bubble->localPreAnswer->answer = kSensitiveText;
    }
    SetFontSpeed();
    m_IsGetServerMsg = true;
  }
  RequestWeb::RequestFailKeyword(nullptr);
}

std::string ChatServerMsgMgr::FailureText() const {
  if (m_OutTime) return AnswerTexts::TimeOut;
  if (m_NetworkFailure) return AnswerTexts::NetworkFailure;
  if (m_ErrorServer) return AnswerTexts::ServerFailure;
  return {};
}

void ChatServerMsgMgr::EndWithFailure(bool unreachable) {
  if (m_IsGetServerMsg || m_OutTime) return;
  m_ErrorServer = true;
  m_NetworkFailure = unreachable;
  // A question shown without a placeholder still gets its failure text below it.
  if (InListMode()) AnswerBubble();
  m_IsGetServerMsg = true;
}

ChatMsgDataMgr::ChatMsgPtr ChatServerMsgMgr::AnswerBubble() {
  if (m_Placeholder || !InListMode() || !m_ChatMsgDataMgr) return m_Placeholder;
  m_Placeholder = m_ChatMsgDataMgr->AddAnswerPlaceholder();
  return m_Placeholder;
}

void ChatServerMsgMgr::CallBackFun(HttpCallBackArgs* args) {
  if (m_OutTime) return;  // after the time-out nothing more is sent
  std::shared_ptr<ChatPreAnswerData> data;
  if (args && !args->HasError) data = args->Json2T<ChatPreAnswerData>();
  if (!args || args->HasError || args->DataError || !data) {
    if (m_FailCallBack) m_FailCallBack(kServerError);
    EndWithFailure(args && args->IsTransportFailure());
    return;
  }
  if (data->chat_user.empty()) {
    Notices::ShowTipDebug("服务器返回 Chat_User 为空", 2.5f);
    EndWithFailure(false);
    if (m_ErrorCallBack) m_ErrorCallBack(args);
    if (m_FailCallBack) m_FailCallBack(kServerError);
    return;
  }
  if (data->skey.empty()) {
    Notices::ShowTipDebug("服务器返回 Skey 为空", 2.5f);
    EndWithFailure(false);
    if (m_FailCallBack) m_FailCallBack(kServerError);
    if (m_ErrorCallBack) m_ErrorCallBack(args);
    return;
  }
  if (data->HasPopUp()) {
    // The request engine has shown the pop-up; the watchdog ends this exchange.
    Notices::ShowTipDebug("显示弹窗，不请求提问后续接口", 2.5f);
    return;
  }
  if (m_ChatMsgDataMgr) m_ChatMsgDataMgr->questionAppend.ClearAllQuestion();

  std::string question;
  if (!InListMode()) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["user"] = currentQuestion;
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    array.push_back(std::move(entry));
    question = ZarnGame::JsonText::Write(array);
  } else {
    if (!m_ChatMsgDataMgr) {
      Log::E("ChatServerMsgMgr: no message store for the answer");
      EndWithFailure(false);
      return;
    }
    if (m_ChatMsgDataMgr->GetQuestionTotalCount() > 0) {
      for (const auto& pair : m_ChatMsgDataMgr->GetLastQuestionNum(QuestionAppend::MaxSendQuestion)) {
        if (!pair) continue;
        m_ChatMsgDataMgr->AddQuestionContent("user", pair->question);
        m_ChatMsgDataMgr->AddQuestionContent("assistant", pair->answer);
      }
    }
    m_ChatMsgDataMgr->AddQuestionContent("user", currentQuestion);
    question = m_ChatMsgDataMgr->GetQuestionContent();
  }

  const std::string chatUser = data->chat_user, chatId = data->chatId, skey = data->skey;
  auto form = FormOf([&] { return SerParaAppend::AskQuestion(question, chatUser, chatId, skey); }, "answer");
  if (!form) {
    EndWithFailure(false);
    return;
  }
  if (ExpertClosed()) return;  // the expert chat was closed meanwhile
  HttpManager::Inst()->GetServerDataWithForm<AnswerData>(SAccount::answer(), std::move(*form),
                                                         Bind(&ChatServerMsgMgr::AnswerCallBack), false,
                                                         Bind(&ChatServerMsgMgr::AnswerErrorFun));
}

void ChatServerMsgMgr::ApplyAnswerCounts(HttpCallBackArgs* args, int exchange) {
  if (!args || args->HasError || !args->dataBase) return;
  if (exchange < m_CountsFrom) return;  // a later answer's counts are newer
  m_CountsFrom = exchange;
  if (!std::dynamic_pointer_cast<AnswerData>(args->dataBase)) return;
  // The record reads an absent or unreadable count as 0; the answer's own text tells them apart.
  const nlohmann::json envelope = nlohmann::json::parse(args->Value, nullptr, false);
  const nlohmann::json* data = envelope.is_object() && envelope.contains("data") ? &envelope["data"] : nullptr;
  if (!data) return;
  auto& user = GlobalRecords::userData.sUserData;
  if (const auto left = CountOf(*data, "subscribe_daily_num")) {
    if (user) user->subscribe_daily_num = *left;
    CheckChatMgr::Subscribe_Daily_Num = *left;
  }
  if (const auto today = CountOf(*data, "DailyQaCount"); today && user) user->DailyQaCount = *today;
}

void ChatServerMsgMgr::AnswerCallBack(HttpCallBackArgs* args) {
  if (!args || args->HasError) {
    AnswerErrorFun(args);
    return;
  }
  if (ExpertClosed()) return;
  auto data = args->Json2T<AnswerData>();
  if (data) data->answer = ZarnGame::StringExtends::ReplaceStr_Enter(data->answer);
  ApplyAnswerCounts(args, m_Exchange);
  if (m_OutTime) return;  // too late: dropped, the counts above stay applied
  if (args->DataError || !data) {
    if (m_FailCallBack) m_FailCallBack(kServerError);
    EndWithFailure(false);
    return;
  }
  if (data->success == 1 && !data->answer.empty()) {
    if (InListMode())
      ChatMainListFun(*data);
    else if (m_CallBack)
      m_CallBack(*data);
    m_IsGetServerMsg = true;
    return;
  }
  if (data->success == 1) Log::E("ChatServerMsgMgr: the answer record carries no answer");
  if (m_FailCallBack) m_FailCallBack(kServerError);
  EndWithFailure(false);
  Notices::ShowTipDebug("回答失败!!!", 2.5f);
}

void ChatServerMsgMgr::AnswerErrorFun(HttpCallBackArgs* args) {
  if (m_OutTime || ExpertClosed()) return;
  if (m_FailCallBack) m_FailCallBack(kServerError);
  EndWithFailure(args && args->IsTransportFailure());
  Notices::ShowTipDebug("回答失败!!!", 2.5f);
}

void ChatServerMsgMgr::ChatMainListFun(const AnswerData& answerData) {
  auto msg = AnswerBubble();
  if (!msg) {
    Log::E("ChatServerMsgMgr: no message to put the answer in");
    return;
  }
  if (answerData.reason == "length")
    msg->mReason = AnswerReasonEnum::Length;
  else if (answerData.reason == "stop")
    msg->mReason = AnswerReasonEnum::Stop;
  // The counts were taken from the answer as it came (ApplyAnswerCounts): a count it
  // lacks leaves the stored one.
  const std::string& answer = answerData.answer;
  msg->localPreAnswer->question = currentQuestion;
  msg->mAnswerMsg = answer;
  msg->localPreAnswer->answer = answer;
  auto pair = std::make_shared<QuestionAppend::QuestionQueue>();
  pair->question = currentQuestion;
  pair->answer = answer;
  m_ChatMsgDataMgr->AddQueueQuestion(pair);
  SetFontSpeed();
  m_ChatMsgDataMgr->AddQuestionContent("assistant", answer);
}

void ChatServerMsgMgr::SetFontSpeed() {
  int n = 0;
  if (const auto& user = GlobalRecords::userData.sUserData) n = ExtendUtil::ToInt(user->DailyQaCount);
  const GameConfigSheet& config = GlobalRecords::gameConfig;
  const nlohmann::json* field = &config.qa_frequency_700_up;
  if (n >= 0 && n <= 200)
    field = &config.qa_frequency_200;
  else if (n >= 201 && n <= 500)
    field = &config.qa_frequency_200_500;
  else if (n >= 501 && n <= 700)
    field = &config.qa_frequency_500_700;
  m_Show_Font_Speed = ExtendUtil::ToFloat(*field) / 1000.0f;
}

platform::Task<> ChatServerMsgMgr::CheckOutTime() {
  m_CurrentTime = 0;
  m_OutTime = false;
  m_IsGetServerMsg = false;
  m_ErrorServer = false;
  m_NetworkFailure = false;
  m_Placeholder.reset();
  const int exchange = ++m_Exchange;
  const std::weak_ptr<int> alive = m_Alive;
  while (true) {
    if (m_IsGetServerMsg || m_ErrorServer) co_return;
    co_await platform::EndOfFrame();
    if (alive.expired() || exchange != m_Exchange) co_return;
    m_CurrentTime += static_cast<float>(platform::Engine::Inst().DeltaTime());
    if (m_CurrentTime >= static_cast<float>(m_Out_Time)) {
      m_OutTime = true;
      if (m_ChatMsgDataMgr && m_ChatMsgDataMgr->m_CustomOutTimeCallBack) m_ChatMsgDataMgr->m_CustomOutTimeCallBack();
      co_return;
    }
  }
}

void ChatServerMsgMgr::ResetStatics() {
  m_chat_chatID.clear();
  m_chat_role_id.clear();
  m_chat_question_model_id.clear();
  m_pro_chatID.clear();
  m_pro_role_id.clear();
  m_pro_question_model_id.clear();
  m_content_chatID.clear();
  m_content_role_id.clear();
  m_content_question_model_id.clear();
  back_Action = nullptr;
}

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { ChatServerMsgMgr::ResetStatics(); });
}  // namespace
