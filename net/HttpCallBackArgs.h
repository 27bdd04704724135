#pragma once
// The result record every server call's callbacks receive. It belongs to the request
// worker and is reused by its next request: a callback takes what it needs during the call.
#include <functional>
#include <memory>
#include <string>

#include "net/DataBase.h"
#include "support/Log.h"

namespace ZarnGame {

class HttpCallBackArgs {
 public:
  std::string Value;                    // the decrypted envelope JSON; after a transport failure the error text
  std::shared_ptr<IDataBase> dataBase;  // the envelope's `data`, read as the caller's record
  bool HasError = false;                // the retries ran out on a transport failure
  bool HasDataError = false;            // the server answered with an error code
  std::string DataMsg;                  // the server's message ("返回无误" for code "0")
  std::string dataCode;                 // the server's code as text
  bool DataError = false;               // a typed read found no data
  std::string Data;                     // the raw answer body; valid during the callback only

  bool ErrorJson() const { return Value.empty(); }

  // The answer record as a T. With no data: sets DataError, shows the debug tip
  // "服务器返回 Data 为空" and gives nothing; a record of another type is logged and gives nothing.
  template <class T>
  std::shared_ptr<T> Json2T() {
    if (!dataBase) {
      NoData();
      return nullptr;
    }
    auto typed = std::dynamic_pointer_cast<T>(dataBase);
    if (!typed) Log::E("HttpCallBackArgs: the answer record is not of the type asked for");
    return typed;
  }
  template <class T>
  std::shared_ptr<T> Json2TFirst() {
    return Json2T<T>();
  }
  template <class T>
  std::shared_ptr<T> Base2T() {
    return Json2T<T>();
  }

  void Reset();

 private:
  void NoData();
};

// Success callback: always a record. Error callback: the record, or nullptr when the
// answer had none (empty or undecryptable body).
using HttpSendDataCallBack = std::function<void(HttpCallBackArgs* args)>;
using HttpSendErrorDataCallBack = std::function<void(HttpCallBackArgs* args)>;
// Called when the retries of a request run out.
using HttpSendErrorRetryDataCallBack = std::function<void()>;

}  // namespace ZarnGame
