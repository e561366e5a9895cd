// The diagnostic log: the setting, the levels, the line form, and nothing
// done while it is off.
#include "platform/win/diag_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

#include "tests/support/diag_log_file.h"

namespace {

// Counts how often a log argument is evaluated, to show that KY_LOG skips its arguments while the
// log is off.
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
  // Only "before" was written; the three entries after TurnOff are dropped.
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(DiagLogTest, ALineHoldsTimeThreadLevelPlaceAndText) {
  DiagLogFile log;
  KY_LOG(kWarn, "device", "DaDedSetParam type %d failed", 12);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The line is a UTC time with milliseconds, a thread number, the level letter, the place with a
  // colon, then the formatted text.
  static const std::regex form(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \d+ W device: DaDedSetParam type 12 failed)");
  EXPECT_TRUE(std::regex_match(lines[0], form)) << lines[0];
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
    // The level letter sits just before " here:", e.g. "... 123 W here: a warning 2" gives 'W'.
    for (const std::string& line : log.Lines()) letters += line.substr(line.find(" here:") - 1, 1);
    EXPECT_EQ(letters, c.letters) << c.setting;
  }
}

TEST(DiagLogTest, AnUnusableSettingLeavesTheLogOff) {
  // An unknown level name, a comma with no name, and upper case are all rejected: the log stays
  // off and no file is created.
  for (const char* setting : {",verbose", ",", ",ERROR"}) {
    DiagLogFile log(setting);
    EXPECT_FALSE(kyplat::LogOn(kyplat::LogLevel::kError)) << setting;
    WriteOneOfEach();
    EXPECT_FALSE(FileExists(log.Path())) << setting;
  }
  // A file that cannot be opened: a folder that does not exist.
  TempFolder folder;
  ::setenv("KYVIDEO_LOG", (folder / "missing/kyvideo.log").c_str(), 1);
  // KYVIDEO_LOG names a file in a folder that does not exist, so opening fails and the log stays
  // off.
  kyplat::OpenLogFromEnvironment();
  EXPECT_FALSE(kyplat::LogOn(kyplat::LogLevel::kError));
  DiagLogFile::TurnOff();
}

TEST(DiagLogTest, TheFileIsAppendedToAndOneEntryStaysOneLine) {
  DiagLogFile log;
  WriteWholeFile(log.Path(), "earlier\n");
  kyplat::OpenLogFromEnvironment();
  // The line feed and carriage return become spaces, so "two\nlines\r" is written as "two lines "
  // on one line.
  KY_LOG(kInfo, "here", "two\nlines\r%s", "");
  KY_LOG(kInfo, "here", "%s", std::string(5000, 'x').c_str());
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier");
  EXPECT_NE(lines[1].find("here: two lines "), std::string::npos) << lines[1];
  // The 5000 characters are cut so that the whole entry, with its kept line feed, is 1024 bytes;
  // the line read back is 1023.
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
    // A thrown int is not a std::exception, so there is no type name or message to report.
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

}  // namespace
