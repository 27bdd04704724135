#include "server/SandboxCore.h"

#include "server/SandboxLog.h"

namespace sandbox {

SandboxCore::SandboxCore(SandboxConfig config, const std::string& dbPath, SandboxClock clock,
                         std::unique_ptr<Upstream> upstream)
    : config_(std::move(config)),
      clock_(std::move(clock)),
      store_(dbPath),
      upstream_(std::move(upstream)),
      api_(store_, config_, clock_, upstream_.get()),
      moderation_(config_, clock_),
      wechat_(store_, clock_),
      files_(config_) {}

std::string SandboxCore::BaseFor(const HttpRequest& request, const std::string& fallbackBase) {
  const std::string host = request.Header("host");
  if (host.empty() || host.size() > 255) return fallbackBase;
  for (unsigned char c : host) {
    if (!std::isalnum(c) && c != '.' && c != ':' && c != '-' && c != '[' && c != ']') return fallbackBase;
  }
  return "http://" + host + "/";
}

void SandboxCore::Dispatch(const HttpRequest& request, const std::string& fallbackBase, Reply reply) {
  const std::string base = BaseFor(request, fallbackBase);
  const std::string& path = request.path;
  try {
    if (path.size() == 7 && path.rfind("/v1/", 0) == 0) return api_.Handle(request, path.substr(4), base, reply);
    if (path == "/audit/v2/syncText") return reply(moderation_.Handle(request));
    if (path == "/sns/oauth2/access_token") return reply(wechat_.AccessToken(request));
    if (path == "/sns/userinfo") return reply(wechat_.UserInfo(request, base));
    if (request.method == "GET" || request.method == "HEAD") {
      if (auto file = files_.Get(path)) return reply(std::move(*file));
    }
    reply(HttpResponse::Text(404, "not found\n"));
  } catch (const std::exception& e) {
    SandboxLog::Error(path + " failed: " + e.what());
    reply(HttpResponse::Text(500, "internal error\n"));
  }
}

}  // namespace sandbox
