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
  bool ok = false;
  std::string text;
  std::string finishReason;  // as the endpoint sent it
  std::string error;         // why it failed; never carries the key
};

class Upstream {
 public:
  virtual ~Upstream() = default;
  // Answers exactly once, on the caller's thread, unless the upstream is destroyed first.
  virtual void Complete(std::vector<ChatMessage> messages, int maxTokens,
                        std::function<void(UpstreamResult)> done) = 0;
};

}  // namespace sandbox
