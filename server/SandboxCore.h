#pragma once
// Everything the sandbox answers, behind one dispatch call that knows nothing of Qt's
// listener: the app-server API, the moderation and WeChat stand-ins and the files.
#include <memory>
#include <string>

#include "server/AppApi.h"
#include "server/HttpTypes.h"
#include "server/Moderation.h"
#include "server/SandboxClock.h"
#include "server/SandboxConfig.h"
#include "server/StaticContent.h"
#include "server/Store.h"
#include "server/Upstream.h"
#include "server/WeChatApi.h"

namespace sandbox {

class SandboxCore {
 public:
  // Throws StoreError when the database cannot be opened. The upstream may be null.
  SandboxCore(SandboxConfig config, const std::string& dbPath, SandboxClock clock, std::unique_ptr<Upstream> upstream);

  // `fallbackBase` is the listener's own address, used when the request names no usable
  // host. Any thread; several at once.
  void Dispatch(const HttpRequest& request, const std::string& fallbackBase, Reply reply);

  Store& store() { return store_; }
  const SandboxConfig& config() const { return config_; }
  AppApi& api() { return api_; }

  // "http://<Host header>/" when the header is a plain host[:port], else the fallback.
  static std::string BaseFor(const HttpRequest& request, const std::string& fallbackBase);

 private:
  SandboxConfig config_;
  SandboxClock clock_;
  Store store_;
  std::unique_ptr<Upstream> upstream_;
  AppApi api_;
  Moderation moderation_;
  WeChatApi wechat_;
  StaticContent files_;
};

}  // namespace sandbox
