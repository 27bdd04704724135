#pragma once
// One request in flight: the form POST, its retries after transport failures and its
// outcome, reported through exactly one callback (the rule is HttpManager's). Routines
// come from the class-object pool and go back to it when the request ends, whatever the
// outcome (HttpManager sees to that).
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "net/HttpCallBackArgs.h"
#include "net/IWebRequest.h"
#include "platform/core/GameObject.h"
#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"

class HttpManager;

namespace ZarnGame {

class HttpRoutine {
 public:
  // Reads the envelope's `data` object as the record type of the request under way.
  using DataReader = std::function<std::shared_ptr<IDataBase>(const nlohmann::json&)>;

  HttpSendDataCallBack m_CallBack;
  HttpSendErrorDataCallBack m_ErrorCallBack;
  HttpSendErrorRetryDataCallBack m_Retry_CallBack;
  HttpCallBackArgs m_CallBackArgs;  // made with the routine, reused by its later requests
  bool IsBusy = false;
  int m_CurrRetry = 0;      // transport failures of this request so far
  int m_Retry = 0;          // how often this request is sent again after a transport failure
  int m_RetryInterval = 0;  // seconds before the next send; the error hook sets it after each failure
  std::string m_Url;
  platform::net::Form m_Form;

  void Init(HttpManager* owner, std::shared_ptr<IWebRequest> webRequest);
  // The owning manager; nullptr once it is gone.
  HttpManager* Manager() const { return _owner.Get(); }
  // The key this request's body was sealed under: its "key" header and the decryption of
  // its answer use it, whatever the stored user id is by then.
  const std::string& RequestKey() const { return m_RequestKey; }

  // Does nothing while busy; otherwise stores the URL, callbacks, form, retry count and
  // request key, and posts.
  platform::Task<> Post(DataReader reader, std::string url, platform::net::Form wwwForm, HttpSendDataCallBack callBack,
                        bool needHead, HttpSendErrorDataCallBack errorAction,
                        HttpSendErrorRetryDataCallBack retryCallback, int retry);
  platform::Task<> PostUrl(std::string url, platform::net::Form wwwForm, bool needHead);
  // The request state machine: prepare once, send, judge, retry.
  platform::Task<> Request(platform::net::HttpRequest data, bool needHead);

  std::shared_ptr<IDataBase> ReadData(const nlohmann::json& data) const;
  // One send: its answer, or a network failure once its transfer time-out has passed on
  // the engine's clock (after which a late answer is dropped).
  platform::Task<platform::net::HttpResponse> SendAttempt(std::shared_ptr<platform::net::IHttpClient> client,
                                                          platform::net::HttpRequest data);

  // The outcome, reported once per request: a second report of either kind is ignored.
  // Succeed runs the success callback; Fail marks the record with the failure (and its
  // flag) and runs the error callback.
  void Succeed();
  void Fail(HttpFailureType why);
  bool Reported() const { return m_Reported; }
  void InvokeRetryCallBack();

  // The end of every request: not busy, no retries, no URL, no body, no callbacks kept.
  void End();

 private:
  std::shared_ptr<IWebRequest> _mWebRequest;
  platform::Handle<HttpManager> _owner;
  DataReader m_Reader;
  std::string m_RequestKey;
  bool m_Reported = false;
};

}  // namespace ZarnGame
