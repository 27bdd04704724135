// The moderation stand-in's request: its signed query, headers and JSON body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/Moderation.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  static const sandbox::SandboxConfig config;
  static const sandbox::SandboxClock clock;
  static const sandbox::Moderation moderation(config, clock);
  // Query, then a NUL, then the body (a JSON body is the common case).
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  sandbox::HttpRequest request;
  request.method = "POST";
  request.path = "/audit/v2/syncText";
  request.query = std::string(input.substr(0, cut));
  if (cut != std::string_view::npos) request.body = std::string(input.substr(cut + 1));
  request.headers["content-type"] = "application/json";
  const sandbox::HttpResponse response = moderation.Handle(request);
  if (response.status != 200 && response.status != 413) __builtin_trap();
  sandbox::Moderation::ParseUtc(request.query);
  return 0;
}
