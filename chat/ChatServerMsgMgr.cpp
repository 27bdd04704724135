#include "chat/ChatServerMsgMgr.h"

#include <nlohmann/json.hpp>

#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "chat/XunFei.h"
#include "net/HttpManager.h"
#include "net/PayConfirm.h"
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

using ZarnGame::HttpCallBackArgs;
using ZarnGame::Log;
namespace Notices = ZarnGame::Notices;

namespace {

// Builds the form of a body; nothing (logged without the body, which carries the token)
// when the body cannot be made.
std::optional<platform::net::Form> FormOf(const std::function<std::string()>& body, const char* what) {
  try {
    // The body is made inside the try as well, so an exception from either step ends as nullopt
    // and the callers can fail the exchange in the ordinary way.
    return ZarnGame::WWWFormUtil::CustomData(body());
  } catch (const std::exception& e) {
    Log::E("ChatServerMsgMgr: the {0} body could not be made: {1}", what, e.what());
    return std::nullopt;
  }
}

AnswerReasonEnum ReasonOf(const std::string& reason) {
  if (reason == "length") return AnswerReasonEnum::Length;
  if (reason == "stop") return AnswerReasonEnum::Stop;
  return AnswerReasonEnum::NONE;
}

}  // namespace

ChatServerMsgMgr::ChatServerMsgMgr(QuestionPostionEnum questionPostionEnum) : mQuestionPostionEnum(questionPostionEnum) {}

ChatServerMsgMgr::~ChatServerMsgMgr() = default;

std::string ChatServerMsgMgr::NewChatID() {
  return ZarnGame::StringExtends::GetRandomString(6, true, true, true, false);
}

SerParaAppend::PreAnswerData ChatServerMsgMgr::PreAnswerOf(const Conversation& conversation, int tokenLimit) const {
  return {conversation.roleId, conversation.modelId, conversation.chatId, QuestionPostionName(mQuestionPostionEnum),
          tokenLimit};
}

bool ChatServerMsgMgr::CheckQuestionEnum() const {
  return mQuestionPostionEnum == QuestionPostionEnum::chat || mQuestionPostionEnum == QuestionPostionEnum::pro;
}

// Outside the expert mode the result is always false. The keys alone are compared, so closing an
// expert and opening the same one again before the reply arrives counts as still open.
bool ChatServerMsgMgr::ExpertClosed() const {
  // Closed, or another expert opened in the same store since the question was asked: the
  // reply belongs to neither the screen nor the history now shown.
  return mQuestionPostionEnum == QuestionPostionEnum::pro &&
         (!m_ChatMsgDataMgr || m_ChatMsgDataMgr->mCurrentProModel.empty() ||
          m_ChatMsgDataMgr->mCurrentProModel != m_AskedProModel);
}

// Wraps a member handler for a call that may outlive this object or this exchange. The exchange
// number is recorded when Bind is called, so bind at the moment of sending and don't keep the
// result for a later question.
ZarnGame::HttpSendDataCallBack ChatServerMsgMgr::Bind(void (ChatServerMsgMgr::*handler)(HttpCallBackArgs*)) {
  std::weak_ptr<int> alive = m_Alive;
  const int exchange = m_Exchange;
  return [this, alive, exchange, handler](HttpCallBackArgs* args) {
    // Has to come first: m_Exchange is a member, and reading it through a dead this would be
    // invalid. The weak pointer is a copy held by the lambda itself, so it can be tested at any
    // time.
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
  if (CheckChatMgr::AwaitingPayment()) {
    Notices::ShowTip(PayConfirm::kPendingTip, 2.5f);
    // The question goes back to the input, to be sent once the membership is known.
    if (m_Listener) {
      m_Listener->OnUnsent(msg);
      m_Listener->OnOutcome(ExchangeOutcome::Refused(ExchangeOutcome::Refusal::NoAllowance));
    }
    co_return;
  }
  if (!CheckChatMgr::InternalCheckChat()) {
    RequestWeb::RequestSubscribeConfig(std::move(action));
    // Refused before anything was asked: no exchange begins, one still running goes on.
    if (m_Listener) m_Listener->OnOutcome(ExchangeOutcome::Refused(ExchangeOutcome::Refusal::NoAllowance));
    co_return;
  }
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
  if (TimedOut()) {
    Log::W("ChatServerMsgMgr: the moderation verdict came after the time-out; nothing more is sent");
    co_return;
  }

  if (verdict == ModerationResultEnum::Unreachable) {
    // No verdict is no rejection: nothing is reported, and the question can go again.
    Notices::ShowTip(AnswerTexts::NetworkFailure, 2.5f);
    if (m_Listener) m_Listener->OnUnsent(currentQuestion);
    EndWithFailure(true);
    co_return;
  }

  if (verdict == ModerationResultEnum::Pass) {
    m_PreAnswerData = std::move(preAnswerData);
    SendPreAnswer();
    co_return;
  }

  if (listMode) {
    if (auto bubble = AnswerBubble()) {
      bubble->localPreAnswer->question = currentQuestion;
      bubble->mAnswerMsg = kSensitiveText;
      bubble->localPreAnswer->answer = kSensitiveText;
    }
    SetFontSpeed();
  }
  Finish(ExchangeOutcome::Refused(ExchangeOutcome::Refusal::Verdict));
  RequestWeb::RequestFailKeyword(nullptr);
}

void ChatServerMsgMgr::SendPreAnswer() {
  auto form = FormOf([&] { return SerParaAppend::GetPreAnswerData(m_PreAnswerData, !InListMode()); }, "pre-answer");
  if (!form) {
    EndWithFailure(false);
    return;
  }
  std::weak_ptr<int> alive = m_Alive;
  const int exchange = m_Exchange;
  auto onError = [this, alive, exchange](HttpCallBackArgs* args) {
    if (alive.expired() || exchange != m_Exchange) return;
    if (TimedOut() || ExpertClosed()) {
      if (m_ErrorCallBack) m_ErrorCallBack(args);
      return;
    }
    if (HealIdentity(args)) return;
    if (m_ErrorCallBack) m_ErrorCallBack(args);
    EndWithRequestFailure(args);
  };
  HttpManager::Inst()->GetServerDataWithForm<ChatPreAnswerData>(
      SAccount::preAnswer(), std::move(*form), Bind(&ChatServerMsgMgr::CallBackFun), false, onError);
}

bool ChatServerMsgMgr::HealIdentity(const HttpCallBackArgs* args) {
  if (!args || !args->IsIdentityRefused() || m_ReLoggedIn) return false;
  // Once an exchange: a session refused again right after signing in is a failure.
  m_ReLoggedIn = true;
  Log::W("ChatServerMsgMgr: the server refused the session ({0}); signing in again, then asking again",
         args->dataCode);
  const HttpCallBackArgs refused = *args;
  std::weak_ptr<int> alive = m_Alive;
  const int exchange = m_Exchange;
  RequestWeb::RequestSilentReLogin([this, alive, exchange, refused](bool stored) {
    if (alive.expired() || exchange != m_Exchange || TimedOut() || ExpertClosed()) return;
    if (!stored) {
      EndWithRequestFailure(&refused);
      return;
    }
    // The new session's allowance, as a sign-in gives it.
    if (const auto& user = GlobalRecords::userData.sUserData; user && user->Has("subscribe_daily_num"))
      CheckChatMgr::Subscribe_Daily_Num = user->subscribe_daily_num;
    SendPreAnswer();
  });
  return true;
}

void ChatServerMsgMgr::Finish(ExchangeOutcome outcome) {
  if (m_Result) return;
  m_Result = outcome;
  m_Outcome.Set(outcome);
  if (m_Listener) m_Listener->OnOutcome(outcome);
}

void ChatServerMsgMgr::EndWithFailure(bool unreachable, std::string reason) {
  if (m_Result) return;
  // A question shown without a placeholder still gets its failure text below it.
  if (InListMode()) AnswerBubble();
  Finish(ExchangeOutcome::Failed(unreachable ? ExchangeOutcome::Failure::Network : ExchangeOutcome::Failure::Server,
                                 std::move(reason)));
}

void ChatServerMsgMgr::EndWithRequestFailure(const HttpCallBackArgs* args) {
  const bool told = args && args->HasDataError && args->Failure == ZarnGame::HttpFailureType::ServerError;
  EndWithFailure(args && args->IsTransportFailure(), told ? args->DataMsg : std::string());
}

// A bubble made here is remembered, so later calls in the same exchange return it and do not add
// another. The result is null in the creation mode and when there is no store, so callers have to
// check it.
ChatMsgDataMgr::ChatMsgPtr ChatServerMsgMgr::AnswerBubble() {
  if (m_Placeholder || !InListMode() || !m_ChatMsgDataMgr) return m_Placeholder;
  m_Placeholder = m_ChatMsgDataMgr->AddAnswerPlaceholder();
  return m_Placeholder;
}

void ChatServerMsgMgr::CallBackFun(HttpCallBackArgs* args) {
  if (TimedOut()) return;  // after the time-out nothing more is sent
  std::shared_ptr<ChatPreAnswerData> data;
  if (args && !args->HasError) data = args->Json2T<ChatPreAnswerData>();
  if (!args || args->HasError || args->DataError || !data) {
    EndWithRequestFailure(args);
    return;
  }
  if (data->chat_user.empty()) {
    Notices::ShowTipDebug("服务器返回 Chat_User 为空", 2.5f);
    EndWithFailure(false);
    if (m_ErrorCallBack) m_ErrorCallBack(args);
    return;
  }
  if (data->skey.empty()) {
    Notices::ShowTipDebug("服务器返回 Skey 为空", 2.5f);
    EndWithFailure(false);
    if (m_ErrorCallBack) m_ErrorCallBack(args);
    return;
  }
  if (data->HasPopUp()) {
    // The request engine has shown the pop-up; no answer follows, so the wait ends now.
    Notices::ShowTipDebug("显示弹窗，不请求提问后续接口", 2.5f);
    EndWithFailure(false);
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
      // Asked again after a refused session, the question is in the history already.
      const int last = QuestionAppend::MaxSendQuestion + (m_SentPair ? 1 : 0);
      for (const auto& pair : m_ChatMsgDataMgr->GetLastQuestionNum(last)) {
        // A question that got no answer tells the model nothing.
        if (!pair || pair == m_SentPair || pair->answer.empty()) continue;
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
  if (InListMode()) {
    // The answer call spends the question: from here on it stays in the history, so that
    // it is there after a restart even when no answer comes.
    if (!m_SentPair) {
      m_SentPair = std::make_shared<QuestionAppend::QuestionQueue>();
      m_SentPair->question = currentQuestion;
      m_ChatMsgDataMgr->AddQueueQuestion(m_SentPair);
    }
  }
  HttpManager::Inst()->GetServerDataWithForm<AnswerData>(SAccount::answer(), std::move(*form),
                                                         Bind(&ChatServerMsgMgr::AnswerCallBack), false,
                                                         Bind(&ChatServerMsgMgr::AnswerErrorFun));
}

void ChatServerMsgMgr::ApplyAnswerCounts(HttpCallBackArgs* args, int exchange) {
  if (!args || args->HasError || !args->dataBase) return;
  if (exchange < m_CountsFrom) return;  // a later answer's counts are newer
  m_CountsFrom = exchange;
  const auto data = std::dynamic_pointer_cast<AnswerData>(args->dataBase);
  if (!data) return;
  // The record reads an absent or unreadable count as 0; a count it did not read leaves the stored one.
  auto& user = GlobalRecords::userData.sUserData;
  if (data->HasInt("subscribe_daily_num")) {
    if (user) user->subscribe_daily_num = data->subscribe_daily_num;
    CheckChatMgr::Subscribe_Daily_Num = data->subscribe_daily_num;
  }
  if (data->HasInt("DailyQaCount") && user) user->DailyQaCount = data->DailyQaCount;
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
  if (TimedOut()) return;  // too late: dropped, the counts above stay applied
  if (args->DataError || !data) {
    EndWithFailure(false);
    return;
  }
  if (data->success == 1 && !data->answer.empty()) {
    if (InListMode()) ChatMainListFun(*data);
    Finish(ExchangeOutcome::Answered(data->answer, ReasonOf(data->reason)));
    return;
  }
  if (data->success == 1) Log::E("ChatServerMsgMgr: the answer record carries no answer");
  EndWithFailure(false);
  Notices::ShowTipDebug("回答失败!!!", 2.5f);
}

void ChatServerMsgMgr::AnswerErrorFun(HttpCallBackArgs* args) {
  if (TimedOut() || ExpertClosed()) return;
  // Refused before it was answered, the question was not spent: a new slot after signing in.
  if (HealIdentity(args)) return;
  EndWithRequestFailure(args);
  Notices::ShowTipDebug("回答失败!!!", 2.5f);
}

void ChatServerMsgMgr::ChatMainListFun(const AnswerData& answerData) {
  auto msg = AnswerBubble();
  if (!msg) {
    Log::E("ChatServerMsgMgr: no message to put the answer in");
    return;
  }
  if (const AnswerReasonEnum reason = ReasonOf(answerData.reason); reason != AnswerReasonEnum::NONE) msg->mReason = reason;
  // The counts were taken from the answer as it came (ApplyAnswerCounts): a count it
  // lacks leaves the stored one.
  const std::string& answer = answerData.answer;
  msg->localPreAnswer->question = currentQuestion;
  msg->mAnswerMsg = answer;
  msg->localPreAnswer->answer = answer;
  // The pair saved when the question was sent gets its answer.
  auto pair = m_SentPair ? m_SentPair : std::make_shared<QuestionAppend::QuestionQueue>();
  pair->question = currentQuestion;
  pair->answer = answer;
  pair->reason = answerData.reason;
  m_ChatMsgDataMgr->AddQueueQuestion(pair);
  SetFontSpeed();
  m_ChatMsgDataMgr->AddQuestionContent("assistant", answer);
}

// Picks the typing speed by the number of questions asked today: 200 falls in the first band, 201
// in the second, and above 700 the preset last one stays. Without a user record the count is 0, so
// the first band applies. The setting is divided by 1000 to give seconds, so 50 becomes 0.05 per
// character. ChatMainListFun calls this after the answer's counts were applied, so the band
// follows the new count.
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
  m_Outcome = {};
  m_Result.reset();
  m_Placeholder.reset();
  m_SentPair.reset();
  m_ReLoggedIn = false;
  const int exchange = ++m_Exchange;
  const std::weak_ptr<int> alive = m_Alive;
  while (true) {
    if (m_Result) co_return;
    co_await platform::EndOfFrame();
    if (alive.expired() || exchange != m_Exchange) co_return;
    m_CurrentTime += static_cast<float>(platform::Engine::Inst().DeltaTime());
    if (m_CurrentTime >= static_cast<float>(m_Out_Time)) {
      Finish(ExchangeOutcome::TimedOut());
      co_return;
    }
  }
}
