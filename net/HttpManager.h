#pragma once
// The entry point of every app-server call: a form POST with the request hooks, retries
// and the server's error convention, fired and forgotten; the outcome arrives through
// the callbacks on the main thread. Example:
//
//   HttpManager::Inst()->GetServerDataWithForm<GameConfigSheet>(
//       SAccount::requestGameConfigurationSheet(), WWWFormUtil::CustomData(SerParaAppend::GetConfig()),
//       [](HttpCallBackArgs* args) { auto sheet = args->Json2T<GameConfigSheet>(); ... },
//       false, [](HttpCallBackArgs* args) { ShowFailure(args->IsTransportFailure()); });
//
// The outcome rule, which callers can rely on: every request ends in exactly one
// callback, on the main thread and never inside the call that started it.
//   - The success callback, for an answer whose code is success ("0", or neither code nor
//     message). Its `data` may still be missing: Json2T then gives nothing and sets DataError.
//   - Otherwise the error callback, always with the result record; its Failure says why
//     (HttpFailureType) and sets the matching flag: Transport (HasError) once the request's
//     sends ran out, ServerError (HasDataError) for an error code, BadAnswer (DataError) for
//     an answer that cannot be used, NotSent (DataError) when the request could not be made.
//     For the user, Transport is a network failure and every other kind a server failure.
// The engine's own notices come with every call, before its error callback: the
// server's message of an error code as a tip, and the network pop-up when a call without
// a retry callback gives up at its third send. A call without an error callback is fire
// and forget: those notices are all its failures show. Nothing at all is called while
// the build runs without network (Global::RequestWeb false), or for a request cut short
// because the app is going down.
//
// Each request has its own retry count (the call's, else the manager's Retry; none for the
// calls SAccount::IsSentOnce names, which are sent once whatever the call says), its own
// waits between sends, and the request key of its own body (WWWFormUtil::CustomData), so
// concurrent requests and a user id that changes meanwhile do not reach into each other.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "support/Singletons.h"
#include "net/HttpRoutine.h"
#include "net/IWebRequest.h"
#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"

class HttpManager : public ZarnGame::ComponentSingletonAutoAdd<HttpManager> {
 public:
  using Form = platform::net::Form;
  using HttpCallBackArgs = ZarnGame::HttpCallBackArgs;
  using CallBack = ZarnGame::HttpSendDataCallBack;
  using ErrorCallBack = ZarnGame::HttpSendErrorDataCallBack;
  using RetryCallBack = ZarnGame::HttpSendErrorRetryDataCallBack;

  HttpManager();

  std::shared_ptr<ZarnGame::IWebRequest> webRequest;
  // How often a request that names no retry count of its own is sent again after a
  // transport failure (Global::Retry). Requests never change it.
  int Retry;
  // The wait in seconds before a request's next send until the error hook sets its own.
  int RetryInterval;

  void SetWebRequestIntface(std::shared_ptr<ZarnGame::IWebRequest> hooks) { webRequest = std::move(hooks); }

  // Fire and forget; the outcome as the rule above says. Without hooks the request is not
  // sent ("未实现 SetWebRequestIntface 方法", logged) and ends as NotSent; while the build
  // runs without network (Global::RequestWeb false) nothing happens at all. retry: this
  // request's own retry count (-1 and 0: sent once), else the manager's Retry.
  template <class T>
  void GetServerDataWithForm(std::string url, Form wForm, CallBack callBack, bool needHead = false,
                             ErrorCallBack errorCallBack = {}, RetryCallBack retryCallback = {},
                             std::optional<int> retry = std::nullopt) {
    StartRequest(ReaderOf<T>(), std::move(url), std::move(wForm), std::move(callBack), needHead,
                 std::move(errorCallBack), std::move(retryCallback), retry);
  }

  // The same, awaitable: the task ends when the request has its outcome (at once while
  // the build runs without network).
  template <class T>
  platform::Task<> GetServerDataWithFormAsync(std::string url, Form wForm, CallBack callBack, bool needHead = false,
                                              ErrorCallBack errorCallBack = {}, RetryCallBack retryCallback = {},
                                              std::optional<int> retry = std::nullopt) {
    return AwaitRequest(ReaderOf<T>(), std::move(url), std::move(wForm), std::move(callBack), needHead,
                        std::move(errorCallBack), std::move(retryCallback), retry);
  }

  // Takes a routine from the pool, runs the request and gives the routine back at its end,
  // also when a callback throws (which is logged). With loadingCircle the request always
  // carries its headers and has no error or retry callback.
  template <class T>
  platform::Task<> PostArgs(std::string url, Form wWWForm, bool loadingCircle, CallBack callBack, bool needHead,
                            ErrorCallBack errorCallBack = {}, RetryCallBack retryCallback = {},
                            std::optional<int> retry = std::nullopt) {
    return PostWithReader(ReaderOf<T>(), std::move(url), std::move(wWWForm), loadingCircle, std::move(callBack),
                          needHead, std::move(errorCallBack), std::move(retryCallback), retry);
  }

  // Retired: shows "方法体已废弃" and sends nothing.
  void GetServerData();

  // The HTTP client of the requests: the platform's unless one was set (tests).
  std::shared_ptr<platform::net::IHttpClient> Client() const;
  void SetHttpClient(std::shared_ptr<platform::net::IHttpClient> client) { client_ = std::move(client); }

 private:
  template <class T>
  static ZarnGame::HttpRoutine::DataReader ReaderOf() {
    static_assert(std::is_base_of_v<ZarnGame::DataBase, T>, "answer records derive from DataBase");
    return [](const nlohmann::json& data) -> std::shared_ptr<ZarnGame::IDataBase> {
      return ZarnGame::ReadRecord<T>(data);
    };
  }
  bool CanSend();
  void StartRequest(ZarnGame::HttpRoutine::DataReader reader, std::string url, Form form, CallBack callBack,
                    bool needHead, ErrorCallBack errorCallBack, RetryCallBack retryCallback, std::optional<int> retry);
  platform::Task<> AwaitRequest(ZarnGame::HttpRoutine::DataReader reader, std::string url, Form form, CallBack callBack,
                                bool needHead, ErrorCallBack errorCallBack, RetryCallBack retryCallback,
                                std::optional<int> retry);
  platform::Task<> PostWithReader(ZarnGame::HttpRoutine::DataReader reader, std::string url, Form form,
                                  bool loadingCircle, CallBack callBack, bool needHead, ErrorCallBack errorCallBack,
                                  RetryCallBack retryCallback, std::optional<int> retry);

  std::shared_ptr<platform::net::IHttpClient> client_;
};
