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
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "crypto/CryptoSettings.h"
#include "platform/core/Files.h"
#include "server/QtUpstream.h"
#include "server/SandboxLog.h"
#include "support/Settings.h"

#ifndef ZARN_SOURCE_DIR
#define ZARN_SOURCE_DIR "."
#endif

namespace sandbox {

const char* SandboxOptions::Usage() {
  return "usage: zarn-server [--listen HOST:PORT] [--db FILE | --store POSTGRES] [--config FILE]\n"
         "                   [--settings FILE] [--fault NAME[*COUNT]=KIND ...] [--parent PID] [--help]\n"
         "  --listen HOST:PORT  address to listen on (default 127.0.0.1:0; port 0 picks a free port)\n"
         "  --db FILE           SQLite database (default: a file in a new temporary directory)\n"
         "  --store POSTGRES    PostgreSQL instead: postgresql://USER@HOST:PORT/DB or a libpq\n"
         "                      connection string (\"host=... dbname=...\"). Any number of\n"
         "                      instances may share one database; each keeps nothing between\n"
         "                      requests, and the first to start migrates the schema\n"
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
         "                      An agreement page (privacyPolicy, privacyPolicy2, userAgreement,\n"
         "                      userAgreement2) takes drop, http500, empty or slow:SECONDS.\n"
         "  --parent PID        stop when process PID, which started this one, ends (the app\n"
         "                      starts its local server so)\n"
         "  --help              this text\n"
         "WeChat takes only codes its consent sheet issued (/connect/oauth2/desktop_code), once,\n"
         "within 5 minutes (else errcode 40029 invalid code, 40163 code been used, 42003 code\n"
         "expired). WeChat Pay takes a payment only with the order's prepay_id and client_sign and\n"
         "the session (/connect/desktop_session) of a WeChat user who agreed to the app, else\n"
         "return_code FAIL with err_code; its signed notice (/pay/notify) alone pays an order, and\n"
         "the same confirmation or notice again changes nothing.\n"
         "Connections (--config \"limits\" object, the defaults here): a request's header block\n"
         "must be in within header_seconds (10) of the accept, or of its first byte on a kept-alive\n"
         "connection, not counting while an answer is owed (else 408 and closed); a connection\n"
         "with no traffic and no answer owed for idle_seconds (60) is closed. Past\n"
         "max_connections (4000) open ones, or max_connections_per_address (a quarter of\n"
         "max_connections) from one address, a new connection takes the slot of the one resting\n"
         "longest, kept-alive ones first; when every one is busy it gets 503. max_header_bytes\n"
         "(32768), max_body_bytes (1048576) and max_moderation_body_bytes (65536) bound a request\n"
         "(else 431 or 413, 411 for a body without Content-Length).\n"
         "Rate limits (--config \"rate_limits\" object, the defaults here; 0 turns one off): a\n"
         "signed-in user may make user_per_second (100) app-server calls a second on average and\n"
         "user_burst (1000) at once, a client address address_per_second (2000) and address_burst\n"
         "(20000); past them the call gets the error envelope 1201. A peer listed in\n"
         "forwarded_from (none) is a proxy: the last address of its X-Forwarded-For is the client.\n"
         "Operators: GET /healthz answers 200 while the process runs, GET /readyz 200 while the\n"
         "store answers (else 503), GET /metrics the request counts by endpoint and status, the\n"
         "latency histograms, the store errors and the rate-limit refusals (Prometheus text).\n"
         "The first line printed is \"listening on http://HOST:PORT/\"; then the faults in force and\n"
         "one line per request (\"request VEQ\", \"request VEQ (fault drop)\") go to standard error.\n"
         "SIGTERM or SIGINT stops it: no new connections, the requests in flight are answered\n"
         "(for \"shutdown\": {\"grace_seconds\"} (25) at most; a second signal stops at once), exit 0.\n";
}

bool SandboxOptions::Parse(int argc, char** argv, SandboxOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o->help = true;
      continue;
    }
    std::string* target = arg == "--db"         ? &o->db
                          : arg == "--store"    ? &o->store
                          : arg == "--config"   ? &o->config
                          : arg == "--settings" ? &o->settings
                                                : nullptr;
    if (arg != "--listen" && arg != "--fault" && arg != "--parent" && !target) {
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
    if (arg == "--parent") {
      char* end = nullptr;
      o->parent = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || o->parent <= 1) {
        *error = "--parent: bad process id " + value;
        return false;
      }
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
  if (!o->db.empty() && !o->store.empty()) {
    *error = "--db and --store name two stores; give one";
    return false;
  }
  if (!o->store.empty() && !Store::IsPostgres(o->store)) {
    *error = "--store wants postgresql://USER@HOST:PORT/DB or a libpq connection string";
    return false;
  }
  return true;
}

bool LoadSettings(const std::string& overridePath, std::string* error) {
  std::string defaults = platform::ResourceRoot() + "/settings/defaults.json";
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

// The answer written by hand, a piece every 20 ms at the response's rate, and the
// connection closed after it (or cut after cutAfter bytes of the body).
void WritePaced(QTcpSocket* socket, const HttpResponse& response) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " OK\r\n";
  head += "Content-Type: " + QByteArray::fromStdString(response.contentType) + "\r\n";
  head += "Content-Length: " + QByteArray::number(static_cast<qulonglong>(response.body.size())) + "\r\n";
  for (const auto& [name, value] : response.headers)
    head += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
  head += "Connection: close\r\n\r\n";
  socket->write(head);
  auto body = std::make_shared<QByteArray>(QByteArray::fromStdString(response.body));
  const qsizetype limit = response.cutAfter >= 0 ? std::min<qsizetype>(response.cutAfter, body->size()) : body->size();
  const qsizetype piece = response.bytesPerSecond > 0 ? std::max<qsizetype>(1, response.bytesPerSecond / 50) : limit;
  auto sent = std::make_shared<qsizetype>(0);
  auto* timer = new QTimer(socket);
  QPointer<QTcpSocket> alive = socket;
  QObject::connect(timer, &QTimer::timeout, socket, [alive, timer, body, sent, limit, piece] {
    if (!alive) return;
    const qsizetype n = std::min(piece, limit - *sent);
    if (n > 0) alive->write(body->constData() + *sent, n);
    *sent += n;
    if (*sent >= limit) {
      timer->stop();
      alive->disconnectFromHost();
    }
  });
  timer->start(20);
}

}  // namespace

// A listening socket whose accepted connections may be handed to another thread's
// server, which then takes them as if it had accepted them itself. Every connection it
// keeps passes its admission first.
class ConnectionServer final : public QTcpServer {
 public:
  using Route = std::function<bool(qintptr)>;
  // False: the connection was refused (and is being closed by the admission).
  using Admit = std::function<bool(QTcpSocket*)>;
  using QTcpServer::QTcpServer;

  // On this server's thread: true when the connection went elsewhere.
  void SetRoute(Route route) { route_ = std::move(route); }
  void SetAdmit(Admit admit) { admit_ = std::move(admit); }
  // On this server's thread: a connection accepted by another one.
  void Take(qintptr handle) { Accept(handle); }

 protected:
  void incomingConnection(qintptr handle) override {
    if (route_ && route_(handle)) return;
    Accept(handle);
  }

 private:
  void Accept(qintptr handle) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
      delete socket;
      ::close(static_cast<int>(handle));
      return;
    }
    if (admit_ && !admit_(socket)) return;
    addPendingConnection(socket);
  }

  Route route_;
  Admit admit_;
};

namespace {

QByteArray PlainAnswer(int status, const char* reason, const char* text) {
  const QByteArray body(text);
  return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: text/plain\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Answers a connection that will not be served and closes it so that the client reads
// the answer: whatever else it sends is read and thrown away, the sending side shuts once
// the answer is out, and the connection goes when the client closes (or `linger` later).
void AnswerAndClose(QTcpSocket* socket, const QByteArray& answer,
                    std::chrono::milliseconds linger = std::chrono::seconds(10)) {
  // Read in small pieces into one buffer, so a client sending without end costs nothing.
  socket->setReadBufferSize(64 << 10);
  auto drain = [socket] {
    static thread_local char sink[16 << 10];
    while (socket->read(sink, sizeof sink) > 0) {
    }
  };
  QObject::connect(socket, &QIODevice::readyRead, socket, drain);
  drain();
  auto shut = [socket] {
    if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
      ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
  };
  QObject::connect(socket, &QIODevice::bytesWritten, socket, shut);
  socket->write(answer);
  socket->flush();
  shut();
  QTimer::singleShot(linger, socket, [socket] { socket->abort(); });
}

// Connections refused a slot that are still being answered, over all listeners.
std::atomic<int> g_lingering{0};

// A new connection refused a slot: answered with 503 while few are, else cut at once,
// so that a flood of them cannot take the file handles.
void RefuseSlot(QTcpSocket* socket, const char* why) {
  QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  if (g_lingering.fetch_add(1) >= ConnectionLimits::kLingeringRefusals) {
    g_lingering.fetch_sub(1);
    socket->abort();
    socket->deleteLater();
    return;
  }
  QObject::connect(socket, &QObject::destroyed, [] { g_lingering.fetch_sub(1); });
  AnswerAndClose(socket, PlainAnswer(503, "Service Unavailable", why), std::chrono::seconds(2));
}

// The peer's address as the slots count it (an IPv4 client on an IPv6 socket as IPv4).
std::string PeerOf(const QTcpSocket* socket) {
  const QHostAddress peer = socket->peerAddress();
  bool v4 = false;
  const quint32 ip = peer.toIPv4Address(&v4);
  return (v4 ? QHostAddress(ip) : peer).toString().toStdString();
}

}  // namespace

// Watches one connection from before its bytes reach the HTTP parser (RequestStream):
// header blocks and announced bodies within the limits, in time, the last traffic for
// the idle sweep, the answers still owed, and the state its slot is ranked by. A child
// of its socket; its slot is free when it goes.
class ConnectionGuard final : public QObject {
 public:
  struct Registry {
    std::map<const QTcpSocket*, ConnectionGuard*> guards;
    ConnectionGuard* Of(const QTcpSocket* socket) const {
      const auto it = guards.find(socket);
      return it == guards.end() ? nullptr : it->second;
    }
  };

  ConnectionGuard(QTcpSocket* socket, const ConnectionLimits& limits, const SandboxClock& clock,
                  std::shared_ptr<ConnectionSlots> table, std::shared_ptr<Registry> registry)
      : QObject(socket),
        socket_(socket),
        clock_(clock),
        slots_(std::move(table)),
        registry_(std::move(registry)),
        stream_(limits, clock.Now()) {
    registry_->guards[socket] = this;
    // Connected before the HTTP server's own handler, so it sees every byte first.
    connect(socket, &QIODevice::readyRead, this, [this] { OnReadyRead(); });
    connect(socket, &QIODevice::bytesWritten, this, [this] {
      // An answer still going out is traffic; its end was counted when it was given.
      if (socket_->bytesToWrite() > 0) stream_.Wrote(clock_.Now());
      Publish();
    });
  }
  ~ConnectionGuard() override {
    registry_->guards.erase(socket_);
    slots_->Release(slot_);
  }

  // Takes a slot, or false when every one is busy (the caller refuses the connection).
  // A connection that gives up its slot for this one is closed on its own thread.
  bool TakeSlot(const char** refusal) {
    m_peer = PeerOf(socket_);
    const auto admission = slots_->Admit(m_peer, clock_.Now(), [this] {
      QMetaObject::invokeMethod(this, [this] { Evicted(); }, Qt::QueuedConnection);
    });
    slot_ = admission.id;
    *refusal = admission.refusal;
    return slot_ != 0;
  }

  void Owe() {
    stream_.Owe(clock_.Now());
    Publish();
  }
  void Paid() { Paid(clock_.Now()); }
  // `at`: when the answer was settled, taken before it was written, since its reader may
  // move the clock on as soon as the bytes arrive.
  void Paid(TimePoint at) {
    stream_.Paid(at);
    Publish();
  }
  bool Idle(TimePoint now) const { return !refused_ && socket_->bytesToWrite() == 0 && stream_.Idle(now); }
  bool HeaderLate(TimePoint now) const { return !refused_ && stream_.HeaderLate(now); }
  QTcpSocket* socket() const { return socket_; }
  // The peer's address, as the slots count it.
  const std::string& Peer() const { return m_peer; }

  // The header block did not come in time: 408, and the slot is free at once.
  void Expire() {
    refused_ = true;
    stream_.End();
    slots_->Release(std::exchange(slot_, 0));
    QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
    socket_->readAll();
    socket_->write(PlainAnswer(408, "Request Timeout", "request header too slow\n"));
    socket_->disconnectFromHost();
  }

 private:
  // Its slot went to a new connection: closed like an idle one.
  void Evicted() {
    slot_ = 0;
    stream_.End();
    socket_->disconnectFromHost();
  }

  void OnReadyRead() {
    if (refused_) {
      socket_->readAll();  // thrown away: the connection is closing
      return;
    }
    const qint64 n = socket_->bytesAvailable();
    if (n <= 0) return;
    const QByteArray chunk = socket_->peek(n);
    if (auto refusal = stream_.Feed(std::string_view(chunk.constData(), static_cast<size_t>(chunk.size())), clock_.Now()))
      return Refuse(PlainAnswer(refusal->status, refusal->reason, refusal->text));
    Publish();
  }

  // What the slot is ranked by: a connection that rests (and has written all) may give
  // it up.
  void Publish() {
    using State = ConnectionSlots::State;
    const State state = refused_ || !stream_.Resting() || socket_->bytesToWrite() > 0 ? State::Busy
                        : stream_.Served()                                          ? State::Resting
                                                                                    : State::Fresh;
    if (state == published_ || slot_ == 0) return;
    published_ = state;
    slots_->Set(slot_, state, clock_.Now());
  }

  // Answers and closes; nothing more of the connection is read or parsed.
  void Refuse(const QByteArray& answer) {
    refused_ = true;
    Publish();
    QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
    AnswerAndClose(socket_, answer);
  }

  QTcpSocket* socket_;
  const SandboxClock& clock_;
  std::shared_ptr<ConnectionSlots> slots_;
  std::shared_ptr<Registry> registry_;
  RequestStream stream_;
  ConnectionSlots::Id slot_ = 0;
  std::string m_peer;
  ConnectionSlots::State published_ = ConnectionSlots::State::Fresh;
  bool refused_ = false;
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
  Listener(SandboxCore& core, const ConnectionLimits& limits, std::shared_ptr<ConnectionSlots> table,
           std::shared_ptr<std::atomic<int>> inFlight)
      : core_(core), limits_(limits), slots_(std::move(table)), m_inFlight(std::move(inFlight)) {
    // The sweep of late header blocks and idle connections; both are measured on the
    // sandbox clock.
    auto* sweep = new QTimer(this);
    connect(sweep, &QTimer::timeout, this, [this] { Sweep(); });
    sweep->start(std::chrono::milliseconds(250));
  }

  ~Listener() override {
    // Answers still owed go with their connections, here on the owning thread.
    for (const auto& box : pending_) box->responder.reset();
  }

  // Before the first request.
  void SetBase(std::string base) { base_ = std::move(base); }

  // Listens itself; the port, or 0 when the address cannot be bound.
  quint16 Open(const QHostAddress& address, quint16 port) {
    auto* server = new ConnectionServer(this);
    // Room for a burst of connections while the accepting thread is busy.
    server->setListenBacklogSize(1024);
    if (!server->listen(address, port)) {
      delete server;
      return 0;
    }
    server_ = server;
    server->SetAdmit([this](QTcpSocket* socket) { return Admit(socket); });
    // Out of file handles, the server stops accepting; it tries again shortly, as
    // connections close meanwhile.
    connect(server, &QTcpServer::acceptError, server, [server] {
      QTimer::singleShot(std::chrono::milliseconds(100), server, [server] { server->resumeAccepting(); });
    });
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
    server->SetAdmit([this](QTcpSocket* socket) { return Admit(socket); });
    bind(server);
    server->pauseAccepting();
    return true;
  }

  ConnectionServer* server() const { return server_; }

  // On this listener's thread: no new connections; those open are served on.
  void StopAccepting() {
    if (server_) server_->close();
  }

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
    ConnectionGuard* guard = registry_->Of(socket);
    r.peer = guard ? guard->Peer() : PeerOf(socket);

    auto box = std::make_shared<Box>(m_inFlight);
    box->responder = std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
    box->alive = socket;
    box->guard = guard;
    if (box->guard) box->guard->Owe();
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
  // One request from its arrival until its answer is written (or its connection gone):
  // counted in flight all that time, so a stop waits for it.
  struct Box {
    explicit Box(std::shared_ptr<std::atomic<int>> count) : inFlight(std::move(count)) { inFlight->fetch_add(1); }
    ~Box() { Settled(); }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    void Settled() {
      if (!settled.exchange(true)) inFlight->fetch_sub(1);
    }

    std::unique_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> alive;
    QPointer<ConnectionGuard> guard;
    std::atomic<bool> answered{false};
    std::shared_ptr<std::atomic<int>> inFlight;
    std::atomic<bool> settled{false};
  };

  // A new connection: watched in a slot of its own, or refused with 503.
  bool Admit(QTcpSocket* socket) {
    auto* guard = new ConnectionGuard(socket, limits_, core_.clock(), slots_, registry_);
    const char* refusal = nullptr;
    if (guard->TakeSlot(&refusal)) return true;
    delete guard;
    RefuseSlot(socket, refusal);
    return false;
  }

  void Sweep() {
    const auto now = core_.clock().Now();
    std::vector<QPointer<ConnectionGuard>> late;
    std::vector<QPointer<QTcpSocket>> idle;
    for (const auto& [socket, guard] : registry_->guards) {
      if (guard->HeaderLate(now))
        late.emplace_back(guard);
      else if (guard->Idle(now))
        idle.emplace_back(guard->socket());
    }
    for (const auto& guard : late)
      if (guard) guard->Expire();
    for (const auto& socket : idle)
      if (socket) socket->disconnectFromHost();
  }

  void Finish(const std::shared_ptr<Box>& box, const HttpResponse& response) {
    const auto settled = core_.clock().Now();
    pending_.erase(box);
    const std::unique_ptr<QHttpServerResponder> responder = std::move(box->responder);
    if (box->alive && responder) {
      if (response.drop) {
        box->alive->abort();
      } else if (response.bytesPerSecond > 0 || response.cutAfter >= 0) {
        // Still owed until the connection closes after the last piece.
        return WritePaced(box->alive, response);
      } else {
        Write(*responder, response);
        // Handed to the system now, so that a stop right after this loses none of it.
        box->alive->flush();
      }
    }
    // After the write, so the connection does not rest with an answer going out.
    if (box->guard) box->guard->Paid(settled);
    box->Settled();
  }

  SandboxCore& core_;
  const ConnectionLimits limits_;
  std::shared_ptr<ConnectionSlots> slots_;
  std::shared_ptr<ConnectionGuard::Registry> registry_ = std::make_shared<ConnectionGuard::Registry>();
  ConnectionServer* server_ = nullptr;  // a child
  std::string base_;
  std::set<std::shared_ptr<Box>> pending_;
  std::shared_ptr<std::atomic<int>> m_inFlight;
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

void SandboxServer::StopAccepting() {
  if (!first_) return;
  if (first_->server()) first_->server()->SetRoute(nullptr);
  first_->StopAccepting();
  for (const auto& worker : workers_) {
    if (!worker->listener) continue;
    QMetaObject::invokeMethod(
        worker->context, [listener = worker->listener] { listener->StopAccepting(); }, Qt::BlockingQueuedConnection);
  }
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
  const ConnectionLimits limits = ConnectionLimits::From(core_->config());
  slots_ = std::make_shared<ConnectionSlots>(limits.maxConnections, limits.maxPerAddress);
  auto first = std::make_unique<Listener>(*core_, limits, slots_, m_inFlight);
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
          auto listener = std::make_unique<Listener>(*core_, limits, slots_, m_inFlight);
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
