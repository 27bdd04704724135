#pragma once
// zarn-sandbox on Qt HttpServer: the listener in front of SandboxCore, the command-line
// options and the start-up steps that main() and the in-process tests share.
#include <QAbstractHttpServer>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "server/SandboxCore.h"

namespace sandbox {

struct SandboxOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string db;        // empty: a file in a fresh temporary directory
  std::string config;    // --config FILE, merged over the built-in configuration
  std::string settings;  // --settings FILE, merged over resources/settings/defaults.json
  bool help = false;

  // False with *error for an unknown option, a missing value or a bad --listen.
  static bool Parse(int argc, char** argv, SandboxOptions* options, std::string* error);
  static const char* Usage();
};

// Loads the shared settings (scrambler tables, keys, moderation and WeChat credentials)
// and applies the cipher settings. False with *error.
bool LoadSettings(const std::string& overridePath, std::string* error);

// The upstream the configuration names, or nothing.
std::unique_ptr<Upstream> MakeUpstream(const SandboxConfig& config);

// The listener reads and writes HTTP on its own thread and hands each request to a pool
// of workers, which open, handle and seal it; answers travel back to the listener's
// thread to be written.
class SandboxServer final : public QAbstractHttpServer {
 public:
  explicit SandboxServer(std::unique_ptr<SandboxCore> core);
  ~SandboxServer() override;  // waits for the requests being handled

  // Port 0 picks a free one. False with *error when the address cannot be bound.
  bool Listen(const std::string& host, int port, std::string* error);
  // "http://HOST:PORT/" once listening.
  const std::string& Url() const { return url_; }
  int Port() const { return port_; }
  SandboxCore& core() { return *core_; }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  // Answers ready to be written, handed over from the workers in batches.
  void Post(std::function<void()> write);
  void Drain();

  std::unique_ptr<SandboxCore> core_;
  QThreadPool workers_;
  std::mutex outMutex_;
  std::vector<std::function<void()>> out_;
  bool drainPosted_ = false;
  std::string url_;
  int port_ = 0;
};

}  // namespace sandbox
