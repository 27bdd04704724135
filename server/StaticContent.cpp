/*
 * Answers a path with a page built from fixed text, a generated PNG or the update package, and
 * gives nothing for other paths so that the caller can go on. Get chooses by path and hands the
 * package to PackageAnswer, which adds the configured speed and cut and serves a byte range when
 * one is asked for. Images are drawn once and kept in a map that threads share under imagesMutex_;
 * pages and the package are built anew for each request.
 */
#include "server/StaticContent.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "server/Png.h"
#include "server/SandboxLog.h"

namespace sandbox {
namespace {

constexpr const char* kPrivacy = R"html(<h1>隐私政策</h1>
<p>本政策说明智能助手如何收集、使用和保护你的个人信息。</p>
<h2>一、我们收集的信息</h2>
<p>为提供问答服务，我们会处理你输入的问题、设备标识和使用记录。我们不会出售你的个人信息。</p>
<h2>二、信息的使用</h2>
<p>信息仅用于提供和改进服务、保障账号安全以及依法要求的用途。</p>
<h2>三、你的权利</h2>
<p>你可以随时联系我们查询、更正或删除你的个人信息。</p>
)html";

constexpr const char* kAgreement = R"html(<h1>用户协议</h1>
<p>欢迎使用智能助手。使用本服务即表示你同意本协议。</p>
<h2>一、服务内容</h2>
<p>本服务提供智能问答、文本创作和专家对话功能，回答内容仅供参考。</p>
<h2>二、用户行为规范</h2>
<p>请勿利用本服务发布违法、侵权或有害信息。</p>
<h2>三、会员服务</h2>
<p>会员权益以购买页面的说明为准，购买后可在有效期内使用。</p>
)html";

std::string Html(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
         title + "</title><style>body{font-family:sans-serif;line-height:1.6;margin:1.5em;color:#222}"
                 "h1{font-size:1.4em}h2{font-size:1.1em}</style></head><body>\n" +
         body + "</body></html>\n";
}

HttpResponse HtmlResponse(std::string html) {
  HttpResponse r;
  r.contentType = "text/html; charset=utf-8";
  r.body = std::move(html);
  return r;
}

// The size test has to come first: for an s shorter than the tail the subtraction would wrap.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One to 64 letters, digits, '_' or '-': "fox-2" passes, "a.b" and the empty name do not.
bool SafeName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::string StaticContent::AgreementPage(bool privacyFirst) {
  return privacyFirst ? Html("隐私政策", std::string(kPrivacy) + kAgreement)
                      : Html("用户协议", std::string(kAgreement) + kPrivacy);
}

std::string StaticContent::EmptyPackage() {
  // The end-of-central-directory record alone is a valid, empty archive.
  return std::string("PK\x05\x06", 4) + std::string(18, '\0');
}

std::optional<std::string> StaticContent::Package(const SandboxConfig& config) {
  const std::string file = config.Text("/update/apk_file");
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  const int size = config.Int("/update/apk_size", 0);
  if (size <= 0) return EmptyPackage();
  // A fixed pattern, so that every run serves the same bytes (and digest).
  std::string bytes(static_cast<size_t>(size), '\0');
  // Xorshift: the state must start non-zero, since zero would stay zero. Each byte is the low byte
  // of the next state, so a smaller size gives the first bytes of a larger one.
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xff);
  }
  return bytes;
}

HttpResponse StaticContent::Image(const std::string& name, bool round) {
  const std::string key = (round ? "h:" : "i:") + name;
  // The lock is held while an icon is drawn, so two requests for a new name draw it once. The
  // prefix in the key keeps the round and the square picture of one name apart.
  std::lock_guard lock(imagesMutex_);
  auto it = images_.find(key);
  if (it == images_.end()) it = images_.emplace(key, Png::Icon(name, 96, round)).first;
  HttpResponse r;
  r.contentType = "image/png";
  r.body = it->second;
  return r;
}

HttpResponse StaticContent::PackageAnswer(const std::string& path, std::string package, const std::string& range) {
  const long long size = static_cast<long long>(package.size());
  // Counted from the package's first byte, with -1 for no cut. At 500, a full download is cut
  // after 500 bytes, one resumed at 200 after 300 more (500 - 200), and one resumed at 500 or
  // later runs to its end.
  const long long cutAt = config_.Int("/update/cut_after", -1);
  HttpResponse r;
  r.contentType = "application/vnd.android.package-archive";
  r.headers.push_back({"Accept-Ranges", "bytes"});
  r.bytesPerSecond = std::max(0, config_.Int("/update/bytes_per_second", 0));
  long long first = 0;
  if (!range.empty()) {
    const std::optional<std::pair<long long, long long>> span = ByteRange(range, size);
    if (!span) {
      SandboxLog::Info("download " + path + " range " + range + " refused (416 of " + std::to_string(size) + " bytes)");
      HttpResponse refused = HttpResponse::Text(416, "range not satisfiable\n");
      refused.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
      return refused;
    }
    // Both ends are inclusive: "bytes=200-" of 1000 bytes gives 200 and 999, a body of 999 - 200 +
    // 1 = 800 bytes and "bytes 200-999/1000".
    first = span->first;
    r.status = 206;
    r.headers.push_back({"Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(span->second) + "/" +
                                              std::to_string(size)});
    package = package.substr(static_cast<size_t>(first), static_cast<size_t>(span->second - first + 1));
    SandboxLog::Info("download " + path + " range " + range + " (206, bytes " + std::to_string(first) + "-" +
                     std::to_string(span->second) + " of " + std::to_string(size) + ")");
  }
  // The cut lies at a byte of the package: a transfer resumed past it goes through.
  if (cutAt >= 0) r.cutAfter = cutAt > first ? cutAt - first : -1;
  r.body = std::move(package);
  return r;
}

std::optional<std::pair<long long, long long>> StaticContent::ByteRange(const std::string& header, long long size) {
  // One range of the forms "bytes=N-" and "bytes=N-M"; a list or a suffix range is not served.
  const std::string prefix = "bytes=";
  if (header.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string range = header.substr(prefix.size());
  const size_t dash = range.find('-');
  if (dash == std::string::npos || dash == 0 || range.find(',') != std::string::npos) return std::nullopt;
  const std::string a = range.substr(0, dash), b = range.substr(dash + 1);
  // At most 18 digits, which fit a long long, so std::stoll below cannot throw for overflow.
  auto digits = [](const std::string& t) {
    return !t.empty() && t.size() < 19 && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  if (!digits(a) || (!b.empty() && !digits(b))) return std::nullopt;
  const long long first = std::stoll(a);
  // An end past the body is pulled back: "bytes=0-5000" of 1000 bytes gives 0 to 999.
  long long last = b.empty() ? size - 1 : std::min(std::stoll(b), size - 1);
  // With an empty body the first byte is already past the end, so any range is refused.
  if (first >= size || last < first) return std::nullopt;
  return std::make_pair(first, last);
}

std::optional<HttpResponse> StaticContent::Get(const std::string& path, const std::string& range) {
  if (path == "/privacyPolicy" || path == "/privacyPolicy2") return HtmlResponse(AgreementPage(true));
  if (path == "/userAgreement" || path == "/userAgreement2") return HtmlResponse(AgreementPage(false));
  if (path == "/" || path == "/landing" || path == "/share" || path == "/share/") {
    return HtmlResponse(Html("智能助手", "<h1>智能助手</h1><p>随时随地，有问必答。下载智能助手，体验 AI 问答、创作与专家对话。</p>"
                                         "<p><a href=\"/download/zarn-update.apk\">下载安装包</a></p>"));
  }
  for (const auto& [prefix, round] : {std::pair<std::string, bool>{"/icons/", false}, {"/sns/headimg/", true}}) {
    if (path.rfind(prefix, 0) == 0 && EndsWith(path, ".png")) {
      // The 4 is the length of ".png": "/icons/fox.png" has 14 characters, less 7 and 4 leaves the
      // 3 of "fox". The prefix ends in a slash and cannot overlap the ending, so the count does
      // not go below zero; "/icons/.png" gives an empty name and a 404.
      const std::string name = path.substr(prefix.size(), path.size() - prefix.size() - 4);
      if (!SafeName(name)) return HttpResponse::Text(404, "no such image\n");
      return Image(name, round);
    }
  }
  if (path.rfind("/download/", 0) == 0 && EndsWith(path, ".apk")) {
    std::optional<std::string> package = Package(config_);
    if (!package) return HttpResponse::Text(404, "update package not found\n");
    return PackageAnswer(path, std::move(*package), range);
  }
  return std::nullopt;
}

}  // namespace sandbox
