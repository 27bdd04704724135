#pragma once
// An OpenAI-compatible chat-completions endpoint that can stand in for the offline
// answerer. The interface is free of Qt so that the answer handler does not care who
// makes the call; QtUpstream is the real client.
#include <functional>
#include <string>
#include <vector>

namespace sandbox {

struct ChatMessage {
  std::string role;  // "system", "user" or "assistant"
  std::string content;
};

struct UpstreamResult {
  // Why a call brought no answer, as the user is told it.
  enum class Failure { None, Unreachable, Dropped, KeyRefused, RateLimited, ModelError };
  bool ok = false;
  std::string text;
  std::string finishReason;  // as the endpoint sent it
  std::string error;         // why it failed; never carries the key
  Failure failure = Failure::None;
  int httpStatus = 0;
  int retryAfterSeconds = -1;  // RateLimited: the endpoint's Retry-After, -1 when it named none
  std::string modelMessage;    // ModelError: the endpoint's own error.message, if any
};

// The user's text for a failed call (Chinese, one sentence or two).
std::string UpstreamFailureText(const UpstreamResult& result);

class Upstream {
 public:
  virtual ~Upstream() = default;
  // Answers exactly once, on the caller's thread, unless the upstream is destroyed first.
  virtual void Complete(std::vector<ChatMessage> messages, int maxTokens,
                        std::function<void(UpstreamResult)> done) = 0;
};

}  // namespace sandbox
