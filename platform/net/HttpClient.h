#pragma once
// The HTTP client the app reaches its servers with: one narrow interface (so tests can
// put a recorder or a fake in front of it), the Qt implementation behind Http(), and
// awaitable shorthands for tasks. Replies are delivered on the main thread, never
// inside the call that sent them. TLS certificates are always verified.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"

namespace platform::net {

enum class HttpMethod { Get, Post };

struct HttpHeader {
  std::string name;
  std::string value;
};

// Header names compare without regard to ASCII case.
bool SameHeaderName(std::string_view a, std::string_view b);

// Seconds without progress before a transfer fails, unless the request names its own.
inline constexpr double kDefaultTransferTimeout = 30;

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;
  std::string contentType;
  // Seconds without progress before the transfer counts as failed; 0: the client's setting.
  double timeoutSeconds = 0;
  // A call the server must never see twice (an answer, an order): it goes out on a
  // connection of its own, never one that was kept open from an earlier request.
  bool sentOnce = false;
  // Downloads only. A download cut off keeps what came, at PartialPath(filePath), and the
  // next download into the same file asks for the rest alone (Range: bytes=N-): an answer
  // of 206 from byte N adds to the kept bytes, any other answer starts the file anew.
  bool resume = false;

  // Replaces a header of the same name.
  void SetHeader(std::string name, std::string value) {
    for (auto& h : headers)
      if (SameHeaderName(h.name, name)) {
        h.value = std::move(value);
        return;
      }
    headers.push_back({std::move(name), std::move(value)});
  }
  const std::string* Header(std::string_view name) const {
    for (const auto& h : headers)
      if (SameHeaderName(h.name, name)) return &h.value;
    return nullptr;
  }
};

struct HttpResponse {
  int status = 0;             // the HTTP status; 0 when no answer arrived
  bool networkError = false;  // no usable answer: refused, timed out, TLS failure, cut off
  bool httpError = false;     // an answer with a status of 400 or more
  // With networkError: the TLS handshake failed on the server's certificate (an unknown
  // CA, another host's name, expired). Not the user's network; sending again is no use.
  bool untrustedCertificate = false;
  // The platform's error text when a flag is set. An HTTP error reads "HTTP/1.1 405 Method
  // Not Allowed", so callers can look for the status in it.
  std::string error;
  std::string body;  // the bytes as they came (UTF-8 for text)
  std::vector<HttpHeader> headers;
  // Downloads: the bytes of an earlier, cut download that this one went on from (0: none).
  int64_t resumedFrom = 0;

  bool Ok() const { return !networkError && !httpError; }
  const std::string* Header(std::string_view name) const {
    for (const auto& h : headers)
      if (SameHeaderName(h.name, name)) return &h.value;
    return nullptr;
  }
};

using HttpDone = std::function<void(HttpResponse)>;
// Where a download into filePath keeps its bytes until it is whole.
inline std::string PartialPath(const std::string& filePath) { return filePath + ".part"; }
// Bytes so far and the total (-1 while unknown).
using HttpProgress = std::function<void(int64_t received, int64_t total)>;

class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  // Sends the request; done runs once, on the main thread, after Send has returned.
  virtual void Send(HttpRequest request, HttpDone done, HttpProgress progress = {}) = 0;
  // Like Send, but the body goes to filePath as it arrives. The file is replaced only when
  // the whole download succeeded; the response passed to done has an empty body. Progress
  // counts the bytes of the whole file, a resumed download's kept bytes included.
  virtual void Download(HttpRequest request, std::string filePath, HttpDone done, HttpProgress progress = {}) = 0;
  // Drops every request in flight; their done callbacks never run.
  virtual void AbortAll() = 0;
  virtual size_t InFlight() const = 0;
};

// The process's client: the Qt client unless another was installed. The Qt client is
// made on first use and needs a QCoreApplication.
std::shared_ptr<IHttpClient> Http();
// Trusts the CA certificates of a PEM file beside the system's, for every HTTPS request
// from now on (a private deployment's own CA). False with *error when the file holds none.
bool TrustCertificates(const std::string& pemFile, std::string* error);
// Installs a client (tests); nullptr goes back to the default.
void SetHttp(std::shared_ptr<IHttpClient> client);
// Opens a connection to the host of `url` (http or https) ahead of the first request to it,
// so that request does not wait for the handshake. Sends nothing; does nothing for another
// kind of address or when a client other than the Qt one is installed.
void Preconnect(const std::string& url);

// A form field value as application/x-www-form-urlencoded wants it: the UTF-8 bytes,
// letters, digits and "-._~" as they are, space as "+", every other byte as %XX.
std::string UrlEncode(std::string_view utf8);
using Form = std::vector<std::pair<std::string, std::string>>;
std::string EncodeForm(const Form& form);
// A POST of the form (application/x-www-form-urlencoded).
HttpRequest FormPost(std::string url, const Form& form);
HttpRequest Get(std::string url);

// A downloaded picture: its size and the encoded bytes as they came.
struct HttpImage {
  int width = 0;
  int height = 0;
  std::string bytes;
};
// Nothing when the bytes are not a picture the platform can read.
std::optional<HttpImage> DecodeImage(std::string bytes);

// ---- awaitable shorthands (the task resumes inside a frame of the engine)

inline Task<HttpResponse> SendAsync(std::shared_ptr<IHttpClient> client, HttpRequest request,
                                    HttpProgress progress = {}) {
  Completion<HttpResponse> done;
  client->Send(
      std::move(request), [done](HttpResponse r) mutable { done.Set(std::move(r)); }, std::move(progress));
  co_return co_await done;
}

inline Task<HttpResponse> PostFormAsync(std::string url, Form form, std::vector<HttpHeader> headers = {}) {
  HttpRequest request = FormPost(std::move(url), form);
  for (auto& h : headers) request.SetHeader(std::move(h.name), std::move(h.value));
  co_return co_await SendAsync(Http(), std::move(request));
}

// Text and bytes alike: the body holds what came.
inline Task<HttpResponse> GetAsync(std::string url, std::vector<HttpHeader> headers = {}) {
  HttpRequest request = Get(std::move(url));
  for (auto& h : headers) request.SetHeader(std::move(h.name), std::move(h.value));
  co_return co_await SendAsync(Http(), std::move(request));
}

struct HttpImageResponse {
  HttpResponse response;
  std::optional<HttpImage> image;  // nothing after an error or for bytes that are no picture
};

inline Task<HttpImageResponse> GetImageAsync(std::string url) {
  HttpImageResponse out;
  out.response = co_await SendAsync(Http(), Get(std::move(url)));
  if (out.response.Ok()) out.image = DecodeImage(out.response.body);
  co_return out;
}

inline Task<HttpResponse> DownloadAsync(std::string url, std::string filePath, HttpProgress progress = {}) {
  Completion<HttpResponse> done;
  Http()->Download(
      Get(std::move(url)), std::move(filePath), [done](HttpResponse r) mutable { done.Set(std::move(r)); },
      std::move(progress));
  co_return co_await done;
}

}  // namespace platform::net
