#pragma once
// The entry point of every app-server call: a form POST with the request hooks, retries
// and the server's error convention, fired and forgotten; the outcome arrives through
// the callbacks on the main thread. Example:
//
//   HttpManager::Inst()->GetServerDataWithForm<GameConfigSheet>(
//       SAccount::requestGameConfigurationSheet(), WWWFormUtil::CustomData(SerParaAppend::GetConfig()),
//       [](HttpCallBackArgs* args) { auto sheet = args->Json2T<GameConfigSheet>(); ... });
#include <memory>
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
  // How often a failed request is sent again; calls may change it, and it then stays.
  int Retry;
  // Seconds before the next send; the error hook sets it after every failure.
  int RetryInterval;

  void SetWebRequestIntface(std::shared_ptr<ZarnGame::IWebRequest> hooks) { webRequest = std::move(hooks); }

  // Fire and forget. Without hooks it fails at once ("未实现 SetWebRequestIntface 方法",
  // logged); while the build runs without network (Global::RequestWeb false) it does nothing.
  template <class T>
  void GetServerDataWithForm(std::string url, Form wForm, CallBack callBack, bool needHead = false,
                             ErrorCallBack errorCallBack = {}, RetryCallBack retryCallback = {}) {
    StartRequest(ReaderOf<T>(), std::move(url), std::move(wForm), std::move(callBack), needHead,
                 std::move(errorCallBack), std::move(retryCallback));
  }

  // The same, awaitable: the task ends when the request has its outcome (at once when
  // nothing is sent).
  template <class T>
  platform::Task<> GetServerDataWithFormAsync(std::string url, Form wForm, CallBack callBack, bool needHead = false,
                                              ErrorCallBack errorCallBack = {}, RetryCallBack retryCallback = {}) {
    return AwaitRequest(ReaderOf<T>(), std::move(url), std::move(wForm), std::move(callBack), needHead,
                        std::move(errorCallBack), std::move(retryCallback));
  }

  // Takes a routine from the pool, runs the request and gives the routine back at its end,
  // also when the request fails with an error (which is logged). With loadingCircle the
  // request always carries its headers and has no error or retry callback.
  template <class T>
  platform::Task<> PostArgs(std::string url, Form wWWForm, bool loadingCircle, CallBack callBack, bool needHead,
                            ErrorCallBack errorCallBack = {}, RetryCallBack retryCallback = {}) {
    return PostWithReader(ReaderOf<T>(), std::move(url), std::move(wWWForm), loadingCircle, std::move(callBack),
                          needHead, std::move(errorCallBack), std::move(retryCallback));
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
                    bool needHead, ErrorCallBack errorCallBack, RetryCallBack retryCallback);
  platform::Task<> AwaitRequest(ZarnGame::HttpRoutine::DataReader reader, std::string url, Form form, CallBack callBack,
                                bool needHead, ErrorCallBack errorCallBack, RetryCallBack retryCallback);
  platform::Task<> PostWithReader(ZarnGame::HttpRoutine::DataReader reader, std::string url, Form form,
                                  bool loadingCircle, CallBack callBack, bool needHead, ErrorCallBack errorCallBack,
                                  RetryCallBack retryCallback);

  std::shared_ptr<platform::net::IHttpClient> client_;
};
