#pragma once
// The HTTP client on QNetworkAccessManager. Lives on the main thread; its replies arrive
// through the Qt event loop (the engine's I/O pump). Certificates are verified as Qt does
// by default; nothing here ever relaxes that. A POST is sent once per Send: Qt's own
// resend on a closed connection is refused, so retrying is the caller's decision alone.
#include <QPointer>
#include <memory>
#include <unordered_map>

#include "platform/net/HttpClient.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace platform::qt {

class QtHttpClient final : public net::IHttpClient {
 public:
  static constexpr double kDefaultTransferTimeout = net::kDefaultTransferTimeout;

  explicit QtHttpClient(double transferTimeoutSeconds = kDefaultTransferTimeout);
  ~QtHttpClient() override;
  QtHttpClient(const QtHttpClient&) = delete;
  QtHttpClient& operator=(const QtHttpClient&) = delete;

  // Seconds without any progress after which a transfer fails (0: never).
  void SetTransferTimeout(double seconds) { transferTimeout_ = seconds < 0 ? 0 : seconds; }
  double TransferTimeout() const { return transferTimeout_; }

  void Send(net::HttpRequest request, net::HttpDone done, net::HttpProgress progress = {}) override;
  void Download(net::HttpRequest request, std::string filePath, net::HttpDone done,
                net::HttpProgress progress = {}) override;
  void AbortAll() override;
  size_t InFlight() const override { return pending_.size(); }
  // Opens a kept-alive connection to the host of `url` for the requests to come.
  void Preconnect(const std::string& url);

 private:
  struct Pending;
  QNetworkReply* Start(const net::HttpRequest& request);
  void Track(QNetworkReply* reply, std::unique_ptr<Pending> pending);
  void Finish(QNetworkReply* reply);
  static void Settle(Pending* p, QNetworkReply* reply);

  QPointer<QNetworkAccessManager> manager_;
  QPointer<QNetworkAccessManager> onceManager_;  // the calls sent once, each on a fresh connection
  double transferTimeout_;
  std::unordered_map<QNetworkReply*, std::unique_ptr<Pending>> pending_;
};

}  // namespace platform::qt
