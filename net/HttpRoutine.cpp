#include "net/HttpRoutine.h"

#include "app/Global.h"
#include "app/Notices.h"
#include "net/HttpManager.h"

namespace ZarnGame {

void HttpRoutine::Init(HttpManager* owner, std::shared_ptr<IWebRequest> webRequest) {
  _owner = owner ? owner->SelfHandle<HttpManager>() : platform::Handle<HttpManager>();
  _mWebRequest = std::move(webRequest);
}

platform::Task<> HttpRoutine::Post(DataReader reader, std::string url, platform::net::Form wwwForm,
                                   HttpSendDataCallBack callBack, bool needHead, HttpSendErrorDataCallBack errorAction,
                                   HttpSendErrorRetryDataCallBack retryCallback) {
  if (IsBusy) co_return;
  IsBusy = true;
  m_Reader = std::move(reader);
  m_Url = url;
  m_CallBack = std::move(callBack);
  m_ErrorCallBack = std::move(errorAction);
  m_Retry_CallBack = std::move(retryCallback);
  m_Form = wwwForm;
  co_await PostUrl(std::move(url), std::move(wwwForm), needHead);
}

platform::Task<> HttpRoutine::PostUrl(std::string url, platform::net::Form wwwForm, bool needHead) {
  co_await Request(platform::net::FormPost(std::move(url), wwwForm), needHead);
}

platform::Task<> HttpRoutine::Request(platform::net::HttpRequest data, bool needHead) {
  if (!_mWebRequest) throw std::logic_error("the routine has no request hooks");
  for (;;) {
    m_CallBackArgs.Reset();
    data = co_await _mWebRequest->SendWebRequestBeforeSetData(*this, std::move(data), needHead);

    HttpManager* manager = Manager();
    if (!manager) throw std::logic_error("the HTTP manager is gone");
    platform::net::HttpResponse response = co_await platform::net::SendAsync(manager->Client(), data);

    if (response.Ok()) {
      IsBusy = false;
      m_CallBackArgs.HasError = false;
      if (response.body.empty()) {
        InvokeErrorCallBack(false);
        Notices::ShowTipDebug("服务器返空", 2.5f);
      } else {
        co_await _mWebRequest->SendWebRequestAfter(*this, std::move(response), needHead);
      }
      co_return;
    }

    const std::string errorText = response.error;
    if (!co_await _mWebRequest->SendWebRequestError(*this, std::move(response), needHead)) co_return;
    manager = Manager();
    if (!manager) throw std::logic_error("the HTTP manager is gone");
    co_await platform::WaitSeconds(manager->RetryInterval);

    manager = Manager();
    if (!manager) throw std::logic_error("the HTTP manager is gone");
    m_CurrRetry += 1;
    if (m_CurrRetry > manager->Retry) {
      InvokeRetryCallBack();
      if (errorText.find("405") != std::string::npos) manager->Retry = Global::Retry;
      IsBusy = false;
      m_CallBackArgs.HasError = true;
      m_CallBackArgs.Value = errorText;
      InvokeErrorCallBack(true);
      co_return;
    }
    data = platform::net::FormPost(m_Url, m_Form);
  }
}

std::shared_ptr<IDataBase> HttpRoutine::ReadData(const nlohmann::json& data) const {
  return m_Reader ? m_Reader(data) : ReadRecord<DataBase>(data);
}

void HttpRoutine::InvokeCallBack() {
  if (m_CallBack) m_CallBack(&m_CallBackArgs);
}

void HttpRoutine::InvokeErrorCallBack(bool withRecord) {
  if (m_ErrorCallBack) m_ErrorCallBack(withRecord ? &m_CallBackArgs : nullptr);
}

void HttpRoutine::InvokeRetryCallBack() {
  if (m_Retry_CallBack) m_Retry_CallBack();
}

void HttpRoutine::End() {
  IsBusy = false;
  m_CurrRetry = 0;
  m_Url.clear();
  m_Form.clear();
  m_CallBackArgs.Data.clear();
  m_CallBack = nullptr;
  m_ErrorCallBack = nullptr;
  m_Retry_CallBack = nullptr;
  m_Reader = nullptr;
  _mWebRequest.reset();
  _owner = {};
}

}  // namespace ZarnGame
