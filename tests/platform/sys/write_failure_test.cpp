// Why a file could not be written, in words that name the folder to look at.
#include "platform/sys/write_failure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/sys/drives.h"
#include "tests/support/own_mount.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(WriteFailure, NamesTheFolderAndTheReason) {
  TempFolder root;
  const std::string folder = root.Path().string();
  root.Write("file", "x");
  std::filesystem::create_directories(root.Path() / "made");
  const struct {
    std::string file;
    int error;
    bool makesFolders;
    std::string said;
  } cases[] = {
      // A writer that makes no folders: the first missing one.
      {folder + "/sub/deeper/a.png", 0, false, "folder " + folder + "/sub does not exist"},
      // One that makes them: the folder it would make them in.
      {folder + "/sub/deeper/a.png", ENOSPC, true, "no space left on the disk of folder " + folder},
      {folder + "/made/a.png", EDQUOT, true,
       "no space left on the disk of folder " + folder + "/made"},
      {folder + "/made/a.png", EROFS, true, "folder " + folder + "/made is on a read-only disk"},
      {folder + "/made/a.png", EACCES, true,
       "no permission to write in folder " + folder + "/made"},
      {folder + "/file/a.png", 0, true, folder + "/file is not a folder"},
      {folder + "/file/x/a.png", 0, false, folder + "/file is not a folder"},
      {folder + "/made/a.png", EIO, true, "Input/output error"},
      // Nothing to be seen: the writer failed for reasons of its own.
      {folder + "/made/a.png", 0, true, ""},
      {folder + "/sub/a.png", 0, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.error));
    EXPECT_EQ(kyplat::WhyNotWritten(c.file, c.error, c.makesFolders), c.said);
  }
}

TEST(WriteFailure, AFolderWithoutWritePermission) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempFolder root;
  std::filesystem::create_directories(root.Path() / "ro");
  std::filesystem::permissions(
      root.Path() / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(kyplat::WhyNotWritten((root.Path() / "ro/sub/a.png").string(), 0, true),
            "no permission to write in folder " + (root.Path() / "ro").string());
  std::filesystem::permissions(root.Path() / "ro", std::filesystem::perms::owner_all);
}

// The system's own reason is said, whatever else the folder shows: a folder
// refused for its permissions on a full disk is no full disk (freeing space
// would not help), and a full disk is said as such whatever its folder's
// permissions. What the folder shows counts only when no reason is known.
TEST(WriteFailure, TheSystemsReasonBeforeWhatTheFolderShows) {
  OwnMount disk(OwnMount::Kind::kTmpfs, 64 << 10);
  if (!disk.ok()) GTEST_SKIP() << "no disk of its own here: " << disk.why();
  disk.Fill();
  const std::string file = disk.path() + "/a.ini";
  EXPECT_EQ(kyplat::WhyNotWritten(file, EACCES, false),
            "no permission to write in folder " + disk.path());
  EXPECT_EQ(kyplat::WhyNotWritten(file, ENOSPC, false),
            "no space left on the disk of folder " + disk.path());
  EXPECT_EQ(kyplat::WhyNotWritten(file, 0, false),
            "no space left on the disk of folder " + disk.path());
  EXPECT_EQ(kyplat::WhyNotWritten(file, ETIMEDOUT, false),
            "the disk of folder " + disk.path() + " did not answer in time");
}

// A Windows path is looked at where its drive lies; one the drive table does
// not map has no reason here (the path rules say why it is refused).
TEST(WriteFailure, AWindowsPathIsLookedAtWhereItsDriveLies) {
  TempFolder drive;
  drive.Write("Cap", "a file where the folder should be");
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive.Path().string()}});
  EXPECT_EQ(kyplat::WhyNotWrittenWindows(u"D:\\Cap\\Preview\\a.png", 0),
            drive.Path().string() + "/Cap is not a folder");
  EXPECT_EQ(kyplat::WhyNotWrittenWindows(u"Q:\\Cap\\a.png", ENOSPC), "");
  kyplat::ResetDriveTable();
}

}  // namespace
