#pragma once
// The app-server API under "v1/": one handler per three-letter path, the envelope in
// both directions (form field "C" opened with the key from the "key" header, answers
// sealed under that same key), the authorization check, and the error envelopes.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/HttpTypes.h"
#include "server/Operability.h"
#include "server/SandboxClock.h"
#include "server/SandboxConfig.h"
#include "server/Store.h"
#include "server/Upstream.h"

namespace sandbox {

// The codes of error envelopes; every one comes with a Chinese message.
enum class ApiError {
  MissingForm = 1001,      // no field "C"
  Undecryptable = 1002,    // "C" does not open under the key
  NotJson = 1003,          // the opened body is not a JSON object
  MissingMember = 1004,    // a member the call needs is absent
  BadMember = 1005,        // a member has an unusable value
  NotSignedIn = 1101,      // the call needs a user id
  UnknownUser = 1102,      // no such user
  Unauthorized = 1103,     // missing or wrong "authorization", or a wrong token
  TooManyRequests = 1201,  // a rate limit of the user or of the address
  NoQuestionsLeft = 2001,  // the daily allowance is used up
  UnknownSlot = 2002,      // no such answer slot for this user
  SlotUsed = 2003,
  SlotExpired = 2004,
  VideosUsedUp = 3001,
  UnknownPlay = 3002,
  RewardClaimed = 3003,
  BadSign = 3004,
  RewardNotEarned = 3005,  // the app never reported the reward event of this play
  UnknownPlan = 4001,
  WeixinNotBound = 4002,
  UnknownOrder = 4003,
  OrderPaid = 4004,        // a paid order cannot be closed
  BadWeixinGrant = 4101,
  Internal = 5000,
  UpstreamFailed = 5100,   // the model endpoint gave no answer; the message says why
};

class AppApi {
 public:
  // The upstream may be null; it is used only while the configuration names one.
  // Requests are handled on several threads at once; the store serialises its own work,
  // and steps that must not interleave run in one store transaction.
  AppApi(Store& store, const SandboxConfig& config, const SandboxClock& clock, Upstream* upstream);

  // Handles POST <base>v1/<path>. `base` is the address the client reached the sandbox
  // by ("http://host:port/"), for the absolute addresses in answers. Any thread.
  void Handle(const HttpRequest& request, const std::string& path, const std::string& base, Reply reply);

  static bool HasPath(const std::string& path);

  // Where store errors and rate-limit refusals are counted; before the first request.
  void SetMetrics(Metrics* metrics) { m_metrics = metrics; }

  // POST /pay/desktop_confirm (form: prepay_id, sign, result = paid | cancel | fail,
  // session): what WeChat Pay learns from its payment sheet on the device. "paid" counts
  // only with an open order's own prepay id and client_sign and the live WeChat session
  // (/connect/desktop_session) of an account that agreed to the app on the consent sheet;
  // WeChat Pay then sends the app server its notice (PayNotice), and only that pays the
  // order. The answer is {"return_code": "SUCCESS" | "FAIL", "return_msg", "trade_state"},
  // with "err_code" on a refusal (which changes nothing) and "transaction_id" once paid.
  // Any thread.
  HttpResponse PayConfirm(const HttpRequest& request);
  // POST /pay/notify (JSON: WeChat Pay's notice, signed with PaySign): the app server's
  // notify address. The first notice of a transaction pays its open order; that notice
  // again is acknowledged and changes nothing. Answer {"return_code", "return_msg"}.
  HttpResponse PayNotice(const HttpRequest& request);
  // WeChat Pay's signature: the non-empty members but "sign" as name=value, sorted by
  // name and joined by '&', then "&key=" and the merchant key; MD5, upper-case hex.
  static std::string PaySign(const nlohmann::json& fields, const std::string& key);
  // GET /pay/desktop_order?prepay_id=: what the payment sheet shows, {"amount": hundredths,
  // "title", "trade_state"}; 404 for an unknown prepay id.
  HttpResponse PayOrderInfo(const HttpRequest& request);
  // The request key from the "key" header (8 letters); empty when missing or unreadable.
  static std::string RequestKey(const HttpRequest& request);
  // The message of an error code.
  static std::string Message(ApiError error);

  // The allowance numbers of a user today, as answers report them.
  struct Allowance {
    int questionsLeft = 0;  // -1: unlimited (a member)
    int videosLeft = 0;
    int questionsToday = 0;
    int videosToday = 0;
  };
  Allowance AllowanceOf(const UserRow& user);
  Allowance AllowanceOf(const UserRow& user, const DailyRow& day) const;

 private:
  struct Call;
  struct Outcome {
    int code = 0;
    std::string msg;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
  };
  using Done = std::function<void(Outcome)>;
  using Handler = void (AppApi::*)(Call& call, Done done);
  enum class Access { None, Optional, Required };
  struct Endpoint {
    const char* path;
    Access access;
    std::vector<const char*> required;
    Handler handler;
  };
  static const std::vector<Endpoint>& Endpoints();

  static Outcome Fail(ApiError error, const std::string& detail = {});
  HttpResponse Seal(Outcome outcome, const std::string& key, const Call* call);
  void AttachPopups(const std::string& path, const Call& call, Outcome& outcome);

  // Handlers, in the order of the endpoint table.
  void Config(Call& call, Done done);
  void Register(Call& call, Done done);
  void Login(Call& call, Done done);
  void WeixinBind(Call& call, Done done);
  void ModerationTicket(Call& call, Done done);
  void RefreshOnline(Call& call, Done done);
  void RecordEvent(Call& call, Done done);
  void FailKeyword(Call& call, Done done);
  void FailReward(Call& call, Done done);
  void RewardFirst(Call& call, Done done);
  void RewardClick(Call& call, Done done);
  void RewardVerified(Call& call, Done done);
  void RecordPlayStep(Call& call, Done done, bool clicked, bool verified, const char* event);
  void RewardCheck(Call& call, Done done);
  // The check's verdict once the play's verify report has arrived or its wait is over.
  void FinishRewardCheck(Call& call, Done done);
  // Runs the checks waiting for this play's verify report.
  void WakeRewardChecks(const std::string& skey);
  struct RewardWait;
  // Looks for the play's verify report after `delay`, and again with a growing delay
  // until the wait is over.
  void PollRewardCheck(const std::shared_ptr<RewardWait>& wait, const std::string& skey,
                       std::chrono::milliseconds delay);
  static constexpr std::chrono::milliseconds kFirstPoll{50};
  static constexpr std::chrono::milliseconds kLastPoll{800};
  void Plans(Call& call, Done done);
  void Order(Call& call, Done done);
  void QueryOrder(Call& call, Done done);
  void CloseOrder(Call& call, Done done);
  void Ticker(Call& call, Done done);
  void PreAnswer(Call& call, Done done);
  void Answer(Call& call, Done done);
  // Deletes the signed-in user (the whole token must match); the user id is gone after it.
  void DeleteAccount(Call& call, Done done);
  void Unused(Call& call, Done done);

  nlohmann::ordered_json UserSheet(const UserRow& user, const Call& call);
  UserRow Effective(UserRow user);  // a lapsed membership is over
  std::string OrderSign(const OrderRow& order) const;
  // Moves an open order to paid and gives its user the plan's days, with the notice that
  // paid it; false when it was not open.
  bool PayOrder(const OrderRow& order, const PayNoticeRow& notice);
  // The app server's part of PayNotice: empty when the notice is acknowledged, else why not.
  std::string TakeNotice(const nlohmann::json& notice);
  std::string Absolute(const std::string& address, const std::string& base) const;
  void RecordCall(const Call& call, const std::string& type);
  std::string NewUserId();

  // The limits answer with an error envelope: a client that cannot open one could not
  // have made a request worth serving either.
  bool Limited(RateLimiter& limiter, const std::string& key, const char* scope);

  Store& store_;
  const SandboxConfig& config_;
  const SandboxClock& clock_;
  Upstream* upstream_;
  RateLimits m_rateLimits;
  Metrics* m_metrics = nullptr;
  // One payment confirmation at a time in this instance; across instances the store
  // pays an order once (PayOrder).
  std::mutex payMutex_;

  // Reward checks that arrived before their play's verify report, by play key.
  std::mutex rewardWaitsMutex_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<RewardWait>>> rewardWaits_;
};

// Random lower-case hex of `bytes` bytes from the secure generator.
std::string RandomHex(size_t bytes);

}  // namespace sandbox
