#include "server/Sandbox.h"

#include <QAbstractEventDispatcher>
#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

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
  return "usage: zarn-sandbox [--listen HOST:PORT] [--db FILE] [--config FILE] [--settings FILE]\n"
         "                    [--fault NAME[*COUNT]=KIND ...] [--help]\n"
         "  --listen HOST:PORT  address to listen on (default 127.0.0.1:0; port 0 picks a free port)\n"
         "  --db FILE           SQLite database (default: a file in a new temporary directory)\n"
         "  --config FILE       JSON merged over the built-in demo configuration\n"
         "  --settings FILE     JSON merged over resources/settings/defaults.json\n"
         "  --fault NAME[*COUNT]=KIND\n"
         "                      answer requests of NAME wrongly, all of them or the first COUNT\n"
         "                      (repeatable; later requests are answered as usual). NAME: an\n"
         "                      app-server path after v1/ (VEQ, DSA, vxd, ...), syncText\n"
         "                      (moderation), access_token, userinfo (WeChat), or * for every\n"
         "                      app-server path without a fault of its own (**2: the first two\n"
         "                      requests of each). KIND:\n"
         "                        garbage         a body of characters outside Base64\n"
         "                        short           the body AbCdE\n"
         "                        nodes           a valid scramble of text that is not DES hex\n"
         "                        notjson         scramble and DES around text that is not JSON\n"
         "                        wrongtypes      the real answer, each member of data of a wrong type\n"
         "                        nodata          a success envelope without data\n"
         "                        empty           HTTP 200 with an empty body\n"
         "                        http500         HTTP 500\n"
         "                        drop            the connection closed without an answer (and\n"
         "                                        so is the same request again, byte for byte)\n"
         "                        slow:SECONDS    the real answer, SECONDS later\n"
         "                        error:CODE:MSG  an error envelope with that code and message\n"
         "                      Moderation and WeChat get the same kinds in their own plain JSON\n"
         "                      (error: their own error form). A faulted request changes nothing\n"
         "                      stored, except with slow and wrongtypes (handled for real).\n"
         "  --help              this text\n"
         "The first line printed is \"listening on http://HOST:PORT/\"; then the faults in force and\n"
         "one line per request (\"request VEQ\", \"request VEQ (fault drop)\") go to standard error.\n"
         "SIGTERM or SIGINT stops it.\n";
}

bool SandboxOptions::Parse(int argc, char** argv, SandboxOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o->help = true;
      continue;
    }
    std::string* target = arg == "--db" ? &o->db : arg == "--config" ? &o->config : arg == "--settings" ? &o->settings : nullptr;
    if (arg != "--listen" && arg != "--fault" && !target) {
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
    if (arg == "--fault") {
      if (!o->faults.Add(value, error)) return false;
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

// A listening socket whose accepted connections may be handed to another thread's
// server, which then takes them as if it had accepted them itself.
class ConnectionServer final : public QTcpServer {
 public:
  using Route = std::function<bool(qintptr)>;
  using QTcpServer::QTcpServer;

  // On this server's thread: true when the connection went elsewhere.
  void SetRoute(Route route) { route_ = std::move(route); }
  // On this server's thread: a connection accepted by another one.
  void Take(qintptr handle) { QTcpServer::incomingConnection(handle); }

 protected:
  void incomingConnection(qintptr handle) override {
    if (route_ && route_(handle)) return;
    QTcpServer::incomingConnection(handle);
  }

 private:
  Route route_;
};

namespace {
// An accepted connection on its way to another thread; closed if it never arrives
// (its server went away first).
struct HandOff {
  explicit HandOff(qintptr h) : handle(h) {}
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;
  ~HandOff() {
    if (handle >= 0) ::close(static_cast<int>(handle));
  }
  qintptr Release() { return std::exchange(handle, -1); }
  qintptr handle;
};
}  // namespace

// Reads, handles and writes on its own thread.
class SandboxServer::Listener final : public QAbstractHttpServer {
 public:
  explicit Listener(SandboxCore& core) : core_(core) {}

  ~Listener() override {
    // Answers still owed go with their connections, here on the owning thread.
    for (const auto& box : pending_) box->responder.reset();
  }

  // Before the first request.
  void SetBase(std::string base) { base_ = std::move(base); }

  // Listens itself; the port, or 0 when the address cannot be bound.
  quint16 Open(const QHostAddress& address, quint16 port) {
    auto* server = new ConnectionServer(this);
    if (!server->listen(address, port)) {
      delete server;
      return 0;
    }
    server_ = server;
    bind(server);
    return server->serverPort();
  }

  // Takes over a duplicate of a listening socket but accepts nothing from it: its
  // connections come from the listener that accepts for all. False when Qt refuses it.
  bool Adopt(int fd) {
    auto* server = new ConnectionServer(this);
    if (!server->setSocketDescriptor(fd)) {
      delete server;
      return false;
    }
    server_ = server;
    bind(server);
    server->pauseAccepting();
    return true;
  }

  ConnectionServer* server() const { return server_; }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    HttpRequest r;
    r.method = MethodName(request.method());
    const QUrl url = request.url();
    r.path = url.path().toStdString();
    r.query = url.query(QUrl::FullyEncoded).toStdString();
    for (const auto& [name, value] : request.headers()) r.headers[name.toLower().toStdString()] = value.toStdString();
    const QByteArray& body = request.body();
    r.body.assign(body.constData(), static_cast<size_t>(body.size()));

    auto box = std::make_shared<Box>();
    box->responder = std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
    box->alive = socket;
    QThread* home = thread();
    Reply reply = [this, box, home](HttpResponse response) {
      if (box->answered.exchange(true)) return;
      if (QThread::currentThread() == home) return Finish(box, response);
      // Only this thread touches the responder; the connection may be gone by then.
      QMetaObject::invokeMethod(
          this, [this, box, response = std::move(response)] { Finish(box, response); }, Qt::QueuedConnection);
    };
    core_.Dispatch(r, base_, std::move(reply));
    // Answered later (an upstream call): the responder waits here for it.
    if (!box->answered.load() || box->responder) pending_.insert(box);
    return true;
  }

  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
    makeResponder(request, socket).write(QByteArray("not found\n"), QByteArray("text/plain"),
                                         QHttpServerResponder::StatusCode::NotFound);
  }

 private:
  struct Box {
    std::unique_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> alive;
    std::atomic<bool> answered{false};
  };

  void Finish(const std::shared_ptr<Box>& box, const HttpResponse& response) {
    pending_.erase(box);
    const std::unique_ptr<QHttpServerResponder> responder = std::move(box->responder);
    if (!box->alive || !responder) return;
    if (response.drop) {
      box->alive->abort();
      return;
    }
    Write(*responder, response);
  }

  SandboxCore& core_;
  ConnectionServer* server_ = nullptr;  // a child
  std::string base_;
  std::set<std::shared_ptr<Box>> pending_;
};

struct SandboxServer::Worker {
  QThread thread;
  QObject* context = nullptr;  // lives in thread
  Listener* listener = nullptr;

  ~Worker() {
    if (context) {
      QMetaObject::invokeMethod(
          context,
          [this] {
            delete listener;
            delete context;
          },
          Qt::BlockingQueuedConnection);
    }
    thread.quit();
    thread.wait();
  }
};

SandboxServer::SandboxServer(std::unique_ptr<SandboxCore> core)
    : core_(std::move(core)), alive_(std::make_shared<bool>(true)) {
  // Delayed answers wait on the event loop of the listener that read them. Work due
  // after the server has begun to go is dropped; the listeners let go of its connections.
  if (!core_->clock().HasTimer()) {
    core_->clock().SetTimer([alive = std::weak_ptr<bool>(alive_)](std::chrono::milliseconds delay,
                                                                  std::function<void()> work) {
      QObject* loop = QAbstractEventDispatcher::instance();
      if (!loop) return work();
      QTimer::singleShot(delay, loop, [alive, work = std::move(work)] {
        if (alive.lock()) work();
      });
    });
  }
}

SandboxServer::~SandboxServer() {
  alive_.reset();
  if (first_ && first_->server()) first_->server()->SetRoute(nullptr);
  workers_.clear();
  // The upstream's calls in flight are dropped with the core; then the first listener
  // lets go of the connections they were for.
  core_.reset();
  first_.reset();
}

int SandboxServer::DefaultThreadCount() { return std::clamp(QThread::idealThreadCount() / 2, 1, 8); }

bool SandboxServer::Listen(const std::string& host, int port, std::string* error) {
  if (first_) {
    *error = "already listening";
    return false;
  }
  QHostAddress address;
  if (host == "localhost") {
    address = QHostAddress(QHostAddress::LocalHost);
  } else if (!address.setAddress(QString::fromStdString(host))) {
    *error = "not an IP address: " + host;
    return false;
  }
  auto first = std::make_unique<Listener>(*core_);
  const quint16 bound = first->Open(address, static_cast<quint16>(port));
  if (bound == 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  if (!address.isLoopback()) SandboxLog::Warn("listening beyond loopback on " + host);
  port_ = bound;
  const std::string shown = address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + host + "]" : host;
  url_ = "http://" + shown + ":" + std::to_string(bound) + "/";
  first->SetBase(url_);
  const int listening = static_cast<int>(first->server()->socketDescriptor());
  first_ = std::move(first);

  // The other listeners, each on a thread of its own, get the connections the first
  // one accepts in turn, so every thread carries an even share of the clients. They
  // hold a duplicate of the listening socket only to be listening servers to Qt; the
  // port stays this process's alone.
  const int count = threads_ > 0 ? threads_ : DefaultThreadCount();
  std::vector<ConnectionServer*> targets{first_->server()};
  for (int i = 1; i < count; ++i) {
    const int fd = fcntl(listening, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) break;
    auto worker = std::make_unique<Worker>();
    worker->thread.start();
    worker->context = new QObject;
    worker->context->moveToThread(&worker->thread);
    bool adopted = false;
    QMetaObject::invokeMethod(
        worker->context,
        [&] {
          auto listener = std::make_unique<Listener>(*core_);
          listener->SetBase(url_);
          adopted = listener->Adopt(fd);
          if (adopted) worker->listener = listener.release();
        },
        Qt::BlockingQueuedConnection);
    if (!adopted) ::close(fd);
    if (adopted) targets.push_back(worker->listener->server());
    workers_.push_back(std::move(worker));
    if (!adopted) break;
  }
  if (targets.size() > 1) {
    first_->server()->SetRoute([targets, next = size_t{0}](qintptr handle) mutable {
      ConnectionServer* target = targets[next];
      next = (next + 1) % targets.size();
      if (target == targets.front()) return false;
      auto handOff = std::make_shared<HandOff>(handle);
      QMetaObject::invokeMethod(
          target, [target, handOff] { target->Take(handOff->Release()); }, Qt::QueuedConnection);
      return true;
    });
  }
  return true;
}

}  // namespace sandbox
