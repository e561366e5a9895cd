// The names kept of a folder are true whatever the file system tells of its
// changes, and a folder is read again only when they may not be: on an
// overlay whose layers change below it, and without the kernel's notices
// (another program holding all the user may have), which are tried again.
// Mounts and the kernel's per-user limits are set in namespaces of a child
// process, never on the machine.
#include "platform/sys/folder_names.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/sys/new_file.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/utf16.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/own_namespace.h"
#include "tests/support/temp_folder.h"

namespace folder_names_test {

namespace fs = std::filesystem;
using Status = kyplat::NewFile::Status;

// Long enough for a folder's last change to lie a tick of its change time
// in the past.
constexpr auto kSettle = std::chrono::milliseconds(150);

// What a child answers when the machine cannot run the test.
constexpr char kSkipped[] = "skipped: ";

// What went wrong in the child process, a line each.
class Findings {
 public:
  void Check(bool ok, const std::string& what) {
    if (!ok) text_ += what + "\n";
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

bool Exists(const std::string& windowsPath) {
  return GetFileAttributesW(kyplat::Utf8ToUtf16(windowsPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Status Make(const std::string& windowsPath) {
  return kyplat::CreateNewFile(kyplat::Utf8ToUtf16(windowsPath)).status();
}

// A snapshot as a pane takes one: its name looked at, then the file made.
bool Snapshot(const std::string& windowsPath) {
  return !Exists(windowsPath) && Make(windowsPath) == Status::kCreated;
}

bool SetLimit(const std::string& name, int value) {
  const std::string file = "/proc/sys/user/" + name;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = std::to_string(value);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

// Our snapshot through the overlay brings a notice and another program's
// file made in the layer below brings none: the notice does not vouch for
// the folder, whose changed time has it read again, so the name of another
// case is found taken. A folder that does not change is not read again.
TEST(FolderNames, AFolderChangedBelowAnOverlayIsReadAgain) {
  TempFolder root;
  for (const char* folder : {"lower", "upper", "work", "merged"})
    fs::create_directories(root.Path() / folder);
  const std::optional<std::string> failures = RunInOwnNamespace(true, [&] {
    const std::string options =
        "lowerdir=" + root / "lower" + ",upperdir=" + root / "upper" + ",workdir=" + root / "work";
    if (::mount("overlay", (root / "merged").c_str(), "overlay", 0, options.c_str()) != 0)
      return std::string(kSkipped) + "no overlay mounted here: " + std::strerror(errno);
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, root / "merged"}});
    Findings findings;
    findings.Check(Snapshot("D:\\Cap\\first.bmp"), "the first snapshot was not made");
    std::this_thread::sleep_for(kSettle);
    findings.Check(!Exists("D:\\Cap\\none.bmp"), "a name found that is not there");
    const uint64_t reads = kyplat::FolderNameReads();
    findings.Check(!Exists("D:\\Cap\\NONE.bmp") && !Exists("D:\\Cap\\Other.bmp"),
                   "a name found that is not there");
    findings.Check(kyplat::FolderNameReads() == reads, "a folder that did not change was read");
    for (int i = 0; i < 12; ++i) {
      const std::string time = std::to_string(120000 + i);
      findings.Check(Snapshot("D:\\Cap\\mine" + time + ".bmp"), "snapshot " + time + " not made");
      WriteWholeFile(root / ("upper/Cap/ch01" + time + ".bmp"), "theirs");
      const std::string asked = "D:\\Cap\\CH01" + time + ".bmp";
      findings.Check(Exists(asked), asked + " not found");
      findings.Check(Make(asked) == Status::kTaken, asked + " made beside ch01" + time + ".bmp");
    }
    kyplat::ResetDriveTable();
    return findings.Text();
  });
  if (!failures) GTEST_SKIP() << "no user and mount namespaces for this user here";
  if (failures->rfind(kSkipped, 0) == 0) GTEST_SKIP() << *failures;
  EXPECT_EQ(*failures, "");
}

// Another program holds every inotify instance (or watch) the user may
// have: said once in the log; each change has the folder read again, and
// only the change (a folder that does not change is not read); once the
// other program frees them, the notices come back at the next read and the
// folder is read no more.
TEST(FolderNames, WithoutNoticesTheChangeTimeGuardsAndNoticesAreTriedAgain) {
  struct Case {
    const char* limit;
    const char* said;
    const char* saidAgain;
  };
  const Case cases[] = {
      {"max_inotify_instances",
       "W folder names: no change notices (inotify: ", "I folder names: change notices again"},
      {"max_inotify_watches", "W folder names: a folder without change notices (inotify watch: ",
       "I folder names: change notices for every folder again"},
  };
  TempFolder drive;
  for (int i = 0; i < 2000; ++i) drive.Write("Cap/CH03" + std::to_string(i), "");
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive.Path().string()}});
  Snapshot("D:\\Cap\\first");
  const uint64_t before = kyplat::FolderNameReads();
  Snapshot("D:\\Cap\\second");
  const bool notices = kyplat::FolderNameReads() == before;
  kyplat::ResetDriveTable();
  if (!notices) GTEST_SKIP() << "the kernel's notices do not vouch for the temporary folder here";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const std::optional<std::string> failures = RunInOwnNamespace(false, [&] {
      DiagLogFile log;
      Findings findings;
      // The other program takes all the user may have.
      if (!SetLimit(c.limit, 1)) return std::string("no limit set");
      const int other = ::inotify_init1(IN_CLOEXEC);
      const int otherWatch =
          other >= 0 ? ::inotify_add_watch(other, drive.Path().c_str(), IN_CREATE) : -1;
      if (otherWatch < 0) return std::string("the other program holds nothing");
      kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive.Path().string()}});
      int serial = 0;
      auto snapshotReads = [&] {
        const uint64_t reads = kyplat::FolderNameReads();
        findings.Check(Snapshot("D:\\Cap\\" + std::string(c.limit) + std::to_string(serial++)),
                       "a snapshot was not made");
        return kyplat::FolderNameReads() - reads;
      };
      for (int i = 0; i < 3; ++i) findings.Check(snapshotReads() > 0, "a change went unseen");
      std::this_thread::sleep_for(kSettle);
      findings.Check(Exists("D:\\Cap\\ch03100"), "a name of another case was not found");
      const uint64_t reads = kyplat::FolderNameReads();
      for (int i = 1; i < 4; ++i) {
        findings.Check(Exists("D:\\Cap\\ch0310" + std::to_string(i)),
                       "a name of another case was not found");
      }
      findings.Check(kyplat::FolderNameReads() == reads, "a folder that did not change was read");
      findings.Check(TimesSaid(log.Text(), c.said) == 1, "not said once: " + log.Text());

      ::close(other);
      for (int i = 0; i < 2; ++i) snapshotReads();
      for (int i = 0; i < 5; ++i) findings.Check(snapshotReads() == 0, "read with notices back");
      findings.Check(TimesSaid(log.Text(), c.saidAgain) == 1, "not said once: " + log.Text());
      findings.Check(TimesSaid(log.Text(), c.said) == 1, "said again: " + log.Text());
      kyplat::ResetDriveTable();
      return findings.Text();
    });
    if (!failures) GTEST_SKIP() << "no user namespace for this user here";
    EXPECT_EQ(*failures, "");
  }
}

}  // namespace folder_names_test
