// The upstream's answer (an OpenAI-compatible chat completion), as the sandbox reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/QtUpstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the HTTP status the body came with.
  static const int kStatuses[] = {200, 200, 200, 400, 401, 429, 500, 503};
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const sandbox::UpstreamResult result = sandbox::QtUpstream::Read(kStatuses[data[0] % 8], false, "", body);
  if (result.ok == !result.error.empty()) __builtin_trap();  // either text or why not
  return 0;
}
