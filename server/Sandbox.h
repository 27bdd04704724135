#pragma once
// zarn-server on Qt HttpServer: the listeners in front of SandboxCore, the command-line
// options and the start-up steps that main() and the in-process tests share.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/ConnectionPolicy.h"
#include "server/SandboxCore.h"

namespace sandbox {

struct SandboxOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string db;        // empty: a file in a fresh temporary directory
  std::string store;     // --store: a PostgreSQL database instead of the file
  std::string config;    // --config FILE, merged over the built-in configuration
  std::string settings;  // --settings FILE, merged over resources/settings/defaults.json
  FaultPlan faults;      // --fault NAME[*COUNT]=KIND, repeatable (Faults.h)
  long parent = 0;       // --parent PID: the process whose end ends this one (0: none)
  bool help = false;

  // False with *error for an unknown option, a missing value, a bad --listen, a bad
  // --fault, or both --db and --store.
  static bool Parse(int argc, char** argv, SandboxOptions* options, std::string* error);
  static const char* Usage();
};

// Loads the shared settings (scrambler tables, keys, moderation and WeChat credentials)
// and applies the cipher settings. False with *error.
bool LoadSettings(const std::string& overridePath, std::string* error);

// The upstream the configuration names, or nothing.
std::unique_ptr<Upstream> MakeUpstream(const SandboxConfig& config);

// Several listeners, each with its own thread and event loop: the first accepts every
// connection and deals them out in turn, so each thread serves an even share. A request
// is handled on the thread that read it, so nothing crosses threads on the way; the
// store serialises its own work. An answer that comes later from another thread (an
// upstream call) is handed back to the listener that owns the connection.
class SandboxServer final {
 public:
  // Made and destroyed on a thread with an event loop; that thread runs the first
  // listener.
  explicit SandboxServer(std::unique_ptr<SandboxCore> core);
  ~SandboxServer();  // stops the listeners' threads

  SandboxServer(const SandboxServer&) = delete;
  SandboxServer& operator=(const SandboxServer&) = delete;

  // Listener threads, the first one's included; 0 (the default) is DefaultThreadCount().
  // Before Listen.
  void SetThreadCount(int count) { threads_ = count; }
  // Half the machine's cores, 1 to 8.
  static int DefaultThreadCount();
  // Open connections, over all listeners.
  int OpenConnections() const { return slots_ ? slots_->Open() : 0; }
  // Requests read and not yet answered, over all listeners.
  int InFlight() const { return m_inFlight->load(); }
  // The first step of a stop: every listener stops accepting (the port is closed), while
  // the requests in flight and the open connections are still served. On the owner's
  // thread.
  void StopAccepting();
  // Port 0 picks a free one. False with *error when the address cannot be bound.
  bool Listen(const std::string& host, int port, std::string* error);
  // "http://HOST:PORT/" once listening.
  const std::string& Url() const { return url_; }
  int Port() const { return port_; }
  SandboxCore& core() { return *core_; }

  class Listener;

 private:
  struct Worker;

  std::unique_ptr<SandboxCore> core_;
  std::shared_ptr<bool> alive_;  // until destruction starts: delayed work checks it
  std::unique_ptr<Listener> first_;  // on the owner's thread
  std::vector<std::unique_ptr<Worker>> workers_;
  std::string url_;
  int port_ = 0;
  int threads_ = 0;
  std::shared_ptr<ConnectionSlots> slots_;  // from Listen
  std::shared_ptr<std::atomic<int>> m_inFlight = std::make_shared<std::atomic<int>>(0);
};

}  // namespace sandbox
