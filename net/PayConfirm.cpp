/*
 * Finds out what became of a payment by asking the server in rounds. Start and AskAgain spawn
 * Round, which waits, calls Ask and repeats until an outcome arrives or the asks run out.
 * Global::isA marks the payment as pending, m_asking marks a running round, and m_life with
 * m_round lets an outdated round notice that it has been replaced.
 */
#include "net/PayConfirm.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/Global.h"
#include "app/Notices.h"
#include "net/HttpManager.h"
#include "net/RequestWeb.h"
#include "net/SAccount.h"
#include "net/SerParaAppend.h"
#include "net/ServerSheets.h"
#include "net/WWWFormUtil.h"
#include "platform/core/Awaitables.h"
#include "platform/core/Engine.h"
#include "support/Log.h"

using ZarnGame::Log;

namespace {
constexpr float kTipSeconds = 2.5f;
// Each ask goes out once: the round's own waits stand in for the engine's resends, and a
// failed ask must not end in the network pop-up while the round goes on.
constexpr int kSentOnce = -1;
}  // namespace

PayConfirm::Outcome PayConfirm::OutcomeOf(const QuerySubscribe& answer) {
  if (!answer.Has("order_status")) return Outcome::Paid;
  if (answer.order_status == "paid") return Outcome::Paid;
  if (answer.order_status == "open") return Outcome::Open;
  return Outcome::Failed;
}

double PayConfirm::WaitBefore(int ask) {
  if (ask <= 0) return kFirstWait;
  // Asks 0 to 4 wait 1, 2, 4, 8 and 16 seconds; ask 5 would wait 32 and is held to 30. A full
  // round of 8 asks thus waits 121 seconds, besides the time its requests take.
  return std::min(kMaxWait, kFirstWait * std::pow(2.0, std::min(ask, 30)));
}

bool PayConfirm::Pending() const { return Global::isA; }

void PayConfirm::Start() {
  Global::isA = true;
  m_life = std::make_shared<int>(0);  // a round of an earlier payment ends here
  m_asking = true;
  m_askNow = false;
  platform::Spawn(Round(m_life, ++m_round));
  Told();
}

void PayConfirm::AskAgain() {
  if (!Pending()) return;
  if (m_asking) {
    // Ends the current wait. If a request is already out, the flag stays up and ends the wait
    // after it.
    m_askNow = true;
    return;
  }
  m_asking = true;
  m_askNow = true;
  platform::Spawn(Round(m_life, ++m_round));
  Told();
}

void PayConfirm::Told() {
  if (RequestWeb::subsStatusCallBack) RequestWeb::subsStatusCallBack();
}

platform::Task<> PayConfirm::Round(std::weak_ptr<int> life, int round) {
  // life is tested first, so Inst() is not reached once the object that owned it is gone.
  const std::function<bool()> current = [life, round] { return !life.expired() && Inst()->m_round == round; };
  for (int ask = 0; ask < kMaxAsks; ++ask) {
    const double until = platform::Engine::Inst().Time() + WaitBefore(ask);
    // Named, not a temporary of the co_await: the wait holds its own copy.
    std::function<bool()> due = [current, until] {
      return !current() || Inst()->m_askNow || platform::Engine::Inst().Time() >= until;
    };
    co_await platform::WaitUntil(due);
    if (!current()) co_return;
    Inst()->m_askNow = false;
    const bool told = co_await Ask();
    // Start may have begun a new round during the request; the old one must then leave the shared
    // flags alone.
    if (!current()) co_return;
    if (told || !Inst()->Pending()) {
      Inst()->m_asking = false;
      Inst()->Told();
      co_return;
    }
  }
  // Global::isA stays set here, so the payment is still pending and AskAgain can open another
  // round.
  Inst()->m_asking = false;
  Log::W("PayConfirm: no word on the order after {0} asks", kMaxAsks);
  ZarnGame::Notices::ShowTip(kStalledTip, kTipSeconds);
  Inst()->Told();
}

platform::Task<bool> PayConfirm::Ask() {
  platform::net::Form form;
  try {
    form = ZarnGame::WWWFormUtil::CustomData(SerParaAppend::QuerySubscribe());
  } catch (const std::exception& e) {
    Log::E("PayConfirm: the query body could not be made: {0}", e.what());
    co_return false;
  }
  // Stays null when the request fails, which Ask returns as no outcome yet, so the round goes on.
  auto answer = std::make_shared<std::shared_ptr<QuerySubscribe>>();
  // Made outside the co_await: its arguments are not temporaries of the suspension.
  platform::Task<> request = HttpManager::Inst()->GetServerDataWithFormAsync<QuerySubscribe>(
      SAccount::postQuerySubscribe(), std::move(form),
      [answer](ZarnGame::HttpCallBackArgs* args) { *answer = args ? args->Json2T<QuerySubscribe>() : nullptr; },
      false, [](ZarnGame::HttpCallBackArgs*) {}, {}, kSentOnce);
  co_await request;
  if (!*answer) co_return false;
  const QuerySubscribe& got = **answer;
  const Outcome outcome = OutcomeOf(got);
  if (outcome == Outcome::Open) co_return false;
  Global::isA = false;
  RequestWeb::ApplySubscription(got);
  // A paid order still gets the failure tip when user_type is 0.
  if (outcome == Outcome::Paid && got.user_type != 0) {
    ZarnGame::Notices::ShowTip(kPaidTip + got.subscribe_end_day, kTipSeconds);
  } else {
    ZarnGame::Notices::ShowTip(kFailedTip, kTipSeconds);
  }
  co_return true;
}
