/*
 * Keeps the connection settings as four strings in one JSON file, and checks and completes
 * addresses. Load never reports a failure but falls back to empty strings, while Save returns the
 * outcome of the write. The two address functions work on the text alone and touch neither file
 * nor network.
 */
#include "app/ConnectionChoice.h"

#include <nlohmann/json.hpp>

#include "platform/core/Files.h"

namespace ZarnGame {

std::string ConnectionChoice::Path() { return platform::PersistentDataPath() + "/connection.json"; }

ConnectionChoice ConnectionChoice::Load() {
  ConnectionChoice c;
  const auto text = platform::Files::ReadText(Path());
  if (!text) return c;
  // With exceptions off, malformed text gives a discarded value, which is no object and so reads
  // as the defaults.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return c;
  // A missing or non-string member reads as empty without costing the others.
  auto read = [&json](const char* name) {
    const auto it = json.find(name);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  c.server = read("server");
  c.upstreamUrl = read("upstream_url");
  c.model = read("model");
  c.apiKey = read("api_key");
  return c;
}

bool ConnectionChoice::Save(std::string* error) const {
  const nlohmann::json json = {{"server", server}, {"upstream_url", upstreamUrl}, {"model", model}, {"api_key", apiKey}};
  // Files writes what it creates for its owner only (0600).
  return platform::Files::WriteText(Path(), json.dump(2) + "\n", error);
}

std::string ConnectionChoice::CompletionsUrl(const std::string& base) {
  static const std::string kPath = "/chat/completions";
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (url.size() >= kPath.size() && url.compare(url.size() - kPath.size(), kPath.size(), kPath) == 0) return url;
  return url + kPath;
}

bool ConnectionChoice::IsHttpAddress(const std::string& url) {
  for (unsigned char c : url)
    if (c <= ' ' || c >= 0x7f) return false;
  size_t rest = 0;
  if (url.rfind("http://", 0) == 0) rest = 7;
  else if (url.rfind("https://", 0) == 0) rest = 8;
  else return false;
  const size_t end = url.find_first_of("/?#", rest);
  const std::string authority = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
  if (authority.find('@') != std::string::npos) return false;
  std::string host, port;
  bool hasPort = false;
  // Brackets set off an IPv6 address, whose own colons would be taken for the port's: "[::1]:8080"
  // gives host "::1" and port "8080". Only its characters are checked, not its full form.
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    hasPort = !after.empty();
    if (hasPort) port = after.substr(1);
    if (host.find(':') == std::string::npos || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
      return false;
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    hasPort = colon != std::string::npos;
    if (hasPort) port = authority.substr(colon + 1);
    if (host.find_first_of("[]") != std::string::npos) return false;
  }
  if (host.empty()) return false;
  if (hasPort) {
    // Five digits at most keep stoi from overflowing: "70000" passes here and fails the range
    // below, and "host:" fails as an empty port.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    const int number = std::stoi(port);
    if (number < 1 || number > 65535) return false;
  }
  return true;
}

}  // namespace ZarnGame
