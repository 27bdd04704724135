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
    // Disconnecting must come first: abort() emits finished at once, and the handler would erase
    // from pending_ during this loop and call `done`.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
  }
  pending_.clear();
}

std::string UpstreamFailureText(const UpstreamResult& r) {
  using F = UpstreamResult::Failure;
  switch (r.failure) {
    case F::None: return {};
    case F::Unreachable: return "无法连接模型服务，请检查设置中的模型地址和网络";
    case F::Dropped: return "模型服务中断了连接，没有返回回答，请稍后再试";
    case F::KeyRefused: return "模型服务拒绝了 API 密钥（HTTP " + std::to_string(r.httpStatus) + "），请在设置中检查密钥";
    case F::RateLimited:
      return r.retryAfterSeconds >= 0
                 ? "模型服务请求过于频繁，请 " + std::to_string(r.retryAfterSeconds) + " 秒后再试"
                 : std::string("模型服务请求过于频繁，请稍后再试");
    case F::ModelError: {
      std::string text = "模型出错";
      text += r.httpStatus > 0 && r.httpStatus != 200 ? "（HTTP " + std::to_string(r.httpStatus) + "）" : "（回答无法读取）";
      if (!r.modelMessage.empty()) text += "：" + r.modelMessage;
      return text;
    }
  }
  return {};
}

namespace {
// The endpoint's {"error": {"message": ...}} (or {"error": "..."}), kept short.
std::string ModelMessage(const nlohmann::json& json) {
  if (!json.is_object()) return {};
  const auto error = json.find("error");
  if (error == json.end()) return {};
  std::string text;
  if (error->is_string()) text = error->get<std::string>();
  else if (error->is_object() && error->contains("message") && (*error)["message"].is_string())
    text = (*error)["message"].get<std::string>();
  constexpr size_t kMaxBytes = 200;
  if (text.size() > kMaxBytes) {
    size_t cut = kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    text = text.substr(0, cut) + "…";
  }
  return text;
}
}  // namespace

UpstreamResult QtUpstream::Read(int httpStatus, bool networkError, const std::string& errorText, const std::string& body,
                                bool dropped, const std::string& retryAfter) {
  using F = UpstreamResult::Failure;
  UpstreamResult r;
  r.httpStatus = httpStatus;
  if (networkError && httpStatus == 0) {
    r.error = "network: " + errorText;
    r.failure = dropped ? F::Dropped : F::Unreachable;
    return r;
  }
  const auto json = platform::ReadJson(body);
  if (httpStatus != 200) {
    r.error = "HTTP " + std::to_string(httpStatus);
    if (httpStatus == 401 || httpStatus == 403) {
      r.failure = F::KeyRefused;
    } else if (httpStatus == 429) {
      r.failure = F::RateLimited;
      // Seconds only; the HTTP-date form is rare from these endpoints and reads as "later".
      if (!retryAfter.empty() && retryAfter.size() < 9 && retryAfter.find_first_not_of("0123456789") == std::string::npos)
        r.retryAfterSeconds = std::stoi(retryAfter);
    } else {
      r.failure = F::ModelError;
      r.modelMessage = ModelMessage(json);
    }
    return r;
  }
  r.failure = F::ModelError;
  if (json.is_discarded() || !json.is_object()) {
    r.error = "answer is not JSON";
    return r;
  }
  const auto choices = json.find("choices");
  if (choices == json.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object()) {
    r.error = "answer has no choices";
    r.modelMessage = ModelMessage(json);
    return r;
  }
  const auto& choice = (*choices)[0];
  const auto message = choice.find("message");
  if (message == choice.end() || !message->is_object() || !message->contains("content") ||
      !(*message)["content"].is_string()) {
    r.error = "answer has no message content";
    return r;
  }
  r.failure = F::None;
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
      const bool dropped = reply->error() == QNetworkReply::RemoteHostClosedError;
      const std::string retryAfter = reply->rawHeader("Retry-After").trimmed().toStdString();
      const QByteArray bytes = reply->readAll();
      reply->deleteLater();
      done(Read(status, failed, error, bytes.toStdString(), dropped, retryAfter));
    });
  });
}

}  // namespace sandbox
