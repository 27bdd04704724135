/*
 * Sends messages through Log, DebugExtend and platform::Report, then reads back the log file or
 * the captured stderr to see what arrived. The fixture points the data and state paths at a
 * temporary folder before a test switches logging on, and it keeps the console quiet unless a test
 * asks for it. The logger's settings are static and outlast a test, so TearDown puts them back. A
 * counter of text conversions shows whether a message was built at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestDirs.h"
#include "platform/core/Diagnostics.h"
#include "support/DebugExtend.h"
#include "support/Log.h"

using ZarnGame::DebugExtend;
using ZarnGame::DebugLogOutput;
using ZarnGame::Log;

namespace logtest {

// A value whose text form counts how often it was built.
struct Costly {};
inline int built = 0;
// It stands in the same namespace as Costly, where argument-dependent lookup can find it from the
// logger's templates.
inline std::string ToText(const Costly&) {
  ++built;
  return "costly";
}

}  // namespace logtest

namespace {

class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetPersistentDataPath(data_.path());
    platform::SetStatePath(state_);
    Log::SetConsole(false);
    // A fixed clock, so that no run straddles a second.
    DebugLogOutput::SetClock([] { return 1700000000LL; });
    // The counter is shared by the whole program, so each test has to start it from zero.
    logtest::built = 0;
  }
  void TearDown() override {
    Log::IsActive(false);
    DebugLogOutput::SetClock(nullptr);
    Log::SetConsole(true);
  }
  // Counts lines and not occurrences, and matches anywhere in a line, so callers need not know
  // what precedes their text.
  size_t LinesWith(const std::string& part) const {
    auto lines = zarn_test::Lines(zarn_test::ReadFile(DebugLogOutput::LogPath()));
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  zarn_test::TempDir data_;
  // Has to be declared after data_, because members are initialised in declaration order and this
  // path is built from it.
  const std::string state_ = data_ / "state";
};

}  // namespace

TEST_F(LogFixture, SwitchedOffWritesNoFileAndNoLine) {
  Log::IsActive(false);
  Log::E("an error");
  Log::W("a warning {0}", 1);
  DebugExtend::LogE(logtest::Costly{}, "Tag");
  DebugExtend::LogI(logtest::Costly{}, "Tag");
  DebugExtend::LogW(logtest::Costly{});
  DebugExtend::LogErrorFormat("{0}", logtest::Costly{});
  DebugExtend::LogError("plain");
  EXPECT_TRUE(platform::Files::ListFiles(state_).empty());
  // Four of the calls above were handed a Costly. A count of zero means the switch is tested
  // before a value is turned into text.
  EXPECT_EQ(logtest::built, 0);  // no text was built
}

TEST_F(LogFixture, SwitchedOffSilencesThePlatformToo) {
  Log::IsActive(false);
  // With the console on, the silence can only come from the logging switch.
  Log::SetConsole(true);
  ::testing::internal::CaptureStderr();
  platform::Report(platform::LogLevel::Error, "task failed: boom");
  Log::E("an error");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A tagged call takes the value first and the tag second, but the line shows the tag first:
// LogE(42, "Banner Parent ********  ") ends in the tag, a colon, a space and 42. A format without
// arguments keeps its {0} as it stands.
TEST_F(LogFixture, DebugExtendWritesTaggedAndFormattedLines) {
  Log::IsActive(true);
  DebugExtend::LogI("Card", "Init::: ReadIDType::: ");
  DebugExtend::LogE(42, "Banner Parent ********  ");
  DebugExtend::LogW(logtest::Costly{});
  DebugExtend::LogFormat("{0}+{1}", 1, 2);
  DebugExtend::LogFormat("plain {0}");
  DebugExtend::LogErrorFormat("错误 {0}", "x");
  DebugExtend::LogWarningFormat("警告 {0}", 2.5);
  DebugExtend::LogError("an error");
  DebugExtend::LogWarning("a warning");
  std::string text = zarn_test::ReadFile(DebugLogOutput::LogPath());
  const char* expected[] = {
      "[Log:::]TAG::Init::: ReadIDType::: : Card",
      "[Error:::]TAG::Banner Parent ********  : 42",
      "[Warning:::]costly",
      "[Log:::]1+2",
      "[Log:::]plain {0}",
      "[Error:::]错误 x",
      "[Warning:::]警告 2.5",
      "[Error:::]an error",
      "[Warning:::]a warning",
  };
  for (const char* line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(logtest::built, 1);
}

TEST_F(LogFixture, TwelveIdenticalErrorsWriteTen) {
  Log::IsActive(true);
  for (int i = 0; i < 12; ++i) Log::E("same failure");
  EXPECT_EQ(LinesWith("same failure"), 10u);
  // A different line ends the run; the old text counts afresh.
  Log::E("other");
  Log::E("same failure");
  // Ten from the first run and one after the other line make eleven. Had the old count carried on,
  // the total would still be ten.
  EXPECT_EQ(LinesWith("same failure"), 11u);
}

TEST_F(LogFixture, SwitchingLoggingOnTwiceInARunKeepsWritingTheSameFile) {
  Log::IsActive(true);
  std::string first = DebugLogOutput::LogPath();
  Log::I("from the first start");
  ASSERT_EQ(LinesWith("from the first start"), 1u);

  Log::IsActive(true);
  EXPECT_EQ(DebugLogOutput::LogPath(), first);
  // None would mean that the second switch-on emptied the file, and two that it wrote the line
  // again.
  EXPECT_EQ(LinesWith("from the first start"), 1u) << "the lines before the second switch-on stay";
  EXPECT_THAT(first, ::testing::EndsWith("_Log.txt"));
  EXPECT_EQ(platform::Files::ListFiles(state_).size(), 1u);
}

TEST_F(LogFixture, TheLogFileAndItsFoldersAreTheOwnersOnly) {
  Log::IsActive(true);
  Log::I("a line");
  ASSERT_EQ(LinesWith("a line"), 1u);
  namespace fs = std::filesystem;
  // The mask keeps the nine read, write and execute bits, so a set-group-ID bit on a folder cannot
  // upset the comparison. The file must then be 0600 and the folders 0700.
  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(DebugLogOutput::LogPath()), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(mode(state_), fs::perms::owner_all);
  EXPECT_EQ(mode(data_.path()), fs::perms::owner_all);
}

// The log is the app's state, not the user's data: it lives in the state folder, and
// deleting the data folder's contents (the account deleted) leaves it writing.
TEST_F(LogFixture, TheLogFileIsInTheStateFolderNotTheDataFolder) {
  Log::IsActive(true);
  EXPECT_EQ(DebugLogOutput::LogDirectory(), state_ + "/");
  EXPECT_EQ(platform::Files::ListFiles(state_).size(), 1u);
  EXPECT_THAT(DebugLogOutput::LogPath(), ::testing::StartsWith(state_ + "/"));
  // The state folder lies inside the data folder here, and it must be the only folder that logging
  // leaves there.
  EXPECT_TRUE(platform::Files::ListDirectories(data_.path()) == std::vector<std::string>{state_});
}

TEST_F(LogFixture, LinesCarryNoColourMarkup) {
  // The console and the capture have to be ready before logging is switched on, because switching
  // on already writes the log file line checked below.
  Log::SetConsole(true);
  ::testing::internal::CaptureStderr();
  Log::IsActive(true);  // logs its folder and file in the paths' colour
  Log::CI("FF002E", "初始化层级失败::::  {0}", "UI/X");
  // Colours of six and of eight digits both have to go, while the plain < and > stay, so not
  // everything between angle brackets may be removed.
  Log::E("<color=#FF002E>red</color> and <color=#33b1b0ff>teal</color>, a < b > c");
  const std::string console = ::testing::internal::GetCapturedStderr();
  const std::string file = zarn_test::ReadFile(DebugLogOutput::LogPath());
  for (const std::string& text : {file, console}) {
    EXPECT_EQ(text.find("<color"), std::string::npos) << text;
    EXPECT_EQ(text.find("</color>"), std::string::npos) << text;
    // The line break directly after the path shows that no closing tag is left behind it.
    EXPECT_NE(text.find("Log file: " + DebugLogOutput::LogPath() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("初始化层级失败::::  UI/X\n"), std::string::npos) << text;
    EXPECT_NE(text.find("red and teal, a < b > c\n"), std::string::npos) << text;
  }
}

// The masked text keeps the length of the identifier: 16 characters give 4 shown, 8 stars and 4
// shown, and 9 give a single star. At 8 the two shown ends would meet and reveal everything, so
// from there down all of it is starred.
TEST(LogMaskTest, ADeviceIdentifierShowsItsFirstAndLastFourCharacters) {
  const struct {
    const char* id;
    const char* logged;
  } cases[] = {
      {"0123456789abcdef", "0123********cdef"},
      {"abcdefghi", "abcd*fghi"},
      {"abcdefgh", "********"},  // nothing of a short one
      {"abc", "***"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Log::MaskedId(c.id), c.logged) << c.id;
}
