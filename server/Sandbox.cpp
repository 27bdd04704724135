#include "server/Sandbox.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "net/crypto/CryptoSettings.h"
#include "platform/core/Files.h"
#include "server/QtUpstream.h"
#include "server/SandboxLog.h"
#include "support/Settings.h"

#ifndef ZARN_SOURCE_DIR
#define ZARN_SOURCE_DIR "."
#endif

namespace sandbox {

const char* SandboxOptions::Usage() {
  return "usage: zarn-sandbox [--listen HOST:PORT] [--db FILE] [--config FILE] [--settings FILE] [--help]\n"
         "  --listen HOST:PORT  address to listen on (default 127.0.0.1:0; port 0 picks a free port)\n"
         "  --db FILE           SQLite database (default: a file in a new temporary directory)\n"
         "  --config FILE       JSON merged over the built-in demo configuration\n"
         "  --settings FILE     JSON merged over resources/settings/defaults.json\n"
         "  --help              this text\n"
         "The first line printed is \"listening on http://HOST:PORT/\". SIGTERM or SIGINT stops it.\n";
}

bool SandboxOptions::Parse(int argc, char** argv, SandboxOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o->help = true;
      continue;
    }
    std::string* target = arg == "--db" ? &o->db : arg == "--config" ? &o->config : arg == "--settings" ? &o->settings : nullptr;
    if (arg != "--listen" && !target) {
      *error = "unknown option: " + arg;
      return false;
    }
    if (i + 1 >= argc) {
      *error = arg + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    if (target) {
      *target = value;
      continue;
    }
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) {
      *error = "--listen wants HOST:PORT";
      return false;
    }
    std::string host = value.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string port = value.substr(colon + 1);
    char* end = nullptr;
    const long p = std::strtol(port.c_str(), &end, 10);
    if (*end != '\0' || p < 0 || p > 65535) {
      *error = "--listen: bad port " + port;
      return false;
    }
    o->host = host;
    o->port = static_cast<int>(p);
  }
  return true;
}

bool LoadSettings(const std::string& overridePath, std::string* error) {
  std::string defaults = platform::Files::ExecutableDirectory() + "/resources/settings/defaults.json";
  if (!platform::Files::Exists(defaults)) defaults = ZARN_SOURCE_DIR "/resources/settings/defaults.json";
  if (!ZarnGame::Settings::Load(defaults, overridePath, error)) return false;
  return ZarnGame::Encryption::ApplyCryptoSettings(ZarnGame::Settings::All(), error);
}

std::unique_ptr<Upstream> MakeUpstream(const SandboxConfig& config) {
  const std::string url = config.Text("/upstream/url");
  if (url.empty()) return nullptr;
  std::string key;
  if (const std::string env = config.Text("/upstream/api_key_env"); !env.empty()) {
    if (const char* value = std::getenv(env.c_str())) key = value;
  }
  return std::make_unique<QtUpstream>(url, config.Text("/upstream/model"), key,
                                      config.Int("/upstream/timeout_seconds", 55));
}

SandboxServer::SandboxServer(std::unique_ptr<SandboxCore> core) : core_(std::move(core)) {
  workers_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 2, 8));
}

SandboxServer::~SandboxServer() {
  workers_.waitForDone();
  // Answers the workers posted back are dropped with this object; the upstream's calls
  // in flight are dropped with the core.
  core_.reset();
}

bool SandboxServer::Listen(const std::string& host, int port, std::string* error) {
  QHostAddress address;
  if (host == "localhost") {
    address = QHostAddress(QHostAddress::LocalHost);
  } else if (!address.setAddress(QString::fromStdString(host))) {
    *error = "not an IP address: " + host;
    return false;
  }
  const quint16 bound = listen(address, static_cast<quint16>(port));
  if (bound == 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  if (!address.isLoopback()) SandboxLog::Warn("listening beyond loopback on " + host);
  port_ = bound;
  const std::string shown = address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + host + "]" : host;
  url_ = "http://" + shown + ":" + std::to_string(bound) + "/";
  return true;
}

namespace {
std::string MethodName(QHttpServerRequest::Method m) {
  using M = QHttpServerRequest::Method;
  switch (m) {
    case M::Get: return "GET";
    case M::Post: return "POST";
    case M::Put: return "PUT";
    case M::Delete: return "DELETE";
    case M::Head: return "HEAD";
    case M::Options: return "OPTIONS";
    case M::Patch: return "PATCH";
    default: return "OTHER";
  }
}
}  // namespace

namespace {
void Write(QHttpServerResponder& responder, const HttpResponse& response) {
  const auto status = static_cast<QHttpServerResponder::StatusCode>(response.status);
  if (response.headers.empty()) {
    responder.write(QByteArray::fromStdString(response.body), QByteArray::fromStdString(response.contentType), status);
    return;
  }
  responder.writeStatusLine(status);
  responder.writeHeader("Content-Type", QByteArray::fromStdString(response.contentType));
  responder.writeHeader("Content-Length", QByteArray::number(static_cast<qulonglong>(response.body.size())));
  for (const auto& [name, value] : response.headers) {
    responder.writeHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
  responder.writeBody(QByteArray::fromStdString(response.body));
}
}  // namespace

bool SandboxServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  auto r = std::make_shared<HttpRequest>();
  r->method = MethodName(request.method());
  const QUrl url = request.url();
  r->path = url.path().toStdString();
  r->query = url.query(QUrl::FullyEncoded).toStdString();
  for (const auto& [name, value] : request.headers()) r->headers[name.toLower().toStdString()] = value.toStdString();
  r->body = request.body().toStdString();

  // The answer is written on this thread, later; the socket may be gone by then. The
  // responder is taken out of its box on this thread, so it also ends here.
  struct Box {
    std::unique_ptr<QHttpServerResponder> responder;
    std::atomic<bool> answered{false};
  };
  auto box = std::make_shared<Box>();
  box->responder = std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
  QPointer<QTcpSocket> alive(socket);
  Reply reply = [this, box, alive](HttpResponse response) {
    if (box->answered.exchange(true)) return;
    Post([box, alive, response = std::move(response)] {
      const std::unique_ptr<QHttpServerResponder> responder = std::move(box->responder);
      if (alive && responder) Write(*responder, response);
    });
  };
  workers_.start([this, r, reply, base = url_] { core_->Dispatch(*r, base, reply); });
  return true;
}

void SandboxServer::Post(std::function<void()> write) {
  std::lock_guard lock(outMutex_);
  out_.push_back(std::move(write));
  // One wake-up of the listener's loop takes every answer ready by then.
  if (!drainPosted_) {
    drainPosted_ = true;
    QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
  }
}

void SandboxServer::Drain() {
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(outMutex_);
    ready.swap(out_);
    drainPosted_ = false;
  }
  for (auto& write : ready) write();
}

void SandboxServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(QByteArray("not found\n"), QByteArray("text/plain"),
                                       QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace sandbox
