// zarn-server: the reference app server with the outside services it stands in for.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/Sandbox.h"
#include "server/SandboxLog.h"

namespace {

// The handler writes to end 1 and the event loop watches end 0, which moves a signal out of
// handler context into ordinary Qt code.
int g_signalPipe[2] = {-1, -1};

// Only write() is called here because it is async-signal-safe; logging, allocation or Qt calls
// could deadlock or corrupt state when the signal interrupts them.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sandbox;
  SandboxOptions options;
  std::string error;
  // A bad command line exits with 2, while the start-up failures further down exit with 1, so a
  // caller can tell them apart.
  if (!SandboxOptions::Parse(argc, argv, &options, &error)) {
    std::fprintf(stderr, "zarn-server: %s\n%s", error.c_str(), SandboxOptions::Usage());
    return 2;
  }
  if (options.help) {
    std::fputs(SandboxOptions::Usage(), stdout);
    return 0;
  }
  if (options.parent != 0) {
    // The app that started this server may die without a word: the kernel tells us, and a
    // parent that is already gone (before the request took hold) ends us at once.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != options.parent) {
      std::fprintf(stderr, "zarn-server: the starting process %ld is gone\n", options.parent);
      return 1;
    }
  }
  if (!LoadSettings(options.settings, &error)) {
    std::fprintf(stderr, "zarn-server: %s\n", error.c_str());
    return 1;
  }
  SandboxConfig config;
  if (!options.config.empty() && !config.MergeFile(options.config, &error)) {
    std::fprintf(stderr, "zarn-server: %s\n", error.c_str());
    return 1;
  }

  std::filesystem::path tempDir;
  // A named store wins over a named db. With neither, the data goes into a fresh temporary
  // directory that is removed at the end.
  std::string db = options.store.empty() ? options.db : options.store;
  if (db.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-server-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own mutable
    // buffer.
    if (!mkdtemp(pattern.data())) {
      std::perror("zarn-server: cannot make a temporary directory");
      return 1;
    }
    // Set only for a directory made by this run; the cleanup at the end keys on it, so a database
    // the user named is never deleted.
    tempDir = pattern;
    db = (tempDir / "sandbox.sqlite3").string();
  }

  // The application object has to exist before the notifier and the event loop that depend on it.
  QCoreApplication app(argc, argv);
  // The pair must exist before the handlers are installed: until then the write end is -1 and a
  // signal's byte would be lost.
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
    std::perror("zarn-server: socketpair");
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets interruptible system calls resume after the handler where the kernel supports
  // it, instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A stop lets the requests in flight finish, for grace_seconds at most; a second signal
  // ends it at once.
  const auto grace = std::chrono::seconds(std::clamp(config.Int("/shutdown/grace_seconds", 25), 0, 3600));
  // Non-null only while the event loop runs with a listening server. Both lambdas capture it by
  // reference, so they see it change.
  SandboxServer* serving = nullptr;
  QTimer drain;
  std::chrono::steady_clock::time_point stopBy;
  QObject::connect(&drain, &QTimer::timeout, &app, [&] {
    const int left = serving ? serving->InFlight() : 0;
    // Polled every 10 ms once a stop has begun: it keeps waiting only while requests remain and
    // the deadline lies ahead. With none in flight, the first tick quits.
    if (left > 0 && std::chrono::steady_clock::now() < stopBy) return;
    if (left > 0) SandboxLog::Warn("stopping with " + std::to_string(left) + " request(s) still unanswered");
    drain.stop();
    QCoreApplication::quit();
  });
  QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    char byte;
    [[maybe_unused]] const ssize_t n = read(g_signalPipe[0], &byte, 1);
    // An active drain timer means a stop is already under way, so this is the second signal and
    // the wait is cut short.
    if (!serving || drain.isActive()) return QCoreApplication::quit();
    serving->StopAccepting();
    SandboxLog::Info("stopping: " + std::to_string(serving->InFlight()) + " request(s) in flight");
    // The steady clock keeps the deadline right when the system time is changed.
    stopBy = std::chrono::steady_clock::now() + grace;
    drain.start(std::chrono::milliseconds(10));
  });

  int rc = 0;
  try {
    // The upstream is made from config before the next line moves config away; swapping the two
    // would read a moved-from object.
    auto upstream = MakeUpstream(config);
    auto core = std::make_unique<SandboxCore>(std::move(config), db, SandboxClock(), std::move(upstream));
    // The descriptions are taken before the faults are moved into the core, and logged only once
    // the server listens.
    const std::vector<std::string> faults = options.faults.Describe();
    core->SetFaults(std::move(options.faults));
    core->LogRequests(true);
    SandboxServer server(std::move(core));
    if (!server.Listen(options.host, options.port, &error)) {
      std::fprintf(stderr, "zarn-server: %s\n", error.c_str());
      rc = 1;
    } else {
      std::printf("listening on %s\n", server.Url().c_str());
      // stdout is fully buffered when it is a pipe, so without the flush a process reading the
      // address could wait until exit.
      std::fflush(stdout);
      SandboxLog::Info(options.store.empty() ? "database " + db : std::string("database on PostgreSQL"));
      for (const auto& line : faults) SandboxLog::Info(line);
      serving = &server;
      rc = app.exec();
      // Cleared before server is destroyed at the end of the try block, so the lambdas cannot
      // reach a dead object.
      serving = nullptr;
      SandboxLog::Info("stopped");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-server: %s\n", e.what());
    rc = 1;
  }
  // The server and the core it owns went out of scope with the try block, so the directory is
  // removed after them, also after an exception. The error_code overload makes a failed removal
  // silent and leaves rc as it was.
  if (!tempDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir, ec);
  }
  return rc;
}
