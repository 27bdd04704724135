/*
 * Runs at most one server process at a time, held in g_pid together with the read end of its
 * output pipe, g_output. Start spawns the program, reads the pipe until a whole line has come and
 * takes the address from that line. Running, Pid and Stop all ask Reaped whether the child has
 * ended, so even a plain question may collect the child and clear both globals. Nothing here locks
 * that state, so the calls belong on one thread.
 */
#include "platform/core/ChildServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/Files.h"

extern char** environ;

namespace platform {
namespace {

pid_t g_pid = 0;
int g_output = -1;  // kept open: a server that writes more to its standard output must not get SIGPIPE

bool IsExecutable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Reaps the child when it has ended; true when it has.
bool Reaped() {
  // No child counts as ended, which lets Stop return at once and Running answer false before the
  // first start.
  if (g_pid <= 0) return true;
  int status = 0;
  const pid_t r = ::waitpid(g_pid, &status, WNOHANG);
  // ECHILD means there is no such child left to wait for, for example because it was reaped
  // elsewhere. Without this case g_pid would stay set and Running would go on answering true.
  if (r == g_pid || (r < 0 && errno == ECHILD)) {
    g_pid = 0;
    if (g_output >= 0) ::close(g_output);
    g_output = -1;
    return true;
  }
  return false;
}

}  // namespace

std::string ChildServer::FindProgram(const std::string& name) {
  const std::string beside = Files::ExecutableDirectory() + "/" + name;
  if (IsExecutable(beside)) return beside;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    // Without a further colon, find gives npos and min takes the rest of the text: "/a:/b" yields
    // "/a" from 0 and "/b" from 3, then at becomes 6 and the loop ends.
    const size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string dir = dirs.substr(at, end - at);
    if (!dir.empty() && IsExecutable(dir + "/" + name)) return dir + "/" + name;
    at = end + 1;
  }
  return {};
}

std::string ChildServer::Start(const Launch& launch, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::string();
  };
  if (Running()) return fail("已有一个服务器在运行");
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return fail(std::string("无法建立管道：") + std::strerror(errno));
  const int log = launch.logPath.empty()
                      ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                      : ::open(launch.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return fail("无法打开日志 " + launch.logPath + "：" + std::strerror(errno));
  }

  std::vector<std::string> args{launch.program};
  args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
  args.push_back("--parent");
  args.push_back(std::to_string(::getpid()));
  std::vector<char*> argv;
  // argv and envp only point into args and env, so neither vector may change between here and
  // posix_spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), launch.environment.begin(), launch.environment.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies on 1 and 2 stay open across exec while the O_CLOEXEC originals close there. With
  // this process's own write end closed after the spawn, a read of 0 then means the server's
  // output has ended.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, log, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The app's handlers and blocked signals are not the server's.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, launch.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  ::close(log);
  if (rc != 0) {
    ::close(out[0]);
    return fail("无法运行 " + launch.program + "：" + std::strerror(rc));
  }
  g_pid = pid;
  g_output = out[0];

  // Its first line, within the time allowed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(launch.timeoutSeconds);
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      Stop();
      return fail(std::to_string(static_cast<int>(launch.timeoutSeconds)) + " 秒内没有开始监听");
    }
    pollfd p{g_output, POLLIN, 0};
    // Waits at most 200 ms at a time, so that the n == 0 branch below notices an ended server long
    // before the whole time allowed has passed.
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 200)));
    if (n < 0 && errno != EINTR) break;
    if (n > 0) {
      char buffer[256];
      const ssize_t got = ::read(g_output, buffer, sizeof buffer);
      if (got > 0) line.append(buffer, static_cast<size_t>(got));
      if (got == 0) {
        // Its output closed: it ended before it listened.
        for (int i = 0; i < 50 && !Reaped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Stop();
        return fail("它在开始监听之前就退出了");
      }
    }
    if (n == 0 && Reaped()) return fail("它在开始监听之前就退出了");
  }
  // Whatever came after the first line in the same read is dropped.
  line.resize(line.find('\n'));
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0) {
    Stop();
    return fail("它没有报出监听地址，而是说：" + line);
  }
  return line.substr(prefix.size());
}

// Blocks until the child is gone. Start calls it too when the time runs out or the first line is a
// wrong one, so those failures leave no child behind.
void ChildServer::Stop() {
  if (Reaped()) return;
  ::kill(g_pid, SIGTERM);
  for (int i = 0; i < 250; ++i) {  // 5 seconds to close its store
    if (Reaped()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(g_pid, SIGKILL);
  ::waitpid(g_pid, nullptr, 0);
  g_pid = 0;
  if (g_output >= 0) ::close(g_output);
  g_output = -1;
}

bool ChildServer::Running() { return !Reaped(); }

int ChildServer::Pid() { return Running() ? static_cast<int>(g_pid) : 0; }

}  // namespace platform
