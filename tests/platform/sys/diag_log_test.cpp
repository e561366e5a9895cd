// The diagnostic log: the setting, the levels, the line form, and nothing
// done while it is off.
#include "platform/sys/diag_log.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>

#include "tests/support/diag_log_file.h"

namespace {

int g_evaluated = 0;
int Counted() { return ++g_evaluated; }

void WriteOneOfEach() {
  KY_LOG(kError, "here", "an error %d", 1);
  KY_LOG(kWarn, "here", "a warning %d", 2);
  KY_LOG(kInfo, "here", "a note %d", 3);
}

TEST(DiagLogTest, OffItWritesNothingAndEvaluatesNothing) {
  DiagLogFile::TurnOff();
  for (auto level : {kyplat::LogLevel::kError, kyplat::LogLevel::kWarn, kyplat::LogLevel::kInfo})
    EXPECT_FALSE(kyplat::LogOn(level));
  g_evaluated = 0;
  KY_LOG(kError, "here", "%d", Counted());
  EXPECT_EQ(g_evaluated, 0);

  // A file that was in use gets nothing once the variable is unset.
  DiagLogFile log;
  KY_LOG(kError, "here", "before");
  DiagLogFile::TurnOff();
  WriteOneOfEach();
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(DiagLogTest, ALineHoldsTimeThreadLevelPlaceAndText) {
  DiagLogFile log;
  KY_LOG(kWarn, "device", "DaDedSetParam type %d failed", 12);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  static const std::regex form(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \d+ W device: DaDedSetParam type 12 failed)");
  EXPECT_TRUE(std::regex_match(lines[0], form)) << lines[0];
}

// A line a person can act on goes to the log as any line, and to standard
// error only in a program that asked for it (the page host), log or not;
// names from outside are shown, never acted on by a terminal.
TEST(DiagLogTest, ATellLineIsLoggedAndSaidWhereTheProgramAskedForIt) {
  DiagLogFile log;
  ::testing::internal::CaptureStderr();
  KY_TELL(kWarn, "device", "login to %s: refused", "a\nb\x1b[31m");
  kyplat::TellStandardError("prog");
  KY_TELL(kInfo, "request", "no such request: MainType %d", 611);
  DiagLogFile::TurnOff();
  KY_TELL(kInfo, "request", "said without a log %s", "\t");
  kyplat::TellStandardError(nullptr);
  g_evaluated = 0;
  KY_TELL(kError, "here", "%d", Counted());
  EXPECT_EQ(g_evaluated, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "prog: no such request: MainType 611\nprog: said without a log ?\n");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" W device: login to a?b?[31m: refused")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" I request: no such request: MainType 611")) << lines[1];
}

TEST(DiagLogTest, TheLevelChoosesWhatIsWritten) {
  const struct {
    const char* setting;
    const char* letters;
  } cases[] = {{"", "EWI"}, {",info", "EWI"}, {",warn", "EW"}, {",error", "E"}};
  for (const auto& c : cases) {
    DiagLogFile log(c.setting);
    WriteOneOfEach();
    std::string letters;
    for (const std::string& line : log.Lines()) letters += line.substr(line.find(" here:") - 1, 1);
    EXPECT_EQ(letters, c.letters) << c.setting;
  }
}

TEST(DiagLogTest, AnUnusableSettingLeavesTheLogOff) {
  for (const char* setting : {",verbose", ",", ",ERROR"}) {
    DiagLogFile log(setting);
    EXPECT_FALSE(kyplat::LogOn(kyplat::LogLevel::kError)) << setting;
    WriteOneOfEach();
    EXPECT_FALSE(FileExists(log.Path())) << setting;
  }
  // A file that cannot be opened: a folder that does not exist.
  TempFolder folder;
  ::setenv("KYVIDEO_LOG", (folder / "missing/kyvideo.log").c_str(), 1);
  kyplat::OpenLogFromEnvironment();
  EXPECT_FALSE(kyplat::LogOn(kyplat::LogLevel::kError));
  DiagLogFile::TurnOff();
}

TEST(DiagLogTest, TheFileIsAppendedToAndOneEntryStaysOneLine) {
  DiagLogFile log;
  WriteWholeFile(log.Path(), "earlier\n");
  kyplat::OpenLogFromEnvironment();
  KY_LOG(kInfo, "here", "two\nlines\r%s", "");
  KY_LOG(kInfo, "here", "%s", std::string(5000, 'x').c_str());
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier");
  EXPECT_NE(lines[1].find("here: two lines "), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].size(), 1023u);  // cut, the line feed kept
}

TEST(DiagLogTest, ACaughtExceptionIsNamedWithItsMessage) {
  DiagLogFile log;
  try {
    throw std::invalid_argument("bad value");
  } catch (...) {
    kyplat::LogCaught("worker");
  }
  try {
    throw 5;
  } catch (...) {
    kyplat::LogCaught("callback");
  }
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" E worker: caught std::invalid_argument: bad value"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(" E callback: caught an exception of unknown type"), std::string::npos)
      << lines[1];
}

// Only a regular file takes the log. A FIFO once held up the library's load
// (no reader) or every caller (a reader that stops reading), so each case
// runs in a child that an alarm ends should anything block.
enum class NotAFile { kFifo, kFifoWithIdleReader, kLink, kDevice };

bool LogStaysOff(NotAFile kind) {
  ::alarm(20);
  TempFolder folder;
  std::string path = folder / "kyvideo.log";
  switch (kind) {
    case NotAFile::kFifo:
    case NotAFile::kFifoWithIdleReader:
      if (::mkfifo(path.c_str(), 0600) != 0) return false;
      // A reader that never reads: the pipe is full after 64 KB.
      if (kind == NotAFile::kFifoWithIdleReader && ::open(path.c_str(), O_RDONLY | O_NONBLOCK) < 0)
        return false;
      break;
    case NotAFile::kLink:
      WriteWholeFile(folder / "file.log", "");
      if (::symlink((folder / "file.log").c_str(), path.c_str()) != 0) return false;
      break;
    case NotAFile::kDevice:
      path = "/dev/null";
      break;
  }
  ::setenv("KYVIDEO_LOG", path.c_str(), 1);
  kyplat::OpenLogFromEnvironment();
  for (int i = 0; i < 200; ++i) KY_LOG(kError, "here", "%0999d", i);
  const bool off = !kyplat::LogOn(kyplat::LogLevel::kError);
  return off && (kind != NotAFile::kLink || ReadWholeFile(folder / "file.log").empty());
}

TEST(DiagLogTest, AnythingButARegularFileLeavesTheLogOffAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    NotAFile kind;
    const char* said;
  } cases[] = {{NotAFile::kFifo, "kyvideo.log is not a regular file"},
               {NotAFile::kFifoWithIdleReader, "kyvideo.log is not a regular file"},
               {NotAFile::kLink, "kyvideo.log is a symbolic link"},
               {NotAFile::kDevice, "/dev/null is not a regular file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EXIT(std::exit(LogStaysOff(c.kind) ? 0 : 1), testing::ExitedWithCode(0), c.said);
  }
}

// Lines the file does not take (here: past the process's file size limit)
// are dropped at once; the next line it takes follows their count.
bool DroppedLinesAreCounted() {
  DiagLogFile log;
  KY_LOG(kInfo, "here", "first");
  rlimit saved{};
  if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = saved;
  full.rlim_cur = std::filesystem::file_size(log.Path());
  if (::setrlimit(RLIMIT_FSIZE, &full) != 0) return false;
  for (int i = 0; i < 3; ++i) KY_LOG(kInfo, "here", "lost %d", i);
  if (::setrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
  KY_LOG(kInfo, "here", "after");
  const auto lines = log.Lines();
  const bool counted = lines.size() == 3 && lines[0].ends_with(" I here: first") &&
                       lines[1].ends_with(" W log: 3 lines dropped: the file did not take them") &&
                       lines[2].ends_with(" I here: after");
  if (!counted) std::fputs(log.Text().c_str(), stderr);
  return counted;
}

TEST(DiagLogTest, LinesTheFileDoesNotTakeAreDroppedAndCounted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(DroppedLinesAreCounted() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
