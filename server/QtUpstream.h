#pragma once
// The chat-completions client on Qt Network: POSTs {"model", "messages"[, "max_tokens"]}
// with "Authorization: Bearer <key>" when a key is given, and reads
// choices[0].message.content and choices[0].finish_reason.
#include <QNetworkAccessManager>
#include <set>
#include <string>

#include "server/Upstream.h"

class QNetworkReply;

namespace sandbox {

class QtUpstream final : public Upstream {
 public:
  QtUpstream(std::string url, std::string model, std::string apiKey, int timeoutSeconds);
  // Made and destroyed on the thread whose event loop runs the calls; destroying it
  // drops the calls in flight without answering them.
  ~QtUpstream() override;

  void Complete(std::vector<ChatMessage> messages, int maxTokens, std::function<void(UpstreamResult)> done) override;

  // The answer of a finished call: what the endpoint said, or why it failed.
  // `dropped`: the connection closed before an answer; `retryAfter`: the header's value.
  static UpstreamResult Read(int httpStatus, bool networkError, const std::string& errorText, const std::string& body,
                             bool dropped = false, const std::string& retryAfter = {});

 private:
  QNetworkAccessManager nam_;
  std::string url_;
  std::string model_;
  std::string apiKey_;
  int timeoutSeconds_;
  std::set<QNetworkReply*> pending_;
};

}  // namespace sandbox
