#include "startup/AppOptions.h"

namespace ZarnGame {
namespace {
// An http or https address with a host: "http://HOST[:PORT][/PATH]", HOST a name, an IPv4
// address or a bracketed IPv6 address, PORT 1 to 65535.
bool IsServerUrl(const std::string& url) {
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
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    const int number = std::stoi(port);
    if (number < 1 || number > 65535) return false;
  }
  return true;
}
}  // namespace

bool AppOptions::Parse(const std::vector<std::string>& args, AppOptions& out, std::string* error) {
  out = AppOptions();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      std::string name = a;
      if (size_t eq = a.find('='); eq != std::string::npos) {
        into = a.substr(eq + 1);
        return !into.empty() || (error && (*error = name.substr(0, eq) + " needs a value", false));
      }
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        if (error) *error = name + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    auto is = [&](const char* name) { return a == name || a.rfind(std::string(name) + "=", 0) == 0; };
    if (a == "--help" || a == "-h") out.help = true;
    else if (a == "--version") out.version = true;
    else if (a == "--headless") out.headless = true;
    else if (a == "--log") out.log = true;
    else if (is("--server")) {
      if (!value(out.server)) return false;
      if (!IsServerUrl(out.server)) {
        if (error)
          *error = "--server needs an http or https address with a host and a port from 1 to 65535, not \"" +
                   out.server + "\"";
        return false;
      }
    }
    else if (is("--settings")) { if (!value(out.settings)) return false; }
    else if (is("--data-dir")) { if (!value(out.dataDir)) return false; }
    else if (is("--drive")) { if (!value(out.drive)) return false; }
    else {
      if (error) *error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

std::string AppOptions::VersionText() { return std::string("zarn-assistant ") + ZARN_VERSION + "\n"; }

std::string AppOptions::Usage() {
  return "Usage: zarn-assistant [options]\n"
         "  --server URL       app-server base address (also the moderation and WeChat API hosts\n"
         "                     unless a settings file names others)\n"
         "  --settings FILE    JSON overrides of build settings and identifiers\n"
         "  --data-dir DIR     persistent data directory (default under the XDG data home)\n"
         "  --headless         offscreen window with software rendering\n"
         "  --drive SCRIPT     run a UI automation script, then quit (exit code 0 when every step passed,\n"
         "                     2 when the script cannot run)\n"
         "  --log              turn logging on (console and log file)\n"
         "  --version          print the version and quit\n"
         "  --help             this text\n"
         "  history ...        the stored conversations: list, search, export, export-all, import\n"
         "                     (zarn-assistant history --help)\n";
}

AppOptions& AppOptions::Current() {
  static AppOptions options;
  return options;
}

}  // namespace ZarnGame
