// Runs a helper process that installs the crash handler and then fails, and
// checks its exit code and the report it leaves behind.
#include "control/crash_dump.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The environment that ChildEnvironment copies, minus the time zone and sanitizer settings it
// replaces.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The child runs in a zone 5:30 east of UTC, so the name proves the handler
// turns UTC into local time itself.
constexpr const char* kChildZone = "TZ=KYT-5:30";
// 5 * 3600 + 30 * 60 = 19800 seconds, added to a UTC instant to get the child's local wall time.
constexpr time_t kChildOffset = 5 * 3600 + 30 * 60;

// The result of one child run: exited and exitCode for a normal exit, signal for a kill, the
// child's stderr, and the realtime seconds just before the spawn and just after the reap, which
// bound the crash time.
struct ChildResult {
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  std::string errorOutput;
  time_t started = 0;
  time_t ended = 0;
};

// The handler's clock: time() reads a coarser one that may trail it.
time_t RealtimeSeconds() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// Reads the whole file as bytes; if the file cannot be opened the result is empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CrashDumpChild : public ::testing::Test {
 protected:
  // Each test gets its own mkdtemp root with the dumps folder inside it, so stderr.txt and link
  // targets sit outside the folder that Dumps lists.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ky_crash_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    dumpDir_ = root_ / "dumps";
    fs::create_directory(dumpDir_);
  }
  void TearDown() override {
    std::error_code ignored;
    // One test makes the dumps folder read-only; restoring owner access first keeps remove_all
    // able to delete the folder's entries.
    fs::permissions(dumpDir_, fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  // Sanitizers keep their own fatal-signal handlers unless told not to.
  static std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
      const std::string item = *entry;
      // Inherited values are dropped so that the ones appended below are the only ones the child
      // sees.
      if (item.rfind("TZ=", 0) == 0 || item.rfind("ASAN_OPTIONS=", 0) == 0 ||
          item.rfind("TSAN_OPTIONS=", 0) == 0 || item.rfind("UBSAN_OPTIONS=", 0) == 0)
        continue;
      env.push_back(item);
    }
    const std::string handlers =
        "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_"
        "sigtrap=0:"
        "use_sigaltstack=0:exitcode=97";  // a sanitizer report must not pass for our exit code 1
    env.push_back(kChildZone);
    env.push_back("ASAN_OPTIONS=" + handlers + ":detect_leaks=0");
    env.push_back("TSAN_OPTIONS=" + handlers + ":report_signal_unsafe=0");
    env.push_back("UBSAN_OPTIONS=" + handlers);
    return env;
  }

  // Spawns KY_CRASH_CHILD with the folder and mode as arguments and stderr redirected to
  // stderr.txt, then waits for it. If the spawn fails, the result keeps exited false and exitCode
  // -1.
  ChildResult Run(const std::string& dir, const std::string& mode) {
    ChildResult result;
    const std::string errorPath = (root_ / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = ChildEnvironment();
    std::vector<char*> envp;
    // envp points into env's strings, so env must outlive posix_spawn.
    for (std::string& item : env) envp.push_back(item.data());
    envp.push_back(nullptr);
    std::string program = KY_CRASH_CHILD;
    std::string dirArg = dir, modeArg = mode;
    char* argv[] = {program.data(), dirArg.data(), modeArg.data(), nullptr};

    result.started = RealtimeSeconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << std::strerror(spawned);
    if (spawned != 0) return result;
    int status = 0;
    // waitpid is retried only when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.ended = RealtimeSeconds();
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.errorOutput = ReadFile(errorPath);
    return result;
  }

  // The handler gets the folder with a trailing slash, and NamesBetween passes the same string to
  // CrashDumpFileName so that the expected names match the child's.
  std::string DumpDirArg() const { return dumpDir_.string() + "/"; }

  std::vector<fs::path> Dumps() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dumpDir_)) files.push_back(entry.path());
    return files;
  }

  // Names the child may have used for a crash between the two instants.
  std::set<std::string> NamesBetween(time_t first, time_t last) const {
    std::set<std::string> names;
    for (time_t at = first; at <= last; ++at) {
      const time_t local = at + kChildOffset;
      struct tm parts {};
      gmtime_r(&local, &parts);
      names.insert(CrashDumpFileName(DumpDirArg(), parts));
    }
    return names;
  }

  fs::path root_;
  fs::path dumpDir_;
};

// In every case the child must exit normally with status 1, not die by the signal; a failure
// prints the signal and the child's stderr.
void ExpectExitedWithOne(const ChildResult& r) {
  EXPECT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.errorOutput;
  EXPECT_EQ(r.exitCode, 1) << r.errorOutput;
}

// Skips the newline, the key, the colon and the space before parsing, so for "\npid: 42" found at
// 0 it reads from 0 + 3 + 3 = 6 and returns 42. A missing key gives -1.
long FieldOf(const std::string& report, const std::string& key) {
  const auto at = report.find("\n" + key + ": ");
  if (at == std::string::npos) return -1;
  return std::strtol(report.c_str() + at + key.size() + 3, nullptr, 10);
}

// Each mode must print "writing minidump" first on stderr and leave exactly one file, named for a
// second within the run. The file must hold the signal header, code, address, pid, thread, a
// backtrace with addresses before maps, and the trailer.
TEST_F(CrashDumpChild, FatalSignalsLeaveOneCompleteReport) {
  struct Case {
    std::string mode;
    int signal;
    const char* name;
    bool onMainThread;
  };
  auto raising = [](int sig) { return "raise:" + std::to_string(sig); };
  const Case cases[] = {
      {"segv", SIGSEGV, "SIGSEGV", true},        {"thread", SIGSEGV, "SIGSEGV", false},
      {"abort", SIGABRT, "SIGABRT", true},       {"overflow", SIGSEGV, "SIGSEGV", true},
      {raising(SIGBUS), SIGBUS, "SIGBUS", true}, {raising(SIGFPE), SIGFPE, "SIGFPE", true},
      {raising(SIGILL), SIGILL, "SIGILL", true}, {raising(SIGTRAP), SIGTRAP, "SIGTRAP", true},
      {raising(SIGSYS), SIGSYS, "SIGSYS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Leftovers from the previous case are removed so that the single dump belongs to this run.
    for (const fs::path& old : Dumps()) fs::remove(old);

    const ChildResult r = Run(DumpDirArg(), c.mode);
    ExpectExitedWithOne(r);
    EXPECT_EQ(r.errorOutput.rfind("writing minidump\n", 0), 0u) << r.errorOutput;

    const std::vector<fs::path> dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(NamesBetween(r.started, r.ended).count(dumps[0].string()), 1u) << dumps[0];

    const std::string report = ReadFile(dumps[0]);
    const std::string head =
        "KyVideo crash report\nsignal: " + std::to_string(c.signal) + " (" + c.name + ")\n";
    EXPECT_EQ(report.rfind(head, 0), 0u) << report;
    EXPECT_NE(report.find("\ncode: "), std::string::npos);
    EXPECT_NE(report.find("\naddress: 0x"), std::string::npos);
    // The handler runs on the failing thread.
    const long pid = FieldOf(report, "pid"), thread = FieldOf(report, "thread");
    EXPECT_GT(pid, 0);
    // thread equals pid only on the main thread, which is how the thread mode shows that the
    // worker ran the handler.
    EXPECT_EQ(thread == pid, c.onMainThread) << report;
    // Frames with addresses, then the modules, the helper itself among them.
    const auto trace = report.find("\nbacktrace:\n"), maps = report.find("\nmaps:\n");
    ASSERT_NE(trace, std::string::npos);
    ASSERT_NE(maps, std::string::npos);
    EXPECT_NE(report.substr(trace, maps - trace).find("[0x"), std::string::npos) << report;
    // The search starts at the maps heading, so a mention in the backtrace does not count.
    EXPECT_NE(report.find("crash_dump_child", maps), std::string::npos);
    // The size check comes first because compare throws when the report is shorter than the
    // 14-character trailer.
    EXPECT_TRUE(report.size() > 14 &&
                report.compare(report.size() - 14, 14, "end of report\n") == 0);
  }
}

// Writing through null faults at address zero, so the report names SEGV_MAPERR and prints sixteen
// zero digits.
TEST_F(CrashDumpChild, NullWriteReportsTheFaultingAddress) {
  const ChildResult r = Run(DumpDirArg(), "segv");
  ExpectExitedWithOne(r);
  const std::vector<fs::path> dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u);
  const std::string report = ReadFile(dumps[0]);
  EXPECT_NE(report.find("\nsignal: 11 (SIGSEGV)\ncode: " + std::to_string(SEGV_MAPERR) +
                        "\naddress: 0x0000000000000000\n"),
            std::string::npos)
      << report;
}

// Both threads pass a two-party barrier before faulting, so their faults come close together; in
// each of five runs the header must appear once and the trailer must end the file.
TEST_F(CrashDumpChild, TwoThreadsFailingTogetherWriteOneReport) {
  for (int round = 0; round < 5; ++round) {
    for (const fs::path& old : Dumps()) fs::remove(old);
    const ChildResult r = Run(DumpDirArg(), "two-threads");
    ExpectExitedWithOne(r);
    const std::vector<fs::path> dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    const std::string report = ReadFile(dumps[0]);
    EXPECT_EQ(report.find("KyVideo crash report\n"), 0u);
    EXPECT_EQ(report.find("KyVideo crash report\n", 1), std::string::npos)
        << "two reports interleaved";
    EXPECT_TRUE(report.size() > 14 &&
                report.compare(report.size() - 14, 14, "end of report\n") == 0);
  }
}

// Whatever lies under the report's names already (an earlier report of the
// same second, a link planted to another file, a link leading nowhere) is
// neither opened, followed nor replaced: the report is made new under the
// next name, "_1", readable by its owner alone.
TEST_F(CrashDumpChild, TheReportIsMadeNewBesideWhatHoldsItsName) {
  enum class Plant { kEarlierReport, kLinkToAFile, kDanglingLink };
  const fs::path target = root_ / "target";
  // 65536 copies of one letter, so any write into the planted report would change its content.
  const std::string older(1 << 16, 'J');
  for (Plant plant : {Plant::kEarlierReport, Plant::kLinkToAFile, Plant::kDanglingLink}) {
    SCOPED_TRACE(static_cast<int>(plant));
    for (const fs::path& old : Dumps()) fs::remove(old);
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "the link's target";
    fs::remove(root_ / "nowhere");
    // Every name the child may use, for the seconds it may crash in.
    const time_t now = RealtimeSeconds();
    // Names are planted for 21 seconds, which covers the time until the child crashes.
    const std::set<std::string> names = NamesBetween(now, now + 20);
    for (const std::string& name : names) {
      switch (plant) {
        case Plant::kEarlierReport:
          std::ofstream(name, std::ios::binary) << older;
          break;
        case Plant::kLinkToAFile:
          fs::create_symlink(target, name);
          break;
        case Plant::kDanglingLink:
          fs::create_symlink(root_ / "nowhere", name);
          break;
      }
    }

    const ChildResult r = Run(DumpDirArg(), "segv");
    ExpectExitedWithOne(r);
    // The target keeps its text and nothing appears at the dangling link's end, so no link was
    // written through or created at its end.
    EXPECT_EQ(ReadFile(target), "the link's target");
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "nowhere")));
    std::vector<fs::path> reports;
    for (const fs::path& dump : Dumps()) {
      if (names.count(dump.string()) == 1) {
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(dump)), plant != Plant::kEarlierReport);
        if (plant == Plant::kEarlierReport) {
          EXPECT_EQ(ReadFile(dump), older) << dump;
        }
        continue;
      }
      reports.push_back(dump);
    }
    ASSERT_EQ(reports.size(), 1u);
    const std::string name = reports[0].string();
    ASSERT_GT(name.size(), 6u);
    // Removing the six characters "_1.dmp" and adding ".dmp" must give one of the planted names.
    EXPECT_EQ(names.count(name.substr(0, name.size() - 6) + ".dmp"), 1u) << name;
    EXPECT_EQ(name.substr(name.size() - 6), "_1.dmp");
    EXPECT_EQ(ReadFile(name).rfind("KyVideo crash report\n", 0), 0u);
    struct stat st {};
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // All mode bits, setuid, setgid and sticky included, must be exactly owner read and write.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    for (const std::string& planted : names) fs::remove(planted);
  }
}

// A missing folder is not created along the way and a read-only one gets no file; in both cases
// the child still exits with 1.
TEST_F(CrashDumpChild, UnwritableFolderStillEndsWithExitCodeOne) {
  const ChildResult missing = Run((root_ / "missing" / "deeper").string() + "/", "segv");
  ExpectExitedWithOne(missing);
  EXPECT_FALSE(fs::exists(root_ / "missing"));

  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::permissions(dumpDir_, fs::perms::owner_read | fs::perms::owner_exec);
  const ChildResult readOnly = Run(DumpDirArg(), "segv");
  ExpectExitedWithOne(readOnly);
  fs::permissions(dumpDir_, fs::perms::owner_all);
  EXPECT_TRUE(Dumps().empty());
}

// Without signal info or a context, the call reports success and writes code and address as
// unknown, while still writing pid, backtrace, maps and the trailer.
TEST(WriteMiniDumpFile, WritesWhatIsKnownWithoutSignalDetails) {
  char path[] = "/tmp/ky_minidump_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WriteMiniDumpFile(fd, SIGABRT, nullptr, nullptr));
  close(fd);
  const std::string report = ReadFile(path);
  unlink(path);
  EXPECT_EQ(
      report.rfind(
          "KyVideo crash report\nsignal: 6 (SIGABRT)\ncode: unknown\naddress: unknown\npid: ", 0),
      0u)
      << report;
  EXPECT_NE(report.find("\nbacktrace:\n"), std::string::npos);
  EXPECT_NE(report.find("\nmaps:\n"), std::string::npos);
  EXPECT_TRUE(report.size() > 14 && report.compare(report.size() - 14, 14, "end of report\n") == 0);
}

}  // namespace
