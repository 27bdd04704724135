#pragma once
// The catalogue of app-server calls that the app makes from more than one place, with
// the handling of their answers that belongs to the catalogue itself. Every call goes
// through HttpManager::GetServerDataWithForm with the body wrapped by
// WWWFormUtil::CustomData; a call marked "guarded" does nothing in a build without
// network (DevelopType::NoNet).
//
// Reports, refreshes and the silent re-login are fire and forget: they take no error
// callback and fail quietly but for the engine's own tips and pop-ups. A call that takes
// an onError gives it every failure, as HttpManager's outcome rule says (so exactly one
// of callback and onError runs). Retry counts named here belong to that call's request
// alone; every other call uses HttpManager::Retry.
#include <functional>
#include <string>
#include <vector>

#include "net/HttpCallBackArgs.h"
#include "net/HttpManager.h"
#include "net/sEventType.h"

class QuerySubscribe;

class RequestWeb {
 public:
  using Args = ZarnGame::HttpCallBackArgs;
  using CallBack = ZarnGame::HttpSendDataCallBack;
  using ErrorCallBack = ZarnGame::HttpSendErrorDataCallBack;

  // The retry counts of the calls that have their own.
  static constexpr int kConfigRetry = 5;
  static constexpr int kQuerySubscribeRetry = 3;
  static constexpr int kRewardClaimRetry = -1;  // a failed claim is sent once only
  static constexpr int kUserDelRetry = -1;      // a deletion is sent once: a resend would find nobody

  // The throttle of the failed-play report: one report per consttimeRequestAd seconds.
  static inline bool canRequestFailAD = true;
  static inline float timeRequestAd = 0;
  static constexpr float consttimeRequestAd = 3.0f;
  // The reward key of the current play; also the default skey of ad bodies.
  static inline std::string skey;
  // The back-key action given by the last plan request.
  static inline std::function<void()> pageAction;
  // Run after every subscription query answer; add with AddSubsStatusCallBack.
  static inline std::function<void()> subsStatusCallBack;
  static void AddSubsStatusCallBack(std::function<void()> action);

  // The server configuration (retry count 5). In a NoNet build InitGameConfig runs at once
  // with no record.
  static void RequestGameConfig(CallBack InitGameConfig, ErrorCallBack onError = {});
  // The configuration call to another app-server base address ("http://host:port/"), sent
  // once: `done` gets an empty text when our server answered there (even with an error
  // code), else why not, for the user.
  static void CheckServer(const std::string& baseUrl, std::function<void(const std::string& failure)> done);
  static std::string ServerCheckFailure(const Args* args);
  // The silent re-login of a later day.
  static void RequestGetUserDataRepeat();
  static void InitGameConfigNoClientData(Args* args);
  // The silent re-login, also after the server refused the stored session: signs in again
  // with the stored ids and, when the server refuses those, registers the device anew (the
  // server gives a known device its account back). A call while one runs waits for that
  // one. `done` (may be empty) hears, never inside this call, whether a usable identity
  // was stored.
  static void RequestSilentReLogin(std::function<void(bool stored)> done = {});
  // Takes over a re-login or registration answer as InitGameConfigNoClientData does; true
  // when it stored a usable identity.
  static bool TakeReLoginAnswer(Args* args);
  // Only while the build sends requests.
  static void RequestRefreshTime();
  static void CheckUserCallBack(Args* args);
  static void Record(sEventType type);
  static void CallBackFun(Args* args);
  static void CallBackFunInterBanner(Args* args);
  // Guarded; callback may be empty.
  static void RequestFailKeyword(CallBack callback);
  static void RequestFailReward();
  static void RewardVideoFirst();
  static void RewardVideoFirstCb(Args* args);
  static void RewardVideoOnClick();
  // `ended` (may be empty) runs when the report has been answered or has failed.
  static void RewardVideoOnReward(std::function<void()> ended = {});

  // A plain pass-through, no error or retry callback.
  template <class T>
  static void RequestGetReward(std::string url, platform::net::Form wWWForm, CallBack httpSendDataCallBack,
                               bool needHead) {
    HttpManager::Inst()->GetServerDataWithForm<T>(std::move(url), std::move(wWWForm), std::move(httpSendDataCallBack),
                                                  needHead);
  }
  // The reward claim of a watched video, with its headers: sent once (retry count -1).
  // Only while the build sends requests.
  static void RequestRewardClaim(const std::string& eventName, CallBack callback, ErrorCallBack onError = {});

  // Guarded. The plan list; its answer opens the membership plans view.
  static void RequestSubscribeConfig(std::function<void()> action);
  static void SubsCallBackFun(Args* args);
  // Guarded (retry count 3).
  static void RequestQuerySubscribe();
  static void RequestQuerySubscribeCallback(Args* args);
  // A query answer that names the user: the user record and the allowance take its state.
  static void ApplySubscription(const ::QuerySubscribe& answer);
  // Guarded.
  static void RequestSubscribeClose(CallBack InitGameConfig);

  // Guarded. Deletes the signed-in user's account on the server (verify info of the stored
  // ids, sent once). Exactly one of callback and onError runs, as for every call with an
  // onError; the stored identity is the caller's to clear.
  static void RequestUserDel(CallBack callback, ErrorCallBack onError);

  // Tests: the catalogue's state back to its start.
  static void Reset();

 private:
  static bool Guarded();
  static void ReRegister();
  static void EndReLogin(bool stored);
  static inline bool s_reLoginRunning = false;
  static inline std::vector<std::function<void(bool)>> s_reLoginWaiters;
};
