#pragma once
// The result record every server call's callbacks receive. It belongs to the request
// worker and is reused by its next request: a callback takes what it needs during the call.
#include <functional>
#include <memory>
#include <string>

#include "net/DataBase.h"
#include "support/Log.h"

namespace ZarnGame {

// Why a request went to its error callback. For what the user is told, Transport is a
// network failure and every other kind a server failure.
enum class HttpFailureType {
  None,         // not failed (the success callback)
  Transport,    // no answer when the request's sends ran out (HasError; Value = the platform's error text)
  HttpStatus,   // the server answered its last send with an HTTP error status (HasError; Value as above):
                // it was reached, so this is the server's failure, not the network's
  ServerError,  // an error code from the server (HasDataError; DataMsg, dataCode, the record if any)
  BadAnswer,    // an unusable answer: empty, undecodable, not a JSON object, `data` no object (DataError)
  NotSent,      // not made, nothing sent: no hooks, a token too short to sign with (DataError)
};

class HttpCallBackArgs {
 public:
  std::string Value;                    // the decrypted envelope JSON; after a transport failure the error text
  std::shared_ptr<IDataBase> dataBase;  // the envelope's `data`, read as the caller's record
  bool HasError = false;                // transport: the request's sends ran out
  bool HasDataError = false;            // the server answered with an error code
  std::string DataMsg;                  // the server's message ("返回无误" for code "0")
  std::string dataCode;                 // the server's code as text
  bool DataError = false;               // no usable record: a bad answer, a request not sent, or no data (Json2T)
  std::string Data;                     // the raw answer body; valid during the callback only
  HttpFailureType Failure = HttpFailureType::None;

  bool ErrorJson() const { return Value.empty(); }
  // The failure is the network's (as opposed to the server's or the answer's).
  bool IsTransportFailure() const { return Failure == HttpFailureType::Transport; }
  // The server did not accept the session the request was signed with (no user id, a
  // user it does not know, an authorization or token it does not take): signing in again
  // can mend it.
  bool IsIdentityRefused() const;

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

// Success callback and error callback: always the result record, never nullptr (see
// HttpManager for which of the two a request ends in).
using HttpSendDataCallBack = std::function<void(HttpCallBackArgs* args)>;
using HttpSendErrorDataCallBack = std::function<void(HttpCallBackArgs* args)>;
// Called when a request gives up after transport failures, before its error callback.
using HttpSendErrorRetryDataCallBack = std::function<void()>;

}  // namespace ZarnGame
