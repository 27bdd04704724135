#include "net/HttpManager.h"

#include "app/Global.h"
#include "app/Notices.h"
#include "app/LifeCycle.h"
#include "net/NetWorkUtil.h"
#include "support/Log.h"
#include "support/PoolManager.h"

using ZarnGame::HttpRoutine;
using ZarnGame::Log;
using ZarnGame::PoolManager;

namespace {

// The pool keeps three idle request workers when it is trimmed.
const bool kRoutinePoolSetUp = [] {
  PoolManager::OnInit([](PoolManager& pool) { pool.SetClassObjectResideCount<HttpRoutine>(3); });
  return true;
}();

// Holds a routine for one request and gives it back to the pool on every way out,
// exceptions and cancelled tasks included.
class RoutineLease {
 public:
  RoutineLease() : routine_(PoolManager::Inst()->DequeueClassObject<HttpRoutine>()) {}
  ~RoutineLease() {
    routine_->End();
    if (PoolManager::Exists()) PoolManager::Inst()->EnqueueClassObject(std::move(routine_));
  }
  RoutineLease(const RoutineLease&) = delete;
  RoutineLease& operator=(const RoutineLease&) = delete;
  HttpRoutine* operator->() const { return routine_.get(); }

 private:
  std::unique_ptr<HttpRoutine> routine_;
};

}  // namespace

HttpManager::HttpManager() : Retry(Global::Retry), RetryInterval(Global::RetryInterval) { (void)kRoutinePoolSetUp; }

std::shared_ptr<platform::net::IHttpClient> HttpManager::Client() const {
  return client_ ? client_ : platform::net::Http();
}

void HttpManager::GetServerData() { ZarnGame::Notices::ShowTip("方法体已废弃", 2.5f); }

bool HttpManager::CanSend() {
  if (!Global::RequestWeb) return false;
  // Without hooks the request still goes to a routine, which ends it as not sent.
  if (webRequest) ZarnGame::NetWorkUtil::CheckNet();
  return true;
}

void HttpManager::StartRequest(HttpRoutine::DataReader reader, std::string url, Form form, CallBack callBack,
                               bool needHead, ErrorCallBack errorCallBack, RetryCallBack retryCallback,
                               std::optional<int> retry) {
  if (!CanSend()) return;
  platform::Spawn(PostWithReader(std::move(reader), std::move(url), std::move(form), false, std::move(callBack),
                                 needHead, std::move(errorCallBack), std::move(retryCallback), retry));
}

platform::Task<> HttpManager::AwaitRequest(HttpRoutine::DataReader reader, std::string url, Form form,
                                           CallBack callBack, bool needHead, ErrorCallBack errorCallBack,
                                           RetryCallBack retryCallback, std::optional<int> retry) {
  if (!CanSend()) co_return;
  co_await PostWithReader(std::move(reader), std::move(url), std::move(form), false, std::move(callBack), needHead,
                          std::move(errorCallBack), std::move(retryCallback), retry);
}

platform::Task<> HttpManager::PostWithReader(HttpRoutine::DataReader reader, std::string url, Form form,
                                             bool loadingCircle, CallBack callBack, bool needHead,
                                             ErrorCallBack errorCallBack, RetryCallBack retryCallback,
                                             std::optional<int> retry) {
  RoutineLease routine;
  if (loadingCircle) {
    // No screen shows a loading circle; the wrapped callback only runs the caller's.
    needHead = true;
    errorCallBack = nullptr;
    retryCallback = nullptr;
  }
  // Not in the message: the URL may be logged, never the body, a key or a header.
  const std::string where = url;
  try {
    routine->Init(this, webRequest);
    co_await routine->Post(std::move(reader), std::move(url), std::move(form), std::move(callBack), needHead,
                           std::move(errorCallBack), std::move(retryCallback), retry.value_or(Retry));
  } catch (const platform::TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    // Only a callback's own failure gets here (the routine reports every other one).
    Log::E("HttpManager: the request to {0} ended with an error: {1}", where, e.what());
  }
}
