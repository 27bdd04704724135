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

// Runs the server as a child process and judges it from outside, by its output, its HTTP answers
// and its exit status. Start forks and executes the program with its output on a pipe; FirstLine
// takes the printed address, from which a test gets the port; Rest or ReadUntil read on from
// there, and Wait collects the exit code. The readers share one buffered stream, so what one has
// consumed the next does not see. Wait closes that stream and so comes last.
const std::string kProgram = std::string(ZARN_BIN_DIR) + "/zarn-server";

// The stream belongs to whoever calls Wait, which closes it. Copies share it, so Wait may run once
// per child.
struct Child {
  // Stays -1 when nothing was started. Tests assert a positive pid before they signal, since kill
  // with -1 addresses every process the caller may signal.
  pid_t pid = -1;
  FILE* out = nullptr;
};

// withLog: standard error goes into the same pipe, as tests/drive/with-sandbox.sh has it.
Child Start(const std::vector<std::string>& args, bool withLog = false) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], STDOUT_FILENO);
    if (withLog) dup2(pipefd[1], STDERR_FILENO);
    // Once duplicated, the original ends must go, so that the program inherits the pipe only as
    // its standard streams.
    close(pipefd[0]);
    close(pipefd[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kProgram.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kProgram.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process, and 127 matches none of the expected codes.
    _exit(127);
  }
  // With a write end left open here, reads would never reach end of file, even after the child has
  // ended.
  close(pipefd[1]);
  return Child{pid, fdopen(pipefd[0], "r")};
}

// Returns the exit code, or 128 plus the signal number as a shell does: death by SIGTERM (15)
// gives 143.
int Wait(const Child& c) {
  int status = 0;
  waitpid(c.pid, &status, 0);
  // Closed after the child has ended; closing earlier could kill a child that is still writing
  // with SIGPIPE.
  if (c.out) fclose(c.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Everything printed until the program ends.
std::string Rest(const Child& c) {
  std::string out;
  char chunk[4096];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof chunk, c.out)) > 0) out.append(chunk, n);
  return out;
}

std::string FirstLine(const Child& c) {
  char line[512] = {0};
  // Empty when the program ends without printing. A line longer than 511 characters would come
  // back in part.
  if (!fgets(line, sizeof line, c.out)) return {};
  std::string s(line);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

TEST(SandboxProgram, OptionsAndExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;  // part of what it prints
  } cases[] = {
      {{"--help"}, 0, "--fault NAME[*COUNT]=KIND"},
      {{"--bogus"}, 2, "unknown option: --bogus"},
      {{"--listen"}, 2, "--listen needs a value"},
      {{"--listen", "127.0.0.1"}, 2, "--listen wants HOST:PORT"},
      {{"--listen", "127.0.0.1:99999"}, 2, "bad port"},
      {{"--config", "/nonexistent/config.json"}, 1, "config file not found"},
      {{"--fault"}, 2, "--fault needs a value"},
      {{"--fault", "VEQ=bogus"}, 2, "zarn-server: --fault VEQ=bogus: unknown KIND \"bogus\""},
      {{"--fault", "VEQ*1=drop", "--fault", "VEQ=http500"}, 2, "VEQ has a fault already"},
      {{"--db", "/tmp/x.sqlite3", "--store", "postgresql://zarn@127.0.0.1:1/zarn"}, 2, "give one"},
      {{"--store", "/tmp/x.sqlite3"}, 2, "--store wants postgresql://"},
      // Nobody listens on port 1: the server says so and does not start.
      {{"--store", "postgresql://zarn@127.0.0.1:1/zarn"}, 1, "cannot connect to PostgreSQL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const Child child = Start(c.args, true);
    ASSERT_GT(child.pid, 0);
    // Reads to end of file before Wait, so a child with much to say cannot block on a full pipe.
    const std::string said = Rest(child);
    EXPECT_EQ(Wait(child), c.code);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

TEST(SandboxProgram, LogsItsFaultsAndOneLinePerRequest) {
  // Port 0 lets the system pick a free port, which the first line then reports. Each `*1` limits
  // its fault to one request, so the second bbc call is handled normally.
  const Child child = Start({"--listen", "127.0.0.1:0", "--fault", "bbc*1=http500", "--fault", "vxd*1=slow:0.1"}, true);
  ASSERT_GT(child.pid, 0);
  const std::string first = FirstLine(child);
  const std::string prefix = "listening on http://127.0.0.1:";
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  const int port = std::stoi(first.substr(prefix.size()));
  EXPECT_EQ(HttpCall(port, "POST", "/v1/bbc").status, 500);
  EXPECT_EQ(HttpCall(port, "POST", "/v1/bbc").status, 400);  // no key header: refused as usual
  // Refused as usual too, once the program's own timer has let it go.
  const RawResponse late = HttpCall(port, "POST", "/v1/vxd");
  EXPECT_EQ(late.status, 400);
  EXPECT_FALSE(late.timedOut);
  EXPECT_EQ(HttpCall(port, "GET", "/privacyPolicy?secret=x").status, 200);
  // The signal has to come before Rest, which returns only when the program has closed its output.
  kill(child.pid, SIGTERM);
  const std::string log = Rest(child);
  EXPECT_EQ(Wait(child), 0);
  // The newline at the end matters: without it, `request bbc` would also be found in the line that
  // names the fault.
  for (const char* line : {"fault bbc: http500, first 1 request\n", "fault vxd: slow:0.1, first 1 request\n",
                           "request bbc (fault http500)\n", "request bbc\n", "request vxd (fault slow:0.1)\n",
                           "request /privacyPolicy\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "in:\n" << log;
  }
  EXPECT_EQ(log.find("secret"), std::string::npos);  // queries stay out of the log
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
    // Zero shows that the program caught the signal; an uncaught SIGTERM would give 143 and SIGINT
    // 130.
    EXPECT_EQ(Wait(child), 0);
  }
}

// Reads log lines until one holds `text`; false at the end of the output.
bool ReadUntil(const Child& c, const std::string& text) {
  // Lines before the match are consumed, so events must be awaited in the order in which they are
  // logged.
  char line[1024];
  while (fgets(line, sizeof line, c.out)) {
    if (std::string(line).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(SandboxProgram, AStopAnswersTheRequestsInFlightRefusesNewOnesAndExitsZero) {
  // Without a count the fault holds for each such request. The one-second delay leaves time to
  // signal while the answer is still due.
  const Child child = Start({"--listen", "127.0.0.1:0", "--fault", "privacyPolicy=slow:1"}, true);
  ASSERT_GT(child.pid, 0);
  const std::string first = FirstLine(child);
  const std::string prefix = "listening on http://127.0.0.1:";
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  const int port = std::stoi(first.substr(prefix.size()));
  const int fd = ConnectLoopback(port);
  ASSERT_GE(fd, 0);
  const std::string request = "GET /privacyPolicy HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // The log line proves that the server has the request. A signal sent sooner could arrive before
  // it was read, and nothing would be in flight.
  ASSERT_TRUE(ReadUntil(child, "request /privacyPolicy (fault slow:1)"));
  kill(child.pid, SIGTERM);
  ASSERT_TRUE(ReadUntil(child, "stopping: 1 request(s) in flight"));
  EXPECT_LT(ConnectLoopback(port), 0);  // the port is closed
  std::string buffer;
  const RawResponse answer = NextResponse(fd, buffer);
  close(fd);
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("</html>"), std::string::npos);
  EXPECT_EQ(Wait(child), 0);
}

}  // namespace
}  // namespace sandbox_test
