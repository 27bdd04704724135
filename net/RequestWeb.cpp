/*
 * Sends the app's calls to its server and writes their answers into the shared user record, the
 * plan list and notices. Methods hand the local template Send an address and a body builder; Send
 * builds the body on the spot and passes the form to HttpManager, which runs the callbacks later.
 * The silent re-login chains two calls: sign in with the stored ids, register anew on refusal,
 * then tell the queued callers through EndReLogin. State lives in static members and in
 * GlobalRecords, so a late answer acts on whatever they hold when it arrives.
 */
#include "net/RequestWeb.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "account/ClientStoredServerData.h"
#include "app/DataKeys.h"
#include "app/DataManager.h"
#include "app/GameConfig.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "app/ObservableMgr.h"
#include "net/DataBaseUtil.h"
#include "net/SAccount.h"
#include "net/SerParaAppend.h"
#include "net/ServerPara.h"
#include "net/ServerSheets.h"
#include "net/UserData.h"
#include "net/WWWFormUtil.h"
#include "platform/core/Awaitables.h"
#include "platform/core/Engine.h"
#include "support/Log.h"
#include "support/TimeUtil.h"
#include "support/Singletons.h"

using ZarnGame::Log;
using ZarnGame::WWWFormUtil;
using ZarnGame::Data::ClientStoredServerData;

namespace {

// The outcome of a call whose body could not be made, as the engine would give it: a
// frame later (never inside the call that asked for it), and not in a build without network.
void ReportNotSent(RequestWeb::ErrorCallBack errorCallBack) {
  if (!errorCallBack || !Global::RequestWeb) return;
  // The callback goes in as a parameter, not a capture: parameters live in the coroutine frame,
  // while the lambda object is a temporary that is gone when the frame resumes.
  platform::Spawn([](RequestWeb::ErrorCallBack onError) -> platform::Task<> {
    co_await platform::NextFrame();
    ZarnGame::HttpCallBackArgs args;
    args.Failure = ZarnGame::HttpFailureType::NotSent;
    args.DataError = true;
    // The record is a local of this coroutine, so a callback must not keep the pointer after it
    // returns.
    onError(&args);
  }(std::move(errorCallBack)));
}

// Builds the body and sends it; a body that cannot be built is logged without its text
// (it holds the user's token) and nothing is sent (the error callback then gets a record
// marked NotSent, as the engine gives it).
template <class T>
void Send(const std::string& url, const std::function<std::string()>& body, RequestWeb::CallBack callBack,
          bool needHead = false, RequestWeb::ErrorCallBack errorCallBack = {},
          std::optional<int> retry = std::nullopt) {
  platform::net::Form form;
  try {
    // The builder runs here, before Send returns, so it may capture the caller's locals by
    // reference. The two callbacks run later and must own what they use.
    form = WWWFormUtil::CustomData(body());
  } catch (const JsonFormatError&) {
    Log::E("处理异常，字符串不符合JSON格式 *** (body of {0} withheld)", url);
    ReportNotSent(std::move(errorCallBack));
    return;
  } catch (const std::exception& e) {
    Log::E("RequestWeb: the body for {0} could not be made: {1}", url, e.what());
    ReportNotSent(std::move(errorCallBack));
    return;
  }
  HttpManager::Inst()->GetServerDataWithForm<T>(url, std::move(form), std::move(callBack), needHead,
                                                std::move(errorCallBack), {}, retry);
}

// Holds the one handler that RequestFailReward registers and that the timer and Reset remove, so
// all three name the same object. It is empty until the first failed-play report.
ZarnGame::Delegate<>::Handler& FailAdTimer() {
  static ZarnGame::Delegate<>::Handler handler;
  return handler;
}

// Adds up frame time since the last failed-play report and, at the limit, unhooks itself and
// reopens the gate. With ticks of 0.5 s the sixth reaches 3.0 and passes, since the test is >=.
void IsCanRequestFailAD() {
  RequestWeb::timeRequestAd += static_cast<float>(platform::Engine::Inst().DeltaTime());
  if (RequestWeb::timeRequestAd >= RequestWeb::consttimeRequestAd) {
    ObservableMgr::RemoveRefreshUpdateFun(FailAdTimer());
    RequestWeb::canRequestFailAD = true;
  }
}

}  // namespace

// This test looks at the build type; Global::RequestWeb is a separate flag that other methods
// test. A method that returns on Guarded() sends nothing, and only RequestGameConfig still runs
// its callback then.
bool RequestWeb::Guarded() { return Global::DevolopType == static_cast<int>(ZarnGame::DevelopType::NoNet); }

// Chains callbacks instead of replacing them: after adding a, b and c, the stored function runs
// them in that order. Adding the same action twice makes it run twice, and only Reset takes
// actions out.
void RequestWeb::AddSubsStatusCallBack(std::function<void()> action) {
  if (!action) return;
  if (!subsStatusCallBack) {
    subsStatusCallBack = std::move(action);
    return;
  }
  // The old function is moved into the new closure before the assignment, so the closure holds the
  // earlier chain and not itself.
  subsStatusCallBack = [first = std::move(subsStatusCallBack), second = std::move(action)] {
    first();
    second();
  };
}

// InitGameConfig has to accept a null record, because without network it runs inside this call and
// gets nullptr.
void RequestWeb::RequestGameConfig(CallBack InitGameConfig, ErrorCallBack onError) {
  if (Guarded()) {
    if (InitGameConfig) InitGameConfig(nullptr);
    return;
  }
  Send<GameConfigSheet>(SAccount::requestGameConfigurationSheet(), &SerParaAppend::GetConfig,
                        std::move(InitGameConfig), false, std::move(onError), kConfigRetry);
}

// Turns an outcome into text for the user, where empty means success. ServerError counts as
// success because the check asks only who answers at the address, whereas HttpStatus and BadAnswer
// mean that something else answered.
std::string RequestWeb::ServerCheckFailure(const Args* args) {
  if (!args) return "无法发送检查请求";
  switch (args->Failure) {
    case ZarnGame::HttpFailureType::None:
    case ZarnGame::HttpFailureType::ServerError: return {};  // it answered in our protocol
    case ZarnGame::HttpFailureType::Transport: return "无法连接到该地址";
    case ZarnGame::HttpFailureType::HttpStatus:
    case ZarnGame::HttpFailureType::BadAnswer: return "该地址上不是本应用的服务器";
    case ZarnGame::HttpFailureType::NotSent: return "无法发送检查请求";
  }
  // The switch has no default, so compilers can warn when an enumerator is added; this line
  // catches a value outside the enumeration.
  return "无法连接到该地址";
}

void RequestWeb::CheckServer(const std::string& baseUrl, std::function<void(const std::string& failure)> done) {
  const std::string base = baseUrl.empty() || baseUrl.back() == '/' ? baseUrl : baseUrl + "/";
  // The success and the failure callback both need `done`, so they share one copy of it through
  // this pointer.
  auto shared = std::make_shared<std::function<void(const std::string&)>>(std::move(done));
  // Without this user's identity: the address is only being tried, and a server that does
  // not know the user would refuse the call (and the engine would show that refusal).
  Send<GameConfigSheet>(
      base + "v1/vxd", [] { return ServerPara().AddTime().AddApp_version().String(true, true); },
      [shared](Args* args) { (*shared)(ServerCheckFailure(args)); }, false,
      [shared](Args* args) { (*shared)(ServerCheckFailure(args)); }, -1);
}

void RequestWeb::RequestGetUserDataRepeat() { RequestSilentReLogin(); }

void RequestWeb::RequestSilentReLogin(std::function<void(bool stored)> done) {
  // Queued before the running test, so a caller that arrives during a re-login is heard too. Three
  // calls in a row make one request, and its end runs all three waiters.
  if (done) s_reLoginWaiters.push_back(std::move(done));
  if (s_reLoginRunning) return;
  if (!Global::RequestWeb) {
    // Nothing is sent in this build: the waiters hear so a frame later.
    platform::Spawn([]() -> platform::Task<> {
      co_await platform::NextFrame();
      EndReLogin(false);
    }());
    return;
  }
  // Stays set through a following registration as well, until EndReLogin clears it; each path from
  // here has to end there, or later callers would wait for good.
  s_reLoginRunning = true;
  Send<UserInfoSheet>(
      SAccount::postUserInfoLogin(), &SerParaAppend::GetVisitorLoginWithData,
      [](Args* args) { EndReLogin(TakeReLoginAnswer(args)); }, false,
      [](Args* args) {
        // A session the server does not know, or a token too short to sign with.
        if (args->IsIdentityRefused() || args->Failure == ZarnGame::HttpFailureType::NotSent) {
          ReRegister();
        } else {
          EndReLogin(false);
        }
      });
}

// Second step of the silent re-login, reached only from its error callback. It does not try again:
// success and failure both finish in EndReLogin.
void RequestWeb::ReRegister() {
  Log::W("RequestWeb: the server refused the stored session; registering the device anew");
  // Without the refused ids: a token too short would leave the registration unsigned.
  ClientStoredServerData::SetUserID("");
  ClientStoredServerData::SetTokenID("");
  Send<UserInfoSheet>(
      SAccount::postUserInfoRegister(), &SerParaAppend::GetVisitorLogin,
      [](Args* args) { EndReLogin(TakeReLoginAnswer(args)); }, false, [](Args*) { EndReLogin(false); });
}

// The flag is cleared before the waiters run, so a waiter that asks for another re-login starts a
// new one instead of queueing behind one that is over.
void RequestWeb::EndReLogin(bool stored) {
  s_reLoginRunning = false;
  // The list is moved out first because a waiter may add to s_reLoginWaiters while the loop runs,
  // which would invalidate the iteration. The clear() gives the moved-from vector a known empty
  // state.
  auto waiters = std::move(s_reLoginWaiters);
  s_reLoginWaiters.clear();
  for (auto& waiter : waiters) waiter(stored);
}

void RequestWeb::InitGameConfigNoClientData(Args* args) { TakeReLoginAnswer(args); }

// The two display switches are saved before the identity is checked, so they take effect even when
// the result is false. The user record and the stored ids change only after both ids have passed,
// so they are replaced together or not at all.
bool RequestWeb::TakeReLoginAnswer(Args* args) {
  if (!args) return false;
  auto sheet = args->Json2T<UserInfoSheet>();
  if (!sheet) return false;
  auto* data = ZarnGame::DataManager::Inst();
  data->SaveIntValue(ZarnGame::DataKeys::ClientMoreGameUrlBtnShow, sheet->cClientMoreGameUrlBtnShow);
  data->SaveIntValue(ZarnGame::DataKeys::ClientNoticePushContentShow, sheet->cClientNoticePushContentShow);
  const bool blocked = ZarnGame::DataBaseUtil::ContainsExit(*sheet);
  if (!sheet->Has("userid") || !sheet->Has("tokenid")) return false;
  if (!ClientStoredServerData::IsIdentityText(sheet->userid) ||
      !ClientStoredServerData::IsIdentityText(sheet->tokenid)) {
    // The stored identity stays; the next re-login or start tries again.
    Log::E("RequestWeb: the re-login answer carries no usable identity; the stored one is kept");
    return false;
  }
  GlobalRecords::userData.sUserData = sheet;
  ClientStoredServerData::SetUserID(sheet->userid);
  ClientStoredServerData::SetTokenID(sheet->tokenid);
  // The identity is already stored here, hence true, but a blocked user gets no video load, reward
  // count, login times or tip.
  if (blocked) return true;
  ZarnGame::Notices::Announce(ZarnGame::RewardVideoLoadRequested{}, "rewarded video load");
  Global::rewardRedCount = sheet->RewardRedCount;
  ZarnGame::TimeUtil::currentServerTime = sheet->ServerTimeSeconds();
  ZarnGame::TimeUtil::lastLoginTime = sheet->LastLoginTimeSeconds();
  ZarnGame::TimeUtil::loginTime = ZarnGame::TimeUtil::Now();
  ZarnGame::Notices::ShowTip("登陆超时，已为您自动重新登陆", 2.5f);
  return true;
}

void RequestWeb::RequestRefreshTime() {
  if (!Global::RequestWeb) return;
  Send<RefreshOnLine>(SAccount::refreshOnlineTime(), &SerParaAppend::CustomDefaulVeryInfo,
                      &RequestWeb::CheckUserCallBack);
}

void RequestWeb::CheckUserCallBack(Args* args) { ZarnGame::Notices::ShowTipDebug("刷新时长", 2.5f); }

// The event decides how the answer is used: banner and interstitial events refresh the user's ad
// status, a rewarded click goes to an empty handler, and the rest have no callback.
void RequestWeb::Record(sEventType type) {
  const std::string name = sEventTypeName(type);
  // Only a rewarded click passes true, which UserEvent hands on to AddADVideoID.
  auto body = [name, type] { return SerParaAppend::UserEvent(name, "", type == sEventType::OnRewardAdClick); };
  switch (type) {
    case sEventType::OnRewardAdClick:
      Send<ZarnGame::DataBase>(SAccount::record(), body, &RequestWeb::CallBackFun);
      break;
    case sEventType::OnBannerAdClick:
    case sEventType::OnBannerAdShow:
    case sEventType::OnInterAdClick:
    case sEventType::OnInterAdShow:
      Send<RefreshClickEvent>(SAccount::record(), body, &RequestWeb::CallBackFunInterBanner);
      break;
    default:
      Send<ZarnGame::DataBase>(SAccount::record(), body, nullptr);
      break;
  }
}

void RequestWeb::CallBackFun(Args* args) {}

// Copies the two ad states into the signed-in user's record. An unreadable answer, or one that
// arrives while there is no user record, changes nothing.
void RequestWeb::CallBackFunInterBanner(Args* args) {
  if (!args) return;
  auto answer = args->Json2T<RefreshClickEvent>();
  auto& user = GlobalRecords::userData.sUserData;
  if (!answer || !user) return;
  user->BannerStatus = answer->BannerStatus;
  user->InterStatus = answer->InterStatus;
}

void RequestWeb::RequestFailKeyword(CallBack callback) {
  if (Guarded()) return;
  Send<FailKeyword>(SAccount::failKeyword(), &SerParaAppend::CustomDefaulVeryInfo, std::move(callback));
}

// Reports inside the throttle window are dropped, not queued. A report closes the gate, sets the
// clock to zero and hooks the timer, which reopens the gate after consttimeRequestAd seconds.
void RequestWeb::RequestFailReward() {
  if (!canRequestFailAD) return;
  // Made once and then reused, so that the later removal is given the handler that was registered.
  if (!FailAdTimer()) FailAdTimer() = ZarnGame::Delegate<>::Make(&IsCanRequestFailAD);
  ObservableMgr::RegisterRefreshUpdateFun(FailAdTimer());
  Send<ZarnGame::DataBase>(SAccount::FailReward(), &SerParaAppend::GetADFail, nullptr);
  canRequestFailAD = false;
  timeRequestAd = 0;
}

void RequestWeb::RewardVideoFirst() {
  // The leading :: is needed because inside the class the plain name means this method, not the
  // answer type.
  Send<::RewardVideoFirst>(SAccount::rewardVideoFirst(), &SerParaAppend::GetADFirst, &RequestWeb::RewardVideoFirstCb);
}

void RequestWeb::RewardVideoFirstCb(Args* args) {
  if (!args) return;
  auto answer = args->Json2T<::RewardVideoFirst>();
  if (!answer) return;
  // Stored before the announcement, so a listener that reports a click at once already sends the
  // new key. When the answer cannot be read, the previous key stays.
  skey = answer->skey;
  ZarnGame::Notices::Announce(ZarnGame::RewardVideoRegistered{}, "rewarded video");
}

void RequestWeb::RewardVideoOnClick() {
  Send<ZarnGame::DataBase>(
      SAccount::rewardVideoClick(), [] { return SerParaAppend::GetADClick_OnReward(skey); }, nullptr);
}

void RequestWeb::RewardVideoOnReward(std::function<void()> ended) {
  CallBack answered;
  ErrorCallBack failed;
  // Wrapped only when `ended` is set: a closure around an empty function would look callable and
  // throw when run.
  if (ended) {
    answered = [ended](Args*) { ended(); };
    failed = [ended](Args*) { ended(); };
  }
  Send<ZarnGame::DataBase>(
      SAccount::rewardVideoOnReward(), [] { return SerParaAppend::GetADClick_OnReward(skey); }, std::move(answered),
      false, std::move(failed));
}

void RequestWeb::RequestRewardClaim(const std::string& eventName, CallBack callback, ErrorCallBack onError) {
  if (!Global::RequestWeb) return;
  // The reference to eventName is good only because Send builds the body before it returns; a
  // deferred body would need a copy.
  Send<RewardVideoCheckBack>(
      SAccount::rewardVideoCheck(), [&eventName] { return SerParaAppend::ShowAD(eventName); }, std::move(callback),
      true, std::move(onError), kRewardClaimRetry);
}

void RequestWeb::RequestSubscribeConfig(std::function<void()> action) {
  // Set even when the guard then stops the request. A newer request replaces it, so the answer to
  // an older one uses the newer action.
  pageAction = std::move(action);
  if (Guarded()) return;
  Send<SubscribeConfig>(SAccount::subsConfig(), &SerParaAppend::CustomDefaulVeryInfo, &RequestWeb::SubsCallBackFun);
}

// Replaces the plan list, sorts it and sets the back action before announcing, so the view that
// opens finds all of it ready.
void RequestWeb::SubsCallBackFun(Args* args) {
  if (!args) return;
  auto plans = args->Json2T<SubscribeConfig>();
  if (!plans) return;
  GlobalRecords::subscribeConfig = *plans;
  auto& list = GlobalRecords::subscribeConfig.cSubscribeConfig;
  // Highest key first, and the stable sort keeps the server's order among equals: keys 1, 3a, 3b,
  // 2 become 3a, 3b, 2, 1.
  std::stable_sort(list.begin(), list.end(),
                   [](const SubsData& a, const SubsData& b) { return SortKeyOf(a.sort) > SortKeyOf(b.sort); });
  Global::secondEndAction = pageAction;
  ZarnGame::Notices::Announce(ZarnGame::PlansArrived{}, "plans view");
}

void RequestWeb::RequestQuerySubscribe() {
  if (Guarded()) return;
  Send<::QuerySubscribe>(SAccount::postQuerySubscribe(), &SerParaAppend::QuerySubscribe,
                         &RequestWeb::RequestQuerySubscribeCallback, false, {}, kQuerySubscribeRetry);
}

// The status callbacks run even when there is no record or it cannot be read, so they must not
// take being called as proof of a new state.
void RequestWeb::RequestQuerySubscribeCallback(Args* args) {
  Global::isA = false;
  auto answer = args ? args->Json2T<::QuerySubscribe>() : nullptr;
  if (answer) ApplySubscription(*answer);
  if (subsStatusCallBack) subsStatusCallBack();
}

// An answer without "userid" is ignored as a whole, so that its unset fields do not overwrite a
// valid membership. The announcement goes out even without a user record, and after the record is
// updated.
void RequestWeb::ApplySubscription(const ::QuerySubscribe& answer) {
  if (!answer.Has("userid")) return;
  if (auto& user = GlobalRecords::userData.sUserData) {
    user->subscribe_daily_num = answer.subscribe_daily_num;
    user->subscribe_end_day = answer.subscribe_end_day;
    user->subscribe_status = answer.subscribe_status;
    user->user_type = answer.user_type;
  }
  ZarnGame::Notices::Announce(
      ZarnGame::MembershipChanged{answer.subscribe_daily_num, answer.user_type, answer.subscribe_end_day},
      "membership state");
}

void RequestWeb::RequestSubscribeClose(CallBack InitGameConfig) {
  if (Guarded()) return;
  Send<::SubscribeClose>(SAccount::subscribeClose(), &SerParaAppend::SubscribeClose, std::move(InitGameConfig));
}

void RequestWeb::RequestUserDel(CallBack callback, ErrorCallBack onError) {
  if (Guarded()) return;
  Send<ZarnGame::DataBase>(SAccount::UserDel(), &SerParaAppend::CustomDefaulVeryInfo, std::move(callback), false,
                           std::move(onError), kUserDelRetry);
}

// Waiters are dropped without being called. Requests already handed to HttpManager are not
// cancelled here.
void RequestWeb::Reset() {
  s_reLoginRunning = false;
  s_reLoginWaiters.clear();
  canRequestFailAD = true;
  timeRequestAd = 0;
  skey.clear();
  pageAction = nullptr;
  subsStatusCallBack = nullptr;
  if (FailAdTimer()) ObservableMgr::RemoveRefreshUpdateFun(FailAdTimer());
}

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
// The variable exists for its initializer, which registers the reset during static initialization.
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] {
  RequestWeb::Reset();
  GlobalRecords::Reset();
});
}  // namespace
