#pragma once
// A payment that WeChat Pay reported taken, until the app server says what became of its
// order. The server learns of the payment from WeChat, not from the app, so it may not know
// yet when the app asks: the order is asked about (the subscription query, each sent once)
// again and again with growing waits, a bounded number of times, one question at a time.
// While the payment is pending (Global::isA) no new order may be made: a second tap would be
// a second payment. The outcome is told as a tip; the subscription status actions run after
// every answer and every change of state, so the screens show where things stand.
#include <memory>
#include <string>

#include "platform/core/Task.h"
#include "support/Singletons.h"

class QuerySubscribe;

class PayConfirm : public ZarnGame::NormalSingleton<PayConfirm> {
 public:
  // The waits before each ask: 1, 2, 4, ... seconds, at most kMaxWait; kMaxAsks asks a round.
  static constexpr double kFirstWait = 1;
  static constexpr double kMaxWait = 30;
  static constexpr int kMaxAsks = 8;
  static constexpr const char* kPendingTip = "支付结果确认中，请稍候";
  static constexpr const char* kPaidTip = "开通成功，会员时间:";  // followed by the end day
  static constexpr const char* kFailedTip = "开通失败：订单未支付成功";
  static constexpr const char* kStalledTip = "暂未确认支付结果，请稍后点击立即开通再次查询";

  enum class Outcome { Paid, Failed, Open };
  // What one answer says of the order: its order_status ("paid"; "open": the server has
  // not heard from WeChat yet; "closed" or empty: not paid). An answer without the member
  // comes from a server that confirms by the query itself: the answer is the outcome.
  static Outcome OutcomeOf(const QuerySubscribe& answer);
  // The wait before ask number `ask` (0-based) of a round.
  static double WaitBefore(int ask);

  // WeChat Pay took the payment: a round of asks starts.
  void Start();
  // Ask now: cuts the current wait short, or starts a new round when the last one ran out
  // without an outcome (or none ran). Nothing while an ask is on its way or nothing is pending.
  void AskAgain();
  // A paid order awaits the server's word.
  bool Pending() const;
  // A round of asks is running (the pay button stays locked meanwhile).
  bool Asking() const { return m_asking; }

 private:
  friend class ZarnGame::NormalSingleton<PayConfirm>;
  PayConfirm() = default;
  static platform::Task<> Round(std::weak_ptr<int> life, int round);
  // One ask; true when it gave the outcome.
  static platform::Task<bool> Ask();
  void Told();

  bool m_asking = false;
  bool m_askNow = false;
  int m_round = 0;
  std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
