// The app server's request body: the form's sealed "C" member opened under the request's
// key, its JSON, and the handler of the path reading its members. The first byte picks the
// path; the rest is the JSON text, sealed here as the app seals it (so the fuzzer works on
// the text, not on ciphertext). The store lives in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/Envelope.h"
#include "server/AppApi.h"
#include "server/WebText.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  if (size == 0) return 0;
  static sandbox::SqliteStore store(":memory:");
  static const sandbox::SandboxConfig config;
  static const sandbox::SandboxClock clock;
  static sandbox::AppApi api(store, config, clock, nullptr);
  static const char* kPaths[] = {"vxd", "DGG", "DSA", "egw", "MDT", "KYJ", "QAV", "QAA", "rew", "5YH", "BGQ",
                                 "QW1", "XVX", "bbc", "IgT", "OIU", "fas", "VVA", "REQ", "udl", "jkl", "zzz"};
  using ZarnGame::Encryption::Envelope;
  const std::string key = Envelope::RequestKey("");
  const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);
  sandbox::HttpRequest request;
  request.method = "POST";
  request.headers["key"] = Envelope::ScrambleKey(key);
  request.headers["content-type"] = "application/x-www-form-urlencoded";
  request.body = "C=" + sandbox::WebText::Encode(Envelope::SealBody(json, key));
  const std::string path = kPaths[data[0] % (sizeof kPaths / sizeof *kPaths)];
  request.path = "/v1/" + path;
  api.Handle(request, path, "http://127.0.0.1:1/", [](sandbox::HttpResponse) {});
  return 0;
}
