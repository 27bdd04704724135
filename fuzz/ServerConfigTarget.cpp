// The sandbox's --config file: merged over the built-in defaults, then read as the server
// reads it (its members by pointer, the connection limits).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "server/ConnectionPolicy.h"
#include "server/SandboxConfig.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  static const std::string path = "fuzz-server-config-" + std::to_string(::getpid()) + ".json";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  static const sandbox::SandboxConfig defaults;  // parsed once; each run merges over a copy
  sandbox::SandboxConfig config = defaults;
  std::string error;
  if (!config.MergeFile(path, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (const char* pointer : {"/allowance/free_questions", "/answer/chat_budget", "/moderation/max_skew_seconds",
                              "/limits/max_connections", "/update/cut_after", "/ads/verify_wait_ms"})
    config.Int(pointer);
  for (const char* pointer : {"/upstream/url", "/pay/key", "/wechat/app_secret", "/update/apk_file"})
    config.Text(pointer);
  config.At("/moderation/blocked_words");
  config.At("/popups");
  const auto limits = sandbox::ConnectionLimits::From(config);
  if (limits.maxConnections < 0 || limits.headerSeconds < 0) __builtin_trap();
  return 0;
}
