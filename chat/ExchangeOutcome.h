#pragma once
// How one question's exchange ended, the conversation it belongs to, and who hears of it.
// Every exchange ends once: answered, failed, timed out or refused.
#include <string>

#include "chat/AnswerTexts.h"
#include "chat/ChatEnums.h"

struct ExchangeOutcome {
  enum class Kind { Answered, Failed, TimedOut, Refused };
  // Failed: the app server or the moderation service could not be reached, or answered badly.
  enum class Failure { Network, Server };
  // Refused: no questions or videos left (nothing was asked), or the moderation verdict.
  enum class Refusal { NoAllowance, Verdict };

  Kind kind = Kind::Failed;
  // Answered: the answer; refused by the verdict: its text, answered in the answer's
  // place; failed or timed out: what the answer bubble shows (the server's own reason
  // when it gave one).
  std::string text;
  AnswerReasonEnum reason = AnswerReasonEnum::NONE;  // why the answer ended
  Failure failure = Failure::Server;
  Refusal refusal = Refusal::Verdict;

  static ExchangeOutcome Answered(std::string answer, AnswerReasonEnum reason) {
    ExchangeOutcome o;
    o.kind = Kind::Answered;
    o.text = std::move(answer);
    o.reason = reason;
    return o;
  }
  static ExchangeOutcome Failed(Failure failure, std::string reason = {}) {
    ExchangeOutcome o;
    o.kind = Kind::Failed;
    o.failure = failure;
    if (!reason.empty())
      o.text = std::move(reason);
    else
      o.text = failure == Failure::Network ? AnswerTexts::NetworkFailure : AnswerTexts::ServerFailure;
    return o;
  }
  static ExchangeOutcome TimedOut() {
    ExchangeOutcome o;
    o.kind = Kind::TimedOut;
    o.text = AnswerTexts::TimeOut;
    return o;
  }
  static ExchangeOutcome Refused(Refusal refusal) {
    ExchangeOutcome o;
    o.kind = Kind::Refused;
    o.refusal = refusal;
    if (refusal == Refusal::Verdict) o.text = AnswerTexts::Sensitive;
    return o;
  }

  // Text to type into the answer bubble as an answer (an answer or the verdict's text).
  bool Typed() const { return kind == Kind::Answered || (kind == Kind::Refused && refusal == Refusal::Verdict); }
  // The failure text the bubble shows instead; empty when there is text to type.
  std::string FailureText() const { return Typed() ? std::string() : text; }
};

// The ids of the conversation a screen shows; every question of it goes with them.
struct Conversation {
  std::string chatId;   // made when the conversation starts (ChatServerMsgMgr::NewChatID)
  std::string roleId;   // the expert's, template's or card's role; "" in a plain chat
  std::string modelId;  // the preset's id; "" in a plain chat
};

// Hears how the exchanges of one conversation end, when they end (inside the frame).
class ExchangeListener {
 public:
  virtual ~ExchangeListener() = default;
  virtual void OnOutcome(const ExchangeOutcome& outcome) = 0;
  // The question got no verdict and was not sent: the screen may offer it again.
  virtual void OnUnsent(const std::string& /*question*/) {}
};
