// Whole-process figures of the release app, headless, against the sandbox on loopback,
// each beside a bare Qt Quick window measured in the same run:
//  - start-up of a returning user (agreement accepted, guide done) to the main chat in the tab
//    shell, with an empty history, with 10 saved pairs (asked through the app itself) and
//    with 10,000 stored pairs; the app and the bare window start turn about;
//  - resident memory before and after 200 questions asked through the input field, each
//    answer typed to its end;
//  - start-up and memory with the 10 saved pairs, their answers of 20,000 and 200,000
//    characters, each beside the same pairs with short answers.
// Both timers run from the fork to the same event, the first frame put on screen that shows
// the target (the drive's "wait-frame" line, the bare window's "first frame" line). Memory,
// current (VmRSS) and peak (VmHWM), is read from /proc 0.4 s after that line, while each
// program idles for half a second before it quits: what either gives back once it is idle
// counts, the same for both. After the 200 questions it is read 0.4 s after the last answer
// is typed out.
// The targets beside each figure: the start's work beyond its fixed 0.7 s wait at most 1.5
// times the bare window's first frame; resident memory at most 1.6 times the bare window's
// with 0 and 10 saved pairs, 1.7 times with 10,000 pairs, with long answers and after the
// 200 questions.
// ZARN_BENCH_APP=PATH measures another build of the app (say, one from before a change)
// against the same sandbox and bare window.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chat/QuestionAllData.h"
#include "platform/core/ConversationStore.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kChat = "UI/MIDDLE_UI/ChatAIMainView";
constexpr const char* kInput = "UI/MIDDLE_UI/ChatAIMainView/bg/Middle/msgInputBg/msgInput";
constexpr const char* kSend = "UI/MIDDLE_UI/ChatAIMainView/bg/Middle/msgInputBg/SendBtn";
constexpr int kPresetCards = 4;  // the sandbox's demo catalogue shows four cards first
constexpr int kQuestions = 200;
constexpr int kKeptPairs = 10;  // a short history
constexpr int kStoredPairs = 10000;
constexpr double kFixedWaitMs = 700;  // the start's own wait after the configuration
constexpr double kStartTarget = 1.5;   // work beyond that wait, over the bare first frame
constexpr double kIdleBeforeMemory = 0.4;  // seconds after the line before memory is read

const char* const kTopics[] = {"怎么学好英语口语", "帮我写一首关于春天的诗", "1+1等于几", "推荐几本入门的编程书",
                               "周末去哪里玩比较好", "如何提高睡眠质量", "番茄炒蛋怎么做", "怎样准备一次面试"};

// A program started with its standard output on a pipe, read line by line.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv, const fs::path& cwd = fs::current_path()) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Seconds from the start to the first line beginning with `prefix`; nothing when the program
  // ends or the time-out passes first.
  std::optional<double> WaitLine(std::string_view prefix, double timeoutSeconds, std::string* line = nullptr) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
      size_t nl;
      while ((nl = buffer_.find('\n')) != std::string::npos) {
        std::string got = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (got.starts_with("FAIL")) last_failure_ = got;
        if (got.starts_with(prefix)) {
          if (line) *line = got;
          return std::chrono::duration<double>(Clock::now() - started_).count();
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (fd_ < 0 || left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) {
        close(fd_);
        fd_ = -1;
        continue;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // The exit code, or -1 when it had to be killed after the time-out.
  int Wait(double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return -1;
      }
      std::string sink;
      WaitLine("\x01", 0.01);  // keeps the pipe drained
    }
    reaped_ = true;
    ended_ = Clock::now();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  double SecondsToExit() const { return std::chrono::duration<double>(ended_ - started_).count(); }

  // A "kB" field of /proc/<pid>/status (VmRSS, VmHWM), in MiB.
  double StatusMiB(const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
  }

  bool Started() const { return pid_ > 0 && fd_ >= 0; }
  const std::string& LastFailure() const { return last_failure_; }
  void Stop() {
    if (pid_ > 0 && !reaped_) kill(pid_, SIGTERM);
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  std::string buffer_, last_failure_;
  Clock::time_point started_, ended_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The drive line that holds once the answer to the k-th question asked (from 0) is typed out,
// in a chat whose history was empty.
std::string AnswerShown(int k) {
  return "wait-until " + std::string(kChat) + "/bg/Middle/ChatScrollView[" + std::to_string(kPresetCards + 2 * k + 1) +
         "]/MsgRoot/ExpandOpen visible";
}

// Asks `count` questions through the input field, each answered to its end.
std::string AskQuestions(int count) {
  std::ostringstream drive;
  for (int k = 0; k < count; ++k)
    drive << "type " << kInput << " " << kTopics[k % std::size(kTopics)] << "（" << (k + 1) << "）\n"
          << "tap " << kSend << "\n"
          << AnswerShown(k) << " 60\n";
  return drive.str();
}

// The main chat's whole history in a data directory's conversation store.
QuestionAllData::QueueList StoredPairs(const fs::path& data) {
  platform::ConversationStore store;
  QuestionAllData::QueueList pairs;
  if (!store.Open((data / platform::ConversationStore::kFileName).string())) return pairs;
  const int64_t chat = store.Latest("chat", "");
  if (chat == 0) return pairs;
  for (const auto& p : store.Pairs(chat, 1 << 30)) {
    auto pair = std::make_shared<QuestionAppend::QuestionQueue>();
    pair->question = p.question.text;
    if (p.answer) pair->answer = p.answer->text;
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

// Stores `pairs` as the main chat's history, in place of the one there, as the app stores them.
bool StorePairs(const fs::path& data, const QuestionAllData::QueueList& pairs) {
  platform::ConversationStore store;
  if (!store.Open((data / platform::ConversationStore::kFileName).string())) return false;
  for (const auto& c : store.List("chat")) store.Delete(c.id);
  const int64_t chat = store.Create("chat", "");
  for (const auto& pair : pairs)
    if (store.Append(chat, "user", pair->question) == 0 || store.Append(chat, "assistant", pair->answer, "stop") == 0)
      return false;
  return true;
}

void CopyDir(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::copy(from, to, fs::copy_options::recursive);
}

// The sandbox and the data directories of returning users, made once for the whole program.
struct World {
  fs::path dir;
  std::unique_ptr<Child> sandbox;
  std::string url;
  std::map<int, fs::path> returning;  // saved pairs -> data directory past the agreement and the guide
  std::string error;

  World() {
    char tmpl[] = "/tmp/zarn-app-bench-XXXXXX";
    dir = mkdtemp(tmpl) ? fs::path(tmpl) : fs::temp_directory_path();
    // Answers typed at once (a typing pace of 0) and allowances that last 200 questions.
    WriteFile(dir / "config.json", R"({
      "allowance": {"free_questions": 1000},
      "game_config": {"qa_frequency_200": 0, "qa_frequency_200_500": 0, "qa_frequency_500_700": 0,
                      "qa_frequency_700_up": 0}
    })");
    sandbox = std::make_unique<Child>(std::vector<std::string>{
        ZARN_SANDBOX, "--listen", "127.0.0.1:0", "--db", (dir / "sandbox.sqlite3").string(), "--config",
        (dir / "config.json").string()});
    std::string line;
    if (!sandbox->WaitLine("listening on ", 20, &line)) {
      error = "the sandbox did not start";
      return;
    }
    url = line.substr(std::string("listening on ").size());

    const fs::path empty = dir / "returning-0";
    const std::string firstRun = std::string() +
        "wait-until UI/TIP_UI_UP/PrivacyAgreementView visible 30\n"
        "toggle UI/TIP_UI_UP/PrivacyAgreementView/bg/Group/IsAgreeToggle on\n"
        "tap UI/TIP_UI_UP/PrivacyAgreementView/bg/AgreeBtn\n"
        "wait-until UI/TOP_UI/GuideView visible 30\n"
        "tap UI/TOP_UI/GuideView/bg/Step1/step1Btn\n"
        "tap UI/TOP_UI/GuideView/bg/Step2/step2Btn\n"
        "tap UI/TOP_UI/GuideView/bg/Step3/continueBtn\n"
        "wait-until UI/TOP_UI/GuideView hidden 30\n"
        "wait-until " + kChat + " visible 30\n"
        "quit\n";
    WriteFile(dir / "first-run.drive", firstRun);
    if (Child(AppArgs(empty, dir / "first-run.drive"), dir).Wait(120) != 0) {
      error = "the first run did not reach the main chat";
      return;
    }
    returning[0] = empty;

    // The history the app keeps, made by asking through the app as a user does.
    const fs::path kept = dir / ("returning-" + std::to_string(kKeptPairs));
    CopyDir(empty, kept);
    WriteFile(dir / "ask.drive", std::string("wait-until ") + kChat + " visible 30\n" + AskQuestions(kKeptPairs) +
                                     "wait 1\nquit\n");
    const int asked = Child(AppArgs(kept, dir / "ask.drive"), dir).Wait(300);
    const auto pairs = StoredPairs(kept);
    if (asked != 0 || pairs.size() != static_cast<size_t>(kKeptPairs)) {
      error = "asking through the app left " + std::to_string(pairs.size()) + " saved pairs, not " +
              std::to_string(kKeptPairs);
      return;
    }
    returning[kKeptPairs] = kept;

    // A long history: the short one's pairs over and over, each question numbered.
    const fs::path stored = dir / ("returning-" + std::to_string(kStoredPairs));
    CopyDir(kept, stored);
    QuestionAllData::QueueList many;
    for (int k = 0; k < kStoredPairs; ++k) {
      auto pair = std::make_shared<QuestionAppend::QuestionQueue>(*pairs[static_cast<size_t>(k) % pairs.size()]);
      pair->question += "（第" + std::to_string(k + 1) + "次）";
      many.push_back(std::move(pair));
    }
    if (!StorePairs(stored, many) || StoredPairs(stored).size() != static_cast<size_t>(kStoredPairs)) {
      error = "the store of " + std::to_string(kStoredPairs) + " pairs could not be written";
      return;
    }
    returning[kStoredPairs] = stored;
  }
  ~World() {
    if (sandbox) {
      sandbox->Stop();
      sandbox->Wait(10);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::vector<std::string> AppArgs(const fs::path& data, const fs::path& drive) const {
    const char* other = std::getenv("ZARN_BENCH_APP");
    return {other && *other ? other : ZARN_APP, "--headless", "--server", url, "--data-dir", data.string(), "--drive", drive.string()};
  }

  static World& Get() {
    static World world;
    return world;
  }
};

// One start of a program: milliseconds to its line, and its memory at that moment.
struct Start {
  double ms = 0;
  double rssMiB = 0, peakMiB = 0;
};

std::optional<Start> Measure(Child& child, std::string_view line, double timeout) {
  auto at = child.WaitLine(line, timeout);
  if (!at) return std::nullopt;
  std::this_thread::sleep_for(std::chrono::duration<double>(kIdleBeforeMemory));
  Start s{*at * 1000, child.StatusMiB("VmRSS"), child.StatusMiB("VmHWM")};
  if (child.Wait(30) != 0) return std::nullopt;
  return s;
}

std::optional<Start> StartBare() {
  Child window({ZARN_BARE_WINDOW});
  return Measure(window, "first frame", 30);
}

struct Figures {
  std::vector<double> ms, rss, peak;
  void Add(const Start& s) {
    ms.push_back(s.ms);
    rss.push_back(s.rssMiB);
    peak.push_back(s.peakMiB);
  }
};

// The shared world, or nothing when it could not be made (the benchmark is skipped then).
World* ReadyWorld(benchmark::State& state) {
  World& w = World::Get();
  if (w.error.empty()) return &w;
  state.SkipWithError(w.error.c_str());
  return nullptr;
}

// The drive of a start to the tab shell: the line at its first frame, half a second idle, quit.
fs::path TabShellDrive(const World& w) {
  const fs::path drive = w.dir / "tab-shell.drive";
  WriteFile(drive, std::string("wait-frame ") + kChat + " 60\nwait 0.5\nquit\n");
  return drive;
}

void Counters(benchmark::State& state, const std::string& prefix, const Figures& f) {
  state.counters[prefix + "_rss_MiB"] = Median(f.rss);
  state.counters[prefix + "_peak_MiB"] = Median(f.peak);
}

void BM_StartToTabShell(benchmark::State& state) {
  World* world = ReadyWorld(state);
  if (!world) return;
  World& w = *world;
  const int pairs = static_cast<int>(state.range(0));
  const fs::path drive = TabShellDrive(w);
  const fs::path data = w.dir / "run-data";
  Figures bare, app;
  int turn = 0;
  for (auto _ : state) {
    CopyDir(w.returning.at(pairs), data);
    std::optional<Start> b, a;
    auto runBare = [&] { b = StartBare(); };
    auto runApp = [&] {
      Child run(w.AppArgs(data, drive), w.dir);
      a = Measure(run, std::string("ok wait-frame ") + kChat, 60);
      if (!a) state.SkipWithError(("the app did not show the tab shell " + run.LastFailure()).c_str());
    };
    // Turn about, so neither always starts on a machine the other has just warmed.
    if (turn++ % 2 == 0) {
      runBare();
      runApp();
    } else {
      runApp();
      runBare();
    }
    if (!b) state.SkipWithError("the bare window did not show a frame");
    if (!a || !b) return;
    bare.Add(*b);
    app.Add(*a);
    state.SetIterationTime(a->ms / 1000);
  }
  const double bMs = Median(bare.ms), aMs = Median(app.ms);
  state.counters["saved_pairs"] = pairs;
  state.counters["bare_first_frame_ms"] = bMs;
  Counters(state, "bare", bare);
  state.counters["app_tab_shell_ms"] = aMs;
  state.counters["app_min_ms"] = *std::min_element(app.ms.begin(), app.ms.end());
  state.counters["app_max_ms"] = *std::max_element(app.ms.begin(), app.ms.end());
  Counters(state, "app", app);
  state.counters["beyond_wait_ms"] = aMs - kFixedWaitMs;
  state.counters["beyond_wait_ratio_to_bare"] = bMs > 0 ? (aMs - kFixedWaitMs) / bMs : 0;
  state.counters["target_beyond_wait_ratio"] = kStartTarget;
  state.counters["target_rss_ratio"] = pairs >= kStoredPairs ? 1.7 : 1.6;
  state.counters["ms_ratio_to_bare"] = bMs > 0 ? aMs / bMs : 0;
  state.counters["rss_ratio_to_bare"] = Median(bare.rss) > 0 ? Median(app.rss) / Median(bare.rss) : 0;
  state.counters["peak_ratio_to_bare"] = Median(bare.peak) > 0 ? Median(app.peak) / Median(bare.peak) : 0;
}

void BM_MemoryAfter200Questions(benchmark::State& state) {
  World* world = ReadyWorld(state);
  if (!world) return;
  World& w = *world;
  WriteFile(w.dir / "questions.drive",
            std::string("wait-frame ") + kChat + " 60\nwait 2\n" + AskQuestions(kQuestions) + "wait 2\nquit\n");

  for (auto _ : state) {
    Figures bare;
    for (int i = 0; i < 3; ++i) {
      auto b = StartBare();
      if (!b) {
        state.SkipWithError("the bare window did not show a frame");
        return;
      }
      bare.Add(*b);
    }
    const fs::path data = w.dir / "questions-data";
    CopyDir(w.returning.at(0), data);
    Child run(w.AppArgs(data, w.dir / "questions.drive"), w.dir);
    auto shown = run.WaitLine(std::string("ok wait-frame ") + kChat, 60);
    const double before = run.StatusMiB("VmRSS");
    // The resident size after every 50 answers shows whether it levels off or keeps growing.
    std::optional<double> done = shown;
    for (int k = 49; k < kQuestions && done; k += 50) {
      done = run.WaitLine("ok " + AnswerShown(k), 600);
      if (done) state.counters["rss_after_" + std::to_string(k + 1) + "_MiB"] = run.StatusMiB("VmRSS");
    }
    // Growth per question between two readings taken alike, right at an answer's end.
    const double busyAfter = run.StatusMiB("VmRSS");
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleBeforeMemory));
    const double after = run.StatusMiB("VmRSS"), peak = run.StatusMiB("VmHWM");
    if (!done || run.Wait(30) != 0) {
      state.SkipWithError(("the 200 questions did not all get answers " + run.LastFailure()).c_str());
      return;
    }
    const double seconds = done.value_or(0) - shown.value_or(0);
    state.SetIterationTime(seconds);
    Counters(state, "bare", bare);
    state.counters["rss_at_start_MiB"] = before;
    state.counters["peak_MiB"] = peak;
    state.counters["rss_ratio_to_bare"] = after / Median(bare.rss);
    state.counters["target_rss_ratio"] = 1.7;
    state.counters["peak_ratio_to_bare"] = peak / Median(bare.peak);
    // Past the first 50 the caches (glyphs, list items, pools) are warm: what is left is
    // the history itself.
    const double at50 = state.counters["rss_after_50_MiB"];
    state.counters["KiB_per_question_after_50"] = (busyAfter - at50) * 1024 / (kQuestions - 50);
    state.counters["rss_idle_after_200_MiB"] = after;
    state.counters["seconds_per_question"] = (seconds - 2) / kQuestions;
  }
}

// An answer of about `chars` characters as the assistant writes a long one: paragraphs of
// varied sentences with bold lead-ins, now and then a list, with a blank line between blocks.
std::string LongAnswer(int chars, int seed) {
  static const char* const kSentences[] = {
      "先把目标拆成每天能完成的小步骤，坚持一周再回头看效果。", "遇到困难的时候，记下具体卡在哪里，再针对性地找资料。",
      "每天留出固定的时间练习，比偶尔突击更有用。", "可以请朋友一起监督，互相分享进度和心得。",
      "不要追求一次做到完美，先完成再慢慢改进。", "定期复盘，把有效的方法保留下来，把无效的去掉。",
      "休息同样重要，保证睡眠才能保持专注。", "把学到的内容讲给别人听，是检验理解的好办法。"};
  std::string out;
  int count = 0, block = 0;
  auto add = [&](const std::string& s) {
    out += s;
    for (unsigned char c : s) count += (c & 0xC0) != 0x80;
  };
  while (count < chars) {
    if (block % 5 == 3) {
      for (int i = 0; i < 4; ++i) add(std::to_string(i + 1) + ". " + kSentences[(seed + block + i) % 8] + "\n");
    } else {
      add("**第" + std::to_string(block + 1) + "点：**");
      for (int i = 0; i < 6; ++i) add(kSentences[(seed * 3 + block * 5 + i) % 8]);
      add("\n");
    }
    add("\n");
    ++block;
  }
  return out;
}

// Start-up and memory with the 10 saved pairs, their answers long, against the same 10
// pairs with answers of 200 characters (the two start turn about) and the bare window.
void BM_StartWithLongAnswers(benchmark::State& state) {
  World* world = ReadyWorld(state);
  if (!world) return;
  World& w = *world;
  const int chars = static_cast<int>(state.range(0));
  const fs::path drive = TabShellDrive(w);
  auto makeStore = [&](int answerChars) {
    const fs::path dir = w.dir / ("answers-" + std::to_string(answerChars));
    CopyDir(w.returning.at(kKeptPairs), dir);
    auto pairs = StoredPairs(dir);
    for (size_t k = 0; k < pairs.size(); ++k) {
      auto pair = std::make_shared<QuestionAppend::QuestionQueue>(*pairs[k]);
      pair->answer = LongAnswer(answerChars, static_cast<int>(k));
      pairs[k] = std::move(pair);
    }
    return StorePairs(dir, pairs) ? dir : fs::path();
  };
  const fs::path shortStore = makeStore(200), longStore = makeStore(chars);
  if (shortStore.empty() || longStore.empty()) {
    state.SkipWithError("the stores of long answers could not be written");
    return;
  }
  const fs::path data = w.dir / "run-data";
  Figures shortRuns, longRuns, bare;
  int turn = 0;
  for (auto _ : state) {
    std::optional<Start> s, l, b = StartBare();
    auto run = [&](const fs::path& store, std::optional<Start>& out) {
      CopyDir(store, data);
      Child app(w.AppArgs(data, drive), w.dir);
      out = Measure(app, std::string("ok wait-frame ") + kChat, 120);
    };
    if (turn++ % 2 == 0) {
      run(shortStore, s);
      run(longStore, l);
    } else {
      run(longStore, l);
      run(shortStore, s);
    }
    if (!s || !l || !b) {
      state.SkipWithError(b ? "the app did not show the main chat" : "the bare window did not show a frame");
      return;
    }
    bare.Add(*b);
    shortRuns.Add(*s);
    longRuns.Add(*l);
    state.SetIterationTime(l->ms / 1000);
  }
  state.counters["answer_chars"] = chars;
  state.counters["short_ms"] = Median(shortRuns.ms);
  state.counters["long_ms"] = Median(longRuns.ms);
  Counters(state, "short", shortRuns);
  Counters(state, "long", longRuns);
  Counters(state, "bare", bare);
  state.counters["long_minus_short_rss_MiB"] = Median(longRuns.rss) - Median(shortRuns.rss);
  const double bMs = Median(bare.ms), bRss = Median(bare.rss);
  state.counters["bare_first_frame_ms"] = bMs;
  state.counters["long_beyond_wait_ratio_to_bare"] = bMs > 0 ? (Median(longRuns.ms) - kFixedWaitMs) / bMs : 0;
  state.counters["long_rss_ratio_to_bare"] = bRss > 0 ? Median(longRuns.rss) / bRss : 0;
  state.counters["target_beyond_wait_ratio"] = kStartTarget;
  state.counters["target_rss_ratio"] = 1.7;
}

}  // namespace

BENCHMARK(BM_StartToTabShell)
    ->ArgName("saved_pairs")
    ->Arg(0)
    ->Arg(kKeptPairs)
    ->Arg(kStoredPairs)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWithLongAnswers)
    ->ArgName("answer_chars")
    ->Arg(20000)
    ->Arg(200000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAfter200Questions)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  // Both programs draw offscreen with the software renderer, as a display-less machine does.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_QUICK_BACKEND", "software", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
