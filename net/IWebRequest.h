#pragma once
// The request hooks of the HTTP engine, in the order a request meets them: before each
// send (adds the headers), after each transport failure (go on retrying or stop), and
// after a non-empty answer (decodes it and runs the callbacks).
#include <string>

#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"

namespace ZarnGame {

class HttpRoutine;

class IWebRequest {
 public:
  virtual ~IWebRequest() = default;
  // Gets the prepared request before it is sent and gives it back with its headers.
  virtual platform::Task<platform::net::HttpRequest> SendWebRequestBeforeSetData(HttpRoutine& httpRoutine,
                                                                                 platform::net::HttpRequest data,
                                                                                 bool needHead) = 0;
  // True: send again after the wait; false: the request ends here.
  virtual platform::Task<bool> SendWebRequestError(HttpRoutine& httpRoutine, platform::net::HttpResponse data,
                                                   bool needHead) = 0;
  // Decodes the answer into the routine's result record and runs its callbacks. The
  // answer (true when the server reported an error) is not used by the engine.
  virtual platform::Task<bool> SendWebRequestAfter(HttpRoutine& httpRoutine, platform::net::HttpResponse data,
                                                   bool needHead) = 0;
  virtual std::string CheckUrl(const std::string& url) = 0;
};

}  // namespace ZarnGame
