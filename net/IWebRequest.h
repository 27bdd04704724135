#pragma once
// The request hooks of the HTTP engine, in the order a request meets them: once before
// its first send (adds the headers, which its resends keep), after each transport failure
// (go on retrying or stop), and after a non-empty answer (decodes it and reports the
// outcome through HttpRoutine::Succeed or Fail). A hook that throws ends the request: the
// routine reports it as NotSent (before), as given up (error) or as BadAnswer (after).
#include <string>

#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"

namespace ZarnGame {

class HttpRoutine;

class IWebRequest {
 public:
  virtual ~IWebRequest() = default;
  // Gets the prepared request before its first send and gives it back with its headers.
  virtual platform::Task<platform::net::HttpRequest> SendWebRequestBeforeSetData(HttpRoutine& httpRoutine,
                                                                                 platform::net::HttpRequest data,
                                                                                 bool needHead) = 0;
  // True: send again after the wait; false: the request ends here.
  virtual platform::Task<bool> SendWebRequestError(HttpRoutine& httpRoutine, platform::net::HttpResponse data,
                                                   bool needHead) = 0;
  // Decodes the answer into the routine's result record and reports the outcome. The
  // answer (true when the server reported an error) is not used by the engine.
  virtual platform::Task<bool> SendWebRequestAfter(HttpRoutine& httpRoutine, platform::net::HttpResponse data,
                                                   bool needHead) = 0;
  virtual std::string CheckUrl(const std::string& url) = 0;
};

}  // namespace ZarnGame
