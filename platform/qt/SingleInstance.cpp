/*
 * Lets one process at a time own a data folder and makes a second start bring up the first one's
 * window. ClaimFolder derives a socket name from the folder, asks whoever listens there to raise
 * its window, and otherwise tries the lock. The process that takes the lock becomes the listener,
 * and Held keeps lock and server reachable after the claim returns. The two sides exchange one
 * line each: the request and its confirmation.
 */
#include "platform/ui/SingleInstance.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/core/Diagnostics.h"
#include "platform/core/InstanceLock.h"
#include "platform/qt/QtBridge.h"
#include "platform/ui/Window.h"

namespace platform::ui {
using namespace qt;

namespace {
constexpr const char* kRaise = "raise\n";
constexpr const char* kRaised = "raised\n";
// A start that finds the folder locked asks again for this long: the running app may be
// between taking the lock and listening.
constexpr auto kPatience = std::chrono::seconds(3);

struct Holder {
  InstanceLock lock;
  // A child of the application object: it closes (and removes its socket) with it.
  QPointer<QLocalServer> server;
};

Holder& Held() {
  static Holder holder;
  return holder;
}

enum class Asked { NoOne, Raised, NoAnswer };

Asked AskToRaise(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(500)) return Asked::NoOne;
  socket.write(kRaise);
  socket.flush();
  QByteArray answer;
  // Waits at most 20 times 100 ms for a full line, so with the 500 ms to connect one question can
  // take about 2.5 seconds.
  for (int i = 0; i < 20 && !answer.endsWith('\n'); ++i) {
    if (!socket.waitForReadyRead(100) && socket.state() != QLocalSocket::ConnectedState) break;
    answer += socket.readAll();
  }
  socket.disconnectFromServer();
  return answer == kRaised ? Asked::Raised : Asked::NoAnswer;
}

void Answer(QLocalSocket* socket) {
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
    // A request may arrive in pieces: an incomplete line waits for the next readyRead, but more
    // than 64 bytes without a newline ends the connection.
    if (!socket->canReadLine()) {
      if (socket->bytesAvailable() > 64) socket->abort();
      return;
    }
    const QByteArray line = socket->readLine();
    if (line != kRaise) {
      socket->abort();
      return;
    }
    if (Window::Exists()) Window::Main().Raise();
    Report(LogLevel::Info, "window raised: another start on this data folder");
    socket->write(kRaised);
    socket->flush();
    socket->disconnectFromServer();
  });
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

void Listen(const QString& name) {
  // Owned here until it listens, so the failure return deletes it; afterwards its parent, the
  // application object, does.
  auto server = std::make_unique<QLocalServer>(QCoreApplication::instance());
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // The lock is ours, so a socket of that name is one a process that died left behind.
  if (!server->listen(name)) {
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
      Report(LogLevel::Warning, "single instance: cannot listen on " + S(name) + " (" + S(server->errorString()) +
                                    "); a second start will not raise this window");
      return;
    }
  }
  QLocalServer* s = server.release();
  // One signal may stand for several waiting connections, hence the loop.
  QObject::connect(s, &QLocalServer::newConnection, s, [s] {
    while (QLocalSocket* socket = s->nextPendingConnection()) Answer(socket);
  });
  Held().server = s;
}
}  // namespace

std::string SingleInstance::ChannelName(const std::string& canonicalDir) {
  // Sixteen hex digits keep the first 64 bits of the hash, so the name stays short however long
  // the path is.
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(canonicalDir), QCryptographicHash::Sha256).toHex().left(16);
  return "zarn-assistant-" + std::to_string(static_cast<long>(::getuid())) + "-" + digest.toStdString();
}

SingleInstance::Claim SingleInstance::ClaimFolder(const std::string& dataDir, std::string* message) {
  std::error_code ec;
  std::string dir = std::filesystem::canonical(dataDir, ec).string();
  // A folder that cannot be resolved, such as one not there yet, goes by the path as given.
  if (ec) dir = dataDir;
  const QString name = Q(ChannelName(dir));
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  long holder = 0;
  while (true) {
    if (AskToRaise(name) == Asked::Raised) {
      if (message) *message = "zarn-assistant: already running on " + dir + "; its window was raised\n";
      return Claim::RaisedOther;
    }
    std::string error;
    const InstanceLock::Result taken = Held().lock.Acquire(dir, &holder, &error);
    if (taken == InstanceLock::Result::Taken) {
      Listen(name);
      return Claim::First;
    }
    if (taken == InstanceLock::Result::Unavailable) {
      // No lock to be had at all (a read-only folder): the store keeps this run's values
      // in memory there and says so itself.
      Report(LogLevel::Warning, "single instance: " + error);
      // Without the lock there is no Listen: it may remove an existing socket of that name, which
      // could belong to a live process.
      return Claim::First;
    }
    // Checked after a full round, so there is at least one attempt and the last may run past the
    // three seconds.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (message)
    *message = "zarn-assistant: " + dir + " is in use by another zarn-assistant" +
               (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
               " that does not answer; not starting a second one on it\n";
  return Claim::Busy;
}

}  // namespace platform::ui
