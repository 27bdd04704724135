#include "server/QtUpstream.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "platform/core/JsonRead.h"

namespace sandbox {

QtUpstream::QtUpstream(std::string url, std::string model, std::string apiKey, int timeoutSeconds)
    : url_(std::move(url)), model_(std::move(model)), apiKey_(std::move(apiKey)), timeoutSeconds_(timeoutSeconds) {}

QtUpstream::~QtUpstream() {
  for (QNetworkReply* reply : pending_) {
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
  }
  pending_.clear();
}

UpstreamResult QtUpstream::Read(int httpStatus, bool networkError, const std::string& errorText, const std::string& body) {
  UpstreamResult r;
  if (networkError && httpStatus == 0) {
    r.error = "network: " + errorText;
    return r;
  }
  if (httpStatus != 200) {
    r.error = "HTTP " + std::to_string(httpStatus);
    return r;
  }
  const auto json = platform::ReadJson(body);
  if (json.is_discarded() || !json.is_object()) {
    r.error = "answer is not JSON";
    return r;
  }
  const auto choices = json.find("choices");
  if (choices == json.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object()) {
    r.error = "answer has no choices";
    return r;
  }
  const auto& choice = (*choices)[0];
  const auto message = choice.find("message");
  if (message == choice.end() || !message->is_object() || !message->contains("content") ||
      !(*message)["content"].is_string()) {
    r.error = "answer has no message content";
    return r;
  }
  r.ok = true;
  r.text = (*message)["content"].get<std::string>();
  if (auto reason = choice.find("finish_reason"); reason != choice.end() && reason->is_string()) {
    r.finishReason = reason->get<std::string>();
  }
  return r;
}

void QtUpstream::Complete(std::vector<ChatMessage> messages, int maxTokens, std::function<void(UpstreamResult)> done) {
  nlohmann::json body = nlohmann::json::object();
  body["model"] = model_;
  body["messages"] = nlohmann::json::array();
  for (const auto& m : messages) body["messages"].push_back({{"role", m.role}, {"content", m.content}});
  if (maxTokens > 0) body["max_tokens"] = maxTokens;
  // Callers may be on any thread; the network manager works on its own.
  QMetaObject::invokeMethod(&nam_, [this, payload = body.dump(), done = std::move(done)]() mutable {
    QNetworkRequest request(QUrl(QString::fromStdString(url_)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!apiKey_.empty()) request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(apiKey_));
    request.setTransferTimeout(std::max(1, timeoutSeconds_) * 1000);
    QNetworkReply* reply = nam_.post(request, QByteArray::fromStdString(payload));
    pending_.insert(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, done = std::move(done)] {
      pending_.erase(reply);
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      const bool failed = reply->error() != QNetworkReply::NoError;
      const std::string error = reply->errorString().toStdString();
      const QByteArray bytes = reply->readAll();
      reply->deleteLater();
      done(Read(status, failed, error, bytes.toStdString()));
    });
  });
}

}  // namespace sandbox
