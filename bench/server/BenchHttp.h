#pragma once
// The app-server exchange as the load benchmarks speak it on the wire: a sealed form POST
// and the answers read off a kept-alive connection.
#include <cctype>
#include <optional>
#include <string>

#include "crypto/Envelope.h"
#include "platform/net/HttpClient.h"

namespace bench {

// POST `path` with the JSON sealed under `key` in form field C, as the app sends it.
inline std::string ApiRequest(const std::string& path, const std::string& host, const std::string& key,
                              const std::string& keyHeader, const std::string& auth, const std::string& json) {
  const std::string form =
      "C=" + platform::net::UrlEncode(ZarnGame::Encryption::Envelope::SealBody(json, key));
  return "POST " + path + " HTTP/1.1\r\nHost: " + host +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nkey: " + keyHeader +
         (auth.empty() ? std::string() : "\r\nauthorization: " + auth) +
         "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
}

// The body of a complete response in buf, or nothing yet; consumed bytes are removed.
inline std::optional<std::string> TakeResponse(std::string& buf) {
  const size_t end = buf.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  std::string head = buf.substr(0, end);
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = head.find("content-length:");
  const size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
  if (buf.size() < end + 4 + length) return std::nullopt;
  std::string body = buf.substr(end + 4, length);
  buf.erase(0, end + 4 + length);
  return body;
}

}  // namespace bench
