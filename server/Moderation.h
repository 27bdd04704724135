#pragma once
// The stand-in for the text moderation service (POST /audit/v2/syncText). It checks the
// request signature the way the app builds it: the query parameters other than
// "signature", sorted by name, those with a value joined as name=value with '&' (values
// in the service's URL encoding), HMAC-SHA1 under the access key secret (the sandbox
// configuration's moderation.access_key_secret), Base64. The
// time stamp ("yyyy-MM-ddTHH:mm:ss+0000") may be at most max_skew_seconds (default 300)
// away from the sandbox clock. Texts holding a configured blocked word get a suggestion
// other than "pass".
#include <string>

#include "server/HttpTypes.h"
#include "server/SandboxClock.h"
#include "server/SandboxConfig.h"

namespace sandbox {

class Moderation {
 public:
  // Codes of the answer; "000000" is the only success.
  static constexpr const char* kOk = "000000";
  static constexpr const char* kMissingParameter = "100001";
  static constexpr const char* kUnknownCredential = "100002";
  static constexpr const char* kBadSignature = "100003";
  static constexpr const char* kStaleTime = "100004";
  static constexpr const char* kBadBody = "100005";
  static constexpr size_t kMaxBody = 64 << 10;

  Moderation(const SandboxConfig& config, const SandboxClock& clock) : config_(config), clock_(clock) {}

  HttpResponse Handle(const HttpRequest& request) const;

  // The signature of a query's parameters (Base64, not yet URL-encoded).
  static std::string Sign(const std::string& secret, const std::string& query);
  // Unix time of "yyyy-MM-ddTHH:mm:ss+hhmm"; -1 when the text has another form.
  static long long ParseUtc(const std::string& text);

 private:
  const SandboxConfig& config_;
  const SandboxClock& clock_;
};

}  // namespace sandbox
