/*
 * Carries one form POST to a single reported outcome. Post stores the request's state, PostUrl
 * builds the HTTP request, and Request lets the hooks prepare it once, then loops over
 * SendAttempt. A non-empty successful answer goes to the after hook, which reports through Succeed
 * or Fail; failures settled here call Fail directly. m_Reported keeps the outcome single, and
 * m_CallBackArgs carries it to the callbacks. Init has to come before Post, and End after the
 * outcome, because End also clears the retry count, which Post leaves alone.
 */
#include "net/HttpRoutine.h"

#include "app/Global.h"
#include "app/Notices.h"
#include "net/HttpManager.h"
#include "net/SAccount.h"
#include "net/WWWFormUtil.h"
#include "platform/core/Awaitables.h"
#include "support/Log.h"

namespace ZarnGame {

void HttpRoutine::Init(HttpManager* owner, std::shared_ptr<IWebRequest> webRequest) {
  _owner = owner ? owner->SelfHandle<HttpManager>() : platform::Handle<HttpManager>();
  _mWebRequest = std::move(webRequest);
}

platform::Task<> HttpRoutine::Post(DataReader reader, std::string url, platform::net::Form wwwForm,
                                   HttpSendDataCallBack callBack, bool needHead, HttpSendErrorDataCallBack errorAction,
                                   HttpSendErrorRetryDataCallBack retryCallback, int retry) {
  // Neither callback runs for the dropped call, and the state of the request under way stays
  // untouched.
  if (IsBusy) {
    Log::E("HttpRoutine: a busy worker was given the request to {0}; it is dropped", url);
    co_return;
  }
  IsBusy = true;
  m_Reported = false;
  m_Reader = std::move(reader);
  m_Url = url;
  m_CallBack = std::move(callBack);
  m_ErrorCallBack = std::move(errorAction);
  m_Retry_CallBack = std::move(retryCallback);
  // A call that must not reach the server twice is sent once, whatever the caller asked.
  m_Retry = SAccount::IsSentOnce(url) ? 0 : retry;
  HttpManager* manager = Manager();
  m_RetryInterval = manager ? manager->RetryInterval : Global::RetryInterval;
  m_RequestKey = WWWFormUtil::KeyOf(wwwForm).value_or(Global::HttpDESKEY);
  m_Form = wwwForm;
  co_await PostUrl(std::move(url), std::move(wwwForm), needHead);
}

platform::Task<> HttpRoutine::PostUrl(std::string url, platform::net::Form wwwForm, bool needHead) {
  platform::net::HttpRequest request = platform::net::FormPost(url, wwwForm);
  request.timeoutSeconds = SAccount::TransferTimeoutOf(url);
  request.sentOnce = SAccount::IsSentOnce(url);
  co_await Request(std::move(request), needHead);
}

platform::Task<> HttpRoutine::Request(platform::net::HttpRequest data, bool needHead) {
  m_CallBackArgs.Reset();
  // The headers are made once: every send of this request carries the same key and
  // authorization as its body.
  bool made = false;
  if (!_mWebRequest) {
    Log::E("未实现 SetWebRequestIntface 方法");
  } else {
    try {
      // data is moved into the hook, so after a throw it holds nothing usable; made stays false
      // and the send loop is not reached.
      data = co_await _mWebRequest->SendWebRequestBeforeSetData(*this, std::move(data), needHead);
      made = true;
    } catch (const platform::TaskCancelled&) {
      throw;
    } catch (const std::exception& e) {
      Log::E("HttpRoutine: the request to {0} could not be made: {1}", m_Url, e.what());
    }
  }
  if (!made) {
    // Not inside the call that started the request: its caller is not ready for the outcome yet.
    co_await platform::NextFrame();
    // Cleared before Fail, so that the error callback finds this routine idle.
    IsBusy = false;
    Fail(HttpFailureType::NotSent);
    co_return;
  }

  for (;;) {
    m_CallBackArgs.Reset();
    HttpManager* manager = Manager();
    if (!manager) co_return;  // the app is going down
    // data goes in as a copy: the original, headers included, stays here for a resend.
    platform::net::HttpResponse response = co_await SendAttempt(manager->Client(), data);

    if (response.Ok()) {
      IsBusy = false;
      if (response.body.empty()) {
        Fail(HttpFailureType::BadAnswer);
        Notices::ShowTipDebug("服务器返空", 2.5f);
        co_return;
      }
      bool threw = false;
      try {
        co_await _mWebRequest->SendWebRequestAfter(*this, std::move(response), needHead);
      } catch (const platform::TaskCancelled&) {
        throw;
      } catch (const std::exception& e) {
        threw = true;
        // An exception after the report came once the answer had been decoded, for example out of
        // the caller's callback; before it, the answer itself was unusable.
        if (m_Reported) {
          Log::E("HttpRoutine: a callback of the request to {0} failed: {1}", m_Url, e.what());
        } else {
          Log::E("HttpRoutine: the answer from {0} cannot be used: {1}", m_Url, e.what());
        }
      }
      // Without this, a hook that returned or threw before reporting would leave the caller
      // waiting for an outcome.
      if (!m_Reported) {
        if (!threw) Log::E("HttpRoutine: the request hooks gave the answer from {0} no outcome", m_Url);
        Fail(HttpFailureType::BadAnswer);
      }
      co_return;
    }

    // Both values are taken before the response is moved into the hook. A response with both error
    // flags set counts as Transport, not HttpStatus.
    const std::string errorText = response.error;
    const bool serverAnswered = response.httpError && !response.networkError;
    bool goOn = false;
    try {
      goOn = co_await _mWebRequest->SendWebRequestError(*this, std::move(response), needHead);
    } catch (const platform::TaskCancelled&) {
      throw;
    } catch (const std::exception& e) {
      Log::E("HttpRoutine: the error hook of the request to {0} failed: {1}", m_Url, e.what());
    }
    m_CurrRetry += 1;
    // The count includes the failure just seen. Starting from 0 with m_Retry 2, failures 1 and 2
    // lead to another send and failure 3 ends the request, so at most three sends; with m_Retry 0
    // the first failure ends it.
    if (!goOn || m_CurrRetry > m_Retry) {
      // Given up: reported now, not after another wait.
      InvokeRetryCallBack();
      IsBusy = false;
      m_CallBackArgs.Value = errorText;
      Fail(serverAnswered ? HttpFailureType::HttpStatus : HttpFailureType::Transport);
      co_return;
    }
    co_await platform::WaitSeconds(m_RetryInterval);
  }
}

platform::Task<platform::net::HttpResponse> HttpRoutine::SendAttempt(std::shared_ptr<platform::net::IHttpClient> client,
                                                                     platform::net::HttpRequest data) {
  // The attempt ends at its answer or at its deadline, whichever comes first. An attempt
  // given up is superseded by the next send: its answer, should it come after all, is
  // dropped, so that it never overwrites what a newer answer brought.
  const double deadline = data.timeoutSeconds > 0 ? data.timeoutSeconds : platform::net::kDefaultTransferTimeout;
  platform::Completion<platform::net::HttpResponse> ended;
  const std::string url = m_Url;
  // The handler holds copies and not this, because a late answer can arrive when the routine has
  // ended or serves another request. The copies of ended share one state, so whichever side sets
  // it first wins.
  client->Send(std::move(data), [ended, url](platform::net::HttpResponse response) mutable {
    if (ended.IsSet()) {
      Log::W("HttpRoutine: an answer from {0} came after its attempt was given up; dropped", url);
      return;
    }
    ended.Set(std::move(response));
  });
  if (!ended.IsSet()) {
    // The values go in as parameters, which the coroutine frame keeps. Captures would live in the
    // lambda object, a temporary that is gone when the wait resumes.
    platform::Spawn([](platform::Completion<platform::net::HttpResponse> ended, double seconds) -> platform::Task<> {
      co_await platform::WaitRealSeconds(seconds);
      if (ended.IsSet()) co_return;
      platform::net::HttpResponse late;
      late.networkError = true;
      late.error = "no answer within " + std::to_string(static_cast<int>(seconds)) + " seconds";
      ended.Set(std::move(late));
    }(ended, deadline));
  }
  co_return co_await ended;
}

std::shared_ptr<IDataBase> HttpRoutine::ReadData(const nlohmann::json& data) const {
  return m_Reader ? m_Reader(data) : ReadRecord<DataBase>(data);
}

void HttpRoutine::Succeed() {
  if (m_Reported) return;
  // Set before the callback runs: if the callback throws, Request sees a reported outcome and does
  // not run the error callback as well.
  m_Reported = true;
  if (m_CallBack) m_CallBack(&m_CallBackArgs);
}

void HttpRoutine::Fail(HttpFailureType why) {
  if (m_Reported) return;
  m_Reported = true;
  auto& args = m_CallBackArgs;
  args.Failure = why;
  switch (why) {
    case HttpFailureType::Transport:
    case HttpFailureType::HttpStatus: args.HasError = true; break;
    case HttpFailureType::ServerError: args.HasDataError = true; break;
    case HttpFailureType::BadAnswer:
    case HttpFailureType::NotSent:
      args.DataError = true;
      args.dataBase.reset();
      break;
    case HttpFailureType::None: break;
  }
  if (m_ErrorCallBack) m_ErrorCallBack(&args);
}

// Request calls this once, when it gives up after a failed send, and not before each resend.
void HttpRoutine::InvokeRetryCallBack() {
  if (m_Retry_CallBack) m_Retry_CallBack();
}

// Dropping the callbacks also releases whatever they captured. The hooks and the owner go too, so
// Init is needed before the next Post; without hooks that request would end as NotSent.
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
  m_RequestKey.clear();
  _mWebRequest.reset();
  _owner = {};
}

}  // namespace ZarnGame
