// zarn-server: the reference app server with the outside services it stands in for.
#include <QCoreApplication>
#include <QSocketNotifier>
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

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sandbox;
  SandboxOptions options;
  std::string error;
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
  std::string db = options.db;
  if (db.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-server-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("zarn-server: cannot make a temporary directory");
      return 1;
    }
    tempDir = pattern;
    db = (tempDir / "sandbox.sqlite3").string();
  }

  QCoreApplication app(argc, argv);
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
    std::perror("zarn-server: socketpair");
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    char byte;
    [[maybe_unused]] const ssize_t n = read(g_signalPipe[0], &byte, 1);
    QCoreApplication::quit();
  });

  int rc = 0;
  try {
    auto upstream = MakeUpstream(config);
    auto core = std::make_unique<SandboxCore>(std::move(config), db, SandboxClock(), std::move(upstream));
    const std::vector<std::string> faults = options.faults.Describe();
    core->SetFaults(std::move(options.faults));
    core->LogRequests(true);
    SandboxServer server(std::move(core));
    if (!server.Listen(options.host, options.port, &error)) {
      std::fprintf(stderr, "zarn-server: %s\n", error.c_str());
      rc = 1;
    } else {
      std::printf("listening on %s\n", server.Url().c_str());
      std::fflush(stdout);
      SandboxLog::Info("database " + db);
      for (const auto& line : faults) SandboxLog::Info(line);
      rc = app.exec();
      SandboxLog::Info("stopped");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-server: %s\n", e.what());
    rc = 1;
  }
  if (!tempDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir, ec);
  }
  return rc;
}
