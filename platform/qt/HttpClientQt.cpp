#include "platform/qt/HttpClientQt.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/core/Diagnostics.h"

namespace platform::qt {

namespace {

// A request body that can be read once only. Qt's HTTP client sends a request again by
// itself when the connection closes before an answer (a kept-alive connection the server
// had just dropped, a cut); to do that it rewinds the body, which this one refuses, so
// the request fails instead ("content re-send error") and the request engine alone
// decides whether to send it again.
class ReadOnceBody final : public QIODevice {
 public:
  explicit ReadOnceBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return true; }
  bool reset() override { return false; }
  bool seek(qint64) override { return false; }
  // The base class may hold bytes it has already read ahead; they are counted too, or the end
  // would seem to come early.
  qint64 bytesAvailable() const override { return (bytes_.size() - at_) + QIODevice::bytesAvailable(); }
  bool atEnd() const override { return at_ >= bytes_.size() && QIODevice::bytesAvailable() == 0; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 n = std::min<qint64>(maxSize, bytes_.size() - at_);
    // -1 marks the end and 0 means nothing was asked for. A body of 10 bytes read in fours gives
    // 4, 4, 2 and then -1.
    if (n <= 0) return at_ >= bytes_.size() ? -1 : 0;
    std::memcpy(data, bytes_.constData() + at_, static_cast<size_t>(n));
    at_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  qint64 at_ = 0;
};

}  // namespace

struct QtHttpClient::Pending {
  net::HttpDone done;
  net::HttpProgress progress;
  std::string filePath;         // downloads only
  std::unique_ptr<QFile> file;  // the ".part" file a download writes into
  bool writeFailed = false;
  bool resume = false;       // a cut download keeps its bytes
  int64_t resumedFrom = 0;   // the kept bytes the server was asked to go on from
  bool settled = false;      // the answer's headers were looked at
  std::string certificateProblem;  // what TLS found wrong with the server's certificate
};

// Once the answer's headers are in: a resumed download goes on only when the server sends
// the rest from the byte asked for; otherwise the file starts anew with this answer.
void QtHttpClient::Settle(Pending* p, QNetworkReply* reply) {
  if (p->settled || !p->file) return;
  if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
  p->settled = true;
  if (p->resumedFrom <= 0) return;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray range = reply->rawHeader("Content-Range");
  const QByteArray expected = "bytes " + QByteArray::number(static_cast<qlonglong>(p->resumedFrom)) + "-";
  if (status == 206 && range.startsWith(expected)) return;
  Report(LogLevel::Info, "http: the server did not resume " + p->filePath + " (status " + std::to_string(status) +
                             "); the download starts anew");
  p->resumedFrom = 0;
  if (!p->file->resize(0) || !p->file->seek(0)) p->writeFailed = true;
}

QtHttpClient::QtHttpClient(double transferTimeoutSeconds)
    : manager_(new QNetworkAccessManager()),
      onceManager_(new QNetworkAccessManager()),
      transferTimeout_(transferTimeoutSeconds) {}

QtHttpClient::~QtHttpClient() {
  // Must come first: replies are children of their manager and would be deleted with it, while
  // AbortAll still uses them.
  AbortAll();
  delete manager_.data();
  delete onceManager_.data();
}

QNetworkReply* QtHttpClient::Start(const net::HttpRequest& request) {
  if (!manager_) return nullptr;
  QNetworkRequest qr(QUrl(QString::fromStdString(request.url)));
  for (const auto& h : request.headers)
    qr.setRawHeader(QByteArray::fromStdString(h.name), QByteArray::fromStdString(h.value));
  if (!request.contentType.empty())
    qr.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromStdString(request.contentType));
  // A positive timeout in the request wins over the client's default; if neither is positive, none
  // is set here. Qt takes milliseconds, so 2.5 becomes 2500, and it measures time without any
  // transfer, not the whole duration.
  const double timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : transferTimeout_;
  if (timeout > 0) qr.setTransferTimeout(static_cast<int>(timeout * 1000));
  QNetworkAccessManager* manager = manager_;
  if (request.sentOnce) {
    // A connection of its own, closed after the answer and never kept for another request,
    // over HTTP/1.1 (where the body below keeps Qt from sending it again).
    if (!onceManager_) return nullptr;
    manager = onceManager_;
    qr.setRawHeader("Connection", "close");
    qr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    qr.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
  }
  switch (request.method) {
    case net::HttpMethod::Post: {
      // Every POST reaches the server at most once per Send: its body cannot be rewound.
      const QByteArray body = QByteArray::fromStdString(request.body);
      // A sequential body has no size Qt could ask for, so the length must be given.
      qr.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
      // Otherwise Qt would first copy the sequential body into a buffer of its own, which it could
      // rewind and send again.
      qr.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
      auto* device = new ReadOnceBody(body);
      QNetworkReply* reply = manager->post(qr, device);
      // Qt does not take over the device, which must live as long as the upload; as a child it
      // goes with the reply.
      device->setParent(reply);
      return reply;
    }
    case net::HttpMethod::Get:
      break;
  }
  return manager->get(qr);
}

void QtHttpClient::Track(QNetworkReply* reply, std::unique_ptr<Pending> pending) {
  Pending* p = pending.get();
  pending_[reply] = std::move(pending);
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { Finish(reply); });
  // Never ignored: the reply fails after this, and the failure is told as what it is.
  QObject::connect(reply, &QNetworkReply::sslErrors, reply, [p](const QList<QSslError>& errors) {
    for (const QSslError& e : errors) {
      if (e.error() == QSslError::NoError) continue;
      if (!p->certificateProblem.empty()) p->certificateProblem += "; ";
      p->certificateProblem += e.errorString().toStdString();
    }
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [p, reply](qint64 received, qint64 total) {
    Settle(p, reply);
    const int64_t kept = p->resumedFrom;
    if (p->progress) p->progress(received + kept, total >= 0 ? total + kept : -1);
  });
  if (p->file) {
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [p, reply] {
      Settle(p, reply);
      const QByteArray chunk = reply->readAll();
      if (!p->writeFailed && p->file->write(chunk) != chunk.size()) p->writeFailed = true;
    });
  }
}

void QtHttpClient::Send(net::HttpRequest request, net::HttpDone done, net::HttpProgress progress) {
  QNetworkReply* reply = Start(request);
  if (!reply) {
    Report(LogLevel::Error, "http: the client is gone; request not sent");
    return;
  }
  auto pending = std::make_unique<Pending>();
  pending->done = std::move(done);
  pending->progress = std::move(progress);
  Track(reply, std::move(pending));
}

void QtHttpClient::Download(net::HttpRequest request, std::string filePath, net::HttpDone done,
                            net::HttpProgress progress) {
  auto pending = std::make_unique<Pending>();
  pending->done = std::move(done);
  pending->progress = std::move(progress);
  pending->filePath = filePath;
  pending->resume = request.resume;
  pending->file = std::make_unique<QFile>(QString::fromStdString(net::PartialPath(filePath)));
  const int64_t kept = request.resume && pending->file->exists() ? pending->file->size() : 0;
  if (kept > 0) {
    request.SetHeader("Range", "bytes=" + std::to_string(kept) + "-");
    pending->resumedFrom = kept;
    if (!pending->file->open(QIODevice::WriteOnly | QIODevice::Append)) pending->writeFailed = true;
  } else if (!pending->file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    pending->writeFailed = true;
  }
  QNetworkReply* reply = Start(request);
  if (!reply) {
    Report(LogLevel::Error, "http: the client is gone; download not started");
    pending->file->remove();
    return;
  }
  Track(reply, std::move(pending));
}

void QtHttpClient::Finish(QNetworkReply* reply) {
  auto it = pending_.find(reply);
  if (it == pending_.end()) return;
  std::unique_ptr<Pending> pending = std::move(it->second);
  pending_.erase(it);

  net::HttpResponse r;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  r.status = status.isValid() ? status.toInt() : 0;
  if (r.status >= 400) {
    r.httpError = true;
    const QByteArray reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    r.error = "HTTP/1.1 " + std::to_string(r.status) + (reason.isEmpty() ? "" : " " + reason.toStdString());
  } else if (reply->error() != QNetworkReply::NoError) {
    r.networkError = true;
    r.error = reply->errorString().toStdString();
    if (!pending->certificateProblem.empty()) {
      r.untrustedCertificate = true;
      r.error = "the server's certificate is not trusted: " + pending->certificateProblem;
    }
  }
  for (const auto& [name, value] : reply->rawHeaderPairs())
    r.headers.push_back({name.toLower().toStdString(), value.toStdString()});

  if (pending->file) {
    Settle(pending.get(), reply);
    r.resumedFrom = pending->resumedFrom;
    const QByteArray rest = reply->readAll();
    if (!pending->writeFailed && pending->file->write(rest) != rest.size()) pending->writeFailed = true;
    pending->file->close();
    // A connection closed before the announced length is a cut transfer, whether or not
    // Qt reports it as an error: the file is not complete.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (r.Ok() && !pending->writeFailed && length.isValid()) {
      const qint64 expected = (r.status == 206 ? pending->resumedFrom : 0) + length.toLongLong();
      if (pending->file->size() < expected) {
        r.networkError = true;
        r.error = "the transfer ended after " + std::to_string(pending->file->size()) + " of " +
                  std::to_string(expected) + " bytes";
      }
    }
    const QString target = QString::fromStdString(pending->filePath);
    bool kept = false;
    if (r.Ok() && !pending->writeFailed) {
      QFile::remove(target);
      kept = pending->file->rename(target);
    }
    // A cut transfer keeps what came for a resume; a refusal or a bad file is not kept.
    const bool keepPart = !kept && pending->resume && r.networkError && !pending->writeFailed &&
                          status.isValid() && pending->file->size() > 0;
    if (!kept && !keepPart) {
      pending->file->remove();
      if (r.Ok()) {
        r.networkError = true;
        r.error = "could not write the downloaded file " + pending->filePath;
      }
    }
  } else {
    r.body = reply->readAll().toStdString();
  }
  reply->deleteLater();
  if (pending->done) pending->done(std::move(r));
}

void QtHttpClient::Preconnect(const std::string& url) {
  // Warms up only the ordinary manager; requests marked sentOnce use the other one.
  if (!manager_) return;
  const QUrl u(QString::fromStdString(url));
  if (!u.isValid() || u.host().isEmpty()) return;
  if (u.scheme() == QLatin1String("http"))
    manager_->connectToHost(u.host(), static_cast<quint16>(u.port(80)));
  else if (u.scheme() == QLatin1String("https"))
    manager_->connectToHostEncrypted(u.host(), static_cast<quint16>(u.port(443)));
}

void QtHttpClient::AbortAll() {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [reply, p] : pending) {
    // abort emits finished at once, which would lead back into Finish and call the callback.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
    if (p->file) {
      p->file->close();
      p->file->remove();
    }
  }
}

}  // namespace platform::qt

namespace platform::net {
namespace {
std::mutex g_mutex;
std::shared_ptr<IHttpClient> g_client;

// The default client must go before Qt does.
void DropClient() {
  // Declared before the lock, so it is destroyed after the unlock and the client's destructor runs
  // without the mutex held.
  std::shared_ptr<IHttpClient> gone;
  std::lock_guard lock(g_mutex);
  gone.swap(g_client);
}
}  // namespace

std::shared_ptr<IHttpClient> Http() {
  std::lock_guard lock(g_mutex);
  // Made on first use, and again after SetHttp was given null. Callers get shared ownership, so a
  // client they hold survives being replaced.
  if (!g_client) {
    if (!QCoreApplication::instance()) Report(LogLevel::Warning, "http: no QCoreApplication; replies will not arrive");
    g_client = std::make_shared<qt::QtHttpClient>();
    if (QCoreApplication::instance()) qAddPostRoutine(&DropClient);
  }
  return g_client;
}

bool TrustCertificates(const std::string& pemFile, std::string* error) {
  QFile file(QString::fromStdString(pemFile));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = "cannot read the CA file " + pemFile;
    return false;
  }
  const QList<QSslCertificate> found = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
  if (found.isEmpty()) {
    if (error) *error = "no PEM certificate in the CA file " + pemFile;
    return false;
  }
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.addCaCertificates(found);
  QSslConfiguration::setDefaultConfiguration(config);
  return true;
}

void Preconnect(const std::string& url) {
  // A client of another type has no such call and is left alone.
  if (auto* qt = dynamic_cast<qt::QtHttpClient*>(Http().get())) qt->Preconnect(url);
}

void SetHttp(std::shared_ptr<IHttpClient> client) {
  std::shared_ptr<IHttpClient> old;
  std::lock_guard lock(g_mutex);
  old.swap(g_client);
  g_client = std::move(client);
}

}  // namespace platform::net
