// The sandbox's reading of a connection's bytes: header blocks, their Content-Length and
// Transfer-Encoding, bodies, the next request on a kept-alive connection. The input is
// fed in pieces whose sizes its first bytes choose.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/ConnectionPolicy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const sandbox::ConnectionLimits limits;
  const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  sandbox::RequestStream stream(limits, start);
  const size_t piece = 1 + data[0] % 64;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (int n = 0; !rest.empty(); ++n) {
    const std::string_view chunk = rest.substr(0, piece);
    rest.remove_prefix(chunk.size());
    if (auto refusal = stream.Feed(chunk, start + std::chrono::milliseconds(n))) {
      if (refusal->status < 400 || refusal->status > 499) __builtin_trap();
      break;
    }
  }
  return 0;
}
