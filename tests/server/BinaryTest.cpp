// The built program: options, the first printed line, and a clean stop on a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/server/SandboxHarness.h"

namespace sandbox_test {
namespace {

const std::string kProgram = std::string(ZARN_BIN_DIR) + "/zarn-sandbox";

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
};

Child Start(const std::vector<std::string>& args) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], STDOUT_FILENO);
    close(pipefd[0]);
    close(pipefd[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kProgram.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kProgram.c_str(), argv.data());
    _exit(127);
  }
  close(pipefd[1]);
  return Child{pid, fdopen(pipefd[0], "r")};
}

int Wait(const Child& c) {
  int status = 0;
  waitpid(c.pid, &status, 0);
  if (c.out) fclose(c.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string FirstLine(const Child& c) {
  char line[512] = {0};
  if (!fgets(line, sizeof line, c.out)) return {};
  std::string s(line);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

TEST(SandboxProgram, OptionsAndExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"--help"}, 0},
      {{"--bogus"}, 2},
      {{"--listen"}, 2},
      {{"--listen", "127.0.0.1"}, 2},
      {{"--listen", "127.0.0.1:99999"}, 2},
      {{"--config", "/nonexistent/config.json"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    const Child child = Start(c.args);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(Wait(child), c.code);
  }
}

TEST(SandboxProgram, PrintsItsAddressServesAndStopsOnSignals) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const Child child = Start({"--listen", "127.0.0.1:0"});
    ASSERT_GT(child.pid, 0);
    const std::string line = FirstLine(child);
    const std::string prefix = "listening on http://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    ASSERT_EQ(line.back(), '/');
    const int port = std::stoi(line.substr(prefix.size()));
    EXPECT_GT(port, 0);
    EXPECT_EQ(HttpCall(port, "GET", "/privacyPolicy").status, 200);
    kill(child.pid, sig);
    EXPECT_EQ(Wait(child), 0);
  }
}

}  // namespace
}  // namespace sandbox_test
