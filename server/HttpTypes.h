#pragma once
// The sandbox's own view of one HTTP exchange, free of Qt so that the handlers can be
// driven directly by tests and benchmarks. The Qt listener converts to and from it.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sandbox {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // decoded path, starting with "/"
  std::string query;   // the raw query text after "?", still URL-encoded
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string peer;  // the client's address as the listener saw it ("127.0.0.1")

  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool drop = false;  // no answer at all: the connection is closed
  // A body sent at this many bytes a second (0: at once), as a slow network would.
  long long bytesPerSecond = 0;
  // The connection is cut after this many bytes of the body (-1: never); the length
  // announced stays the whole body's.
  long long cutAfter = -1;

  static HttpResponse Text(int status, std::string text) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(text);
    return r;
  }
  static HttpResponse Json(std::string json, int status = 200) {
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = std::move(json);
    return r;
  }
  static HttpResponse Dropped() {
    HttpResponse r;
    r.drop = true;
    return r;
  }
};

// Every handler answers exactly once, now or later (an upstream call).
using Reply = std::function<void(HttpResponse)>;

}  // namespace sandbox
