// The Qt-free parts of the HTTP client interface: form encoding and request shorthands.
#include "platform/net/HttpClient.h"

#include "platform/core/PercentEncoding.h"

namespace platform::net {

// Folds only ASCII A-Z, independent of the locale, so "Content-Type" equals "content-type" while
// bytes outside that range must match exactly.
bool SameHeaderName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string UrlEncode(std::string_view utf8) { return PercentEncode(utf8, kUnreservedMarks); }

std::string EncodeForm(const Form& form) {
  std::string out;
  for (const auto& [name, value] : form) {
    // The '=' below is added even for an empty name and value, so after the first pair out is
    // never empty and no separator is lost.
    if (!out.empty()) out += '&';
    out += UrlEncode(name);
    out += '=';
    out += UrlEncode(value);
  }
  return out;
}

HttpRequest FormPost(std::string url, const Form& form) {
  HttpRequest r;
  r.method = HttpMethod::Post;
  r.url = std::move(url);
  // Kept out of the header list: QtHttpClient::Start sets the Content-Type header from this field
  // when it is not empty.
  r.contentType = "application/x-www-form-urlencoded";
  r.body = EncodeForm(form);
  return r;
}

HttpRequest Get(std::string url) {
  HttpRequest r;
  r.method = HttpMethod::Get;
  r.url = std::move(url);
  return r;
}

}  // namespace platform::net
