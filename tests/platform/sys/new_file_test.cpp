// Files made new at a Windows path: the folders on the way are made (and
// found whatever their case), nothing already at the name is opened or
// replaced, nothing outside the drive is reached, and the open never waits.
#include "platform/sys/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/path_walk.h"
#include "platform/sys/private_profile.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/utf16.h"
#include "tests/support/left_part_file.h"
#include "tests/support/own_mount.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Status = kyplat::NewFile::Status;

class NewFile : public ::testing::Test {
 protected:
  NewFile()
      : base_(fs::canonical(folder_.Path())),
        drive_((base_ / "drive").string()),
        outside_((base_ / "outside").string()) {
    fs::create_directories(drive_);
    fs::create_directories(outside_);
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive_}});
  }
  ~NewFile() override { kyplat::ResetDriveTable(); }

  static bool Write(kyplat::NewFile& file, const std::string& text) {
    return file.IsOpen() &&
           ::write(file.fd(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // Every entry below a folder, as "name" or "name/" for folders, sorted.
  static std::string Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      names.push_back(fs::relative(e.path(), folder).string() +
                      (e.is_directory() && !e.is_symlink() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
  }

  TempFolder folder_;
  fs::path base_;
  std::string drive_;
  std::string outside_;
};

TEST_F(NewFile, MakesTheFoldersOnTheWayAndFindsThemWhateverTheirCase) {
  kyplat::NewFile first = kyplat::CreateNewFile(u"d:\\Rec\\cam\\day. \\CH01.avi");
  ASSERT_EQ(first.status(), Status::kCreated);
  EXPECT_TRUE(Write(first, "one"));
  kyplat::NewFile second = kyplat::CreateNewFile(u"D:/REC/CAM/Day/CH02.avi");
  ASSERT_EQ(second.status(), Status::kCreated);
  EXPECT_EQ(Listing(drive_),
            "Rec/ Rec/cam/ Rec/cam/day/ Rec/cam/day/CH01.avi Rec/cam/day/CH02.avi ");
  first = kyplat::NewFile();  // closed: the file stays
  EXPECT_EQ(ReadWholeFile(drive_ + "/Rec/cam/day/CH01.avi"), "one");
  // The drive's own folder is made when it is missing.
  fs::remove_all(drive_);
  EXPECT_EQ(kyplat::CreateNewFile(u"D:\\x.bmp").status(), Status::kCreated);
  EXPECT_TRUE(fs::is_regular_file(drive_ + "/x.bmp"));
}

// Whatever holds the name, in any case, keeps it: nothing is opened,
// followed, truncated or waited for.
TEST_F(NewFile, NothingAtTheNameIsOpenedOrReplaced) {
  WriteWholeFile(outside_ + "/secret", "secret");
  WriteWholeFile(drive_ + "/file.avi", "earlier");
  ASSERT_EQ(symlink((outside_ + "/secret").c_str(), (drive_ + "/link.avi").c_str()), 0);
  ASSERT_EQ(symlink((outside_ + "/none").c_str(), (drive_ + "/dangling.avi").c_str()), 0);
  ASSERT_EQ(symlink("file.avi", (drive_ + "/inside.avi").c_str()), 0);
  ASSERT_EQ(mkfifo((drive_ + "/fifo.avi").c_str(), 0644), 0);
  fs::create_directories(drive_ + "/folder.avi");
  for (const char16_t* path :
       {u"D:\\file.avi", u"D:\\FILE.AVI", u"D:\\link.avi", u"D:\\dangling.avi", u"D:\\inside.avi",
        u"D:\\fifo.avi", u"D:\\Fifo.Avi. ", u"D:\\folder.avi"}) {
    SCOPED_TRACE(kyplat::Utf16ToUtf8(path));
    kyplat::NewFile file = kyplat::CreateNewFile(path);
    EXPECT_EQ(file.status(), Status::kTaken);
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(ReadWholeFile(outside_ + "/secret"), "secret");
  EXPECT_EQ(ReadWholeFile(drive_ + "/file.avi"), "earlier");
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside_ + "/none")));
}

TEST_F(NewFile, NothingIsMadeOutsideTheDrive) {
  ASSERT_EQ(symlink(outside_.c_str(), (drive_ + "/out").c_str()), 0);
  ASSERT_EQ(symlink("../outside", (drive_ + "/up").c_str()), 0);
  ASSERT_EQ(symlink((outside_ + "/new").c_str(), (drive_ + "/dangling").c_str()), 0);
  fs::create_directories(drive_ + "/real");
  ASSERT_EQ(symlink("real", (drive_ + "/in").c_str()), 0);
  WriteWholeFile(drive_ + "/plain", "x");
  struct Case {
    const char16_t* path;
    Status status;
  };
  const Case cases[] = {
      {u"D:\\out\\x.bmp", Status::kRefused},
      {u"D:\\up\\x.bmp", Status::kRefused},
      {u"D:\\OUT\\sub\\x.bmp", Status::kRefused},
      {u"D:\\dangling\\x.bmp", Status::kFailed},
      {u"D:\\plain\\x.bmp", Status::kFailed},
      {u"E:\\x.bmp", Status::kRefused},
      {u"D:\\", Status::kRefused},
      {u"D:\\con.bmp", Status::kRefused},
      {u"D:\\in\\sub\\x.bmp", Status::kCreated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kyplat::Utf16ToUtf8(c.path));
    EXPECT_EQ(kyplat::CreateNewFile(c.path).status(), c.status);
  }
  EXPECT_EQ(Listing(outside_), "");
  EXPECT_TRUE(fs::is_regular_file(drive_ + "/real/sub/x.bmp"));
}

// The download's end: the complete file takes its name only when nothing
// has it, and a removal takes away only the file made.
TEST_F(NewFile, MovesNeverReplaceAndRemovalsTakeOnlyTheFileMade) {
  kyplat::NewFile part = kyplat::CreateNewFile(u"D:\\Down\\a.avi.part");
  ASSERT_TRUE(Write(part, "video"));
  ::close(part.Release());
  EXPECT_TRUE(part.MoveTo(u"D:\\down\\a.avi"));
  EXPECT_EQ(ReadWholeFile(drive_ + "/Down/a.avi"), "video");
  EXPECT_FALSE(fs::exists(drive_ + "/Down/a.avi.part"));

  WriteWholeFile(outside_ + "/secret", "secret");
  WriteWholeFile(drive_ + "/Down/B.AVI", "earlier");
  ASSERT_EQ(symlink((outside_ + "/secret").c_str(), (drive_ + "/Down/c.avi").c_str()), 0);
  for (const char16_t* target : {u"D:\\Down\\b.avi", u"D:\\Down\\c.avi", u"D:\\Down\\a.avi"}) {
    SCOPED_TRACE(kyplat::Utf16ToUtf8(target));
    kyplat::NewFile other = kyplat::CreateNewFile(u"D:\\Down\\x.part");
    ASSERT_TRUE(Write(other, "new"));
    EXPECT_FALSE(other.MoveTo(target));
    EXPECT_TRUE(other.Remove());
  }
  EXPECT_EQ(ReadWholeFile(drive_ + "/Down/B.AVI"), "earlier");
  EXPECT_EQ(ReadWholeFile(drive_ + "/Down/a.avi"), "video");
  EXPECT_EQ(ReadWholeFile(outside_ + "/secret"), "secret");
  EXPECT_FALSE(fs::exists(drive_ + "/Down/x.part"));

  // A file put in its place meanwhile is not the one made: it stays.
  kyplat::NewFile made = kyplat::CreateNewFile(u"D:\\Down\\y.part");
  ASSERT_TRUE(made.IsOpen());
  fs::rename(drive_ + "/Down/y.part", drive_ + "/Down/moved");
  WriteWholeFile(drive_ + "/Down/y.part", "planted");
  EXPECT_FALSE(made.Remove());
  EXPECT_FALSE(made.MoveTo(u"D:\\Down\\y.avi"));
  EXPECT_EQ(ReadWholeFile(drive_ + "/Down/y.part"), "planted");
  EXPECT_FALSE(fs::exists(drive_ + "/Down/y.avi"));
}

// exFAT through FUSE, as USB sticks and cloud drives are mounted: no rename
// that refuses to replace, no hard links, no unnamed files, no user
// attributes. A complete part file still takes its name, never over
// anything there (also a name of another case), and leaves nothing behind, not even the hidden copy
// FUSE keeps of a file removed while open; a whole-file save works there.
TEST_F(NewFile, APartFileTakesItsNameOnExFatThroughFuse) {
  OwnMount disk(OwnMount::Kind::kExFat, 8 << 20);
  if (!disk.ok()) GTEST_SKIP() << "exFAT through FUSE cannot be mounted here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  const std::string down = disk.path() + "/Down";

  kyplat::NewFile part = kyplat::CreatePartFile(u"D:\\Down\\a.avi");
  ASSERT_TRUE(Write(part, "video")) << part.error();
  ::close(part.Release());
  EXPECT_TRUE(part.MoveTo(u"D:\\Down\\a.avi")) << std::strerror(part.error());
  EXPECT_EQ(ReadWholeFile(down + "/a.avi"), "video");

  WriteWholeFile(down + "/B.AVI", "earlier");
  for (const char16_t* target : {u"D:\\Down\\b.avi", u"D:\\Down\\a.avi"}) {
    SCOPED_TRACE(kyplat::Utf16ToUtf8(target));
    kyplat::NewFile other = kyplat::CreatePartFile(u"D:\\Down\\x.avi");
    ASSERT_TRUE(Write(other, "new"));
    EXPECT_FALSE(other.MoveTo(target));
    EXPECT_EQ(other.error(), 0);  // no failure of the disk's: the name is taken
    EXPECT_TRUE(other.Remove());
  }
  EXPECT_EQ(ReadWholeFile(down + "/B.AVI"), "earlier");
  EXPECT_EQ(ReadWholeFile(down + "/a.avi"), "video");

  ASSERT_TRUE(kyplat::WriteOwnProfileString(u"A", u"k", u"1", down + "/t.ini"));
  ASSERT_TRUE(kyplat::WriteOwnProfileString(u"A", u"k", u"2", down + "/t.ini"));
  EXPECT_EQ(ReadWholeFile(down + "/t.ini"), "[A]\r\nk=2\r\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(down)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.AVI", "a.avi", "t.ini"}));
}

// Where the file system has neither a rename that refuses to replace nor
// hard links (exFAT through FUSE), the complete file is renamed over an
// empty file of ours made under its name. Another program that, before the
// rename, writes into that empty file (a program opening the name for
// writing without asking for a new file does) or deletes it and makes its
// own (which the disk below, ext4 or the like, often gives the inode number
// ours had, unless ours is still held) keeps its file: the move fails, as
// for a name taken.
TEST_F(NewFile, WithoutAnAtomicMoveTheNameTakenMeanwhileStays) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no file system of the tests' own here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  disk.LikeExFat(true);
  using Takeover = void (*)(int folder, const std::string& name);
  struct Case {
    const char* label;
    Takeover takeover;  // what the other program does meanwhile (null: nothing)
    bool moved;
  };
  static const auto writeInto = [](int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "theirs", 6), 6);
    ::close(fd);
  };
  static const auto replace = [](int folder, const std::string& name) {
    ASSERT_EQ(::unlinkat(folder, name.c_str(), 0), 0);
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);  // empty, as ours was
  };
  const Case cases[] = {
      {"nobody", nullptr, true},
      {"written into", +writeInto, false},
      {"deleted and made anew", +replace, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::u16string name = u"D:\\Down\\" + kyplat::Utf8ToUtf16(std::to_string(++n));
    kyplat::NewFile part = kyplat::CreatePartFile(name + u".avi");
    ASSERT_TRUE(Write(part, "video")) << part.error();
    ::close(part.Release());
    kyplat::SetBeforeThirdWayRename(c.takeover);
    EXPECT_EQ(part.MoveTo(name + u".avi"), c.moved);
    kyplat::SetBeforeThirdWayRename(nullptr);
    const std::string file = disk.path() + "/Down/" + std::to_string(n) + ".avi";
    if (c.moved) {
      EXPECT_EQ(ReadWholeFile(file), "video");
    } else {
      EXPECT_EQ(part.error(), 0);  // no failure of the disk's: the name is taken
      EXPECT_EQ(ReadWholeFile(file), c.takeover == +writeInto ? "theirs" : "");
      EXPECT_TRUE(fs::exists(file));
      EXPECT_TRUE(part.Remove());
    }
  }
  disk.LikeExFat(false);
}

// A whole file's data is on the disk before a name leads to it, and its new
// name is before the save answers: the settings files and the registry,
// saved whole.
TEST_F(NewFile, AWholeFileIsSyncedBeforeItsNameAndItsFolderAfter) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no file system of the tests' own here: " << disk.why();
  ASSERT_TRUE(kyplat::WriteOwnProfileString(u"A", u"k", u"1", disk.path() + "/t.ini"));
  disk.TakeCalls();
  ASSERT_TRUE(kyplat::WriteOwnProfileString(u"A", u"k", u"2", disk.path() + "/t.ini"));
  const std::string calls = disk.TakeCalls();
  // Made under its temporary name at once: FUSE makes no unnamed files.
  const std::size_t synced = calls.find("fsync /t.ini.");
  const std::size_t renamed = calls.find("rename /t.ini.");
  const std::size_t folder = calls.find("fsyncdir /\n");
  ASSERT_NE(synced, std::string::npos) << calls;
  ASSERT_NE(renamed, std::string::npos) << calls;
  ASSERT_NE(folder, std::string::npos) << calls;
  EXPECT_LT(synced, renamed) << calls;
  EXPECT_LT(renamed, folder) << calls;
  EXPECT_NE(calls.find(" /t.ini\n", renamed), std::string::npos) << calls;
  EXPECT_EQ(ReadWholeFile(disk.path() + "/t.ini"), "[A]\r\nk=2\r\n");
}

// A download killed at work leaves its part file; the next part file made
// in that folder removes it, and every part file of ours left there by a
// writer that died, but nothing a live writer holds (also once it closed the
// descriptor it wrote through), and nothing of anyone else, whatever its
// name: a person's ".part" file, one another program still appends to
// without a lock, one it holds locked, another user's, a link (nor what it
// leads to), a FIFO, a folder, nor a finished download renamed.
TEST_F(NewFile, OnlyOurPartFilesLeftBehindGoWithTheNextOne) {
  const std::string down = drive_ + "/Down";
  fs::create_directories(down);
  ASSERT_TRUE(LeaveKilledPartFile(u"D:\\Down\\killed.avi"));
  ASSERT_EQ(ReadWholeFile(down + "/killed.avi.part"), "cut short");
  std::vector<std::string> kept = {"fifo.avi.part",  "folder.avi.part", "keep.avi",
                                   "link.avi.part",  "live.avi.part",   "locked.part",
                                   "movie.mkv.part", "next.avi.part",   "thesis.part"};

  WriteWholeFile(down + "/thesis.part", "chapter 1");
  WriteWholeFile(down + "/keep.avi", "kept");
  const int appending =
      open((down + "/movie.mkv.part").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_GE(appending, 0);
  ASSERT_EQ(write(appending, "first ", 6), 6);
  WriteWholeFile(down + "/locked.part", "locked");
  const int locked = open((down + "/locked.part").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(locked, 0);
  ASSERT_EQ(flock(locked, LOCK_EX), 0);
  if (geteuid() == 0) {
    ASSERT_TRUE(LeaveKilledPartFile(u"D:\\Down\\theirs.avi"));
    ASSERT_EQ(chown((down + "/theirs.avi.part").c_str(), 65534, 65534), 0);
    kept.push_back("theirs.avi.part");
  }
  WriteWholeFile(outside_ + "/secret", "secret");
  ASSERT_EQ(symlink((outside_ + "/secret").c_str(), (down + "/link.avi.part").c_str()), 0);
  ASSERT_EQ(mkfifo((down + "/fifo.avi.part").c_str(), 0600), 0);
  fs::create_directories(down + "/folder.avi.part");
  kyplat::NewFile live = kyplat::CreatePartFile(u"D:\\down\\live.avi");
  ASSERT_EQ(live.status(), Status::kCreated);
  ASSERT_TRUE(Write(live, "live"));
  ::close(live.Release());  // the writer is done writing, not yet renamed

  kyplat::NewFile next = kyplat::CreatePartFile(u"D:\\Down\\next.avi");
  ASSERT_EQ(next.status(), Status::kCreated);
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(down)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, kept);
  EXPECT_EQ(ReadWholeFile(outside_ + "/secret"), "secret");
  EXPECT_EQ(ReadWholeFile(down + "/thesis.part"), "chapter 1");
  // The other program's download still has its name, and all it wrote.
  ASSERT_EQ(write(appending, "second", 6), 6);
  close(appending);
  close(locked);
  EXPECT_EQ(ReadWholeFile(down + "/movie.mkv.part"), "first second");
  EXPECT_TRUE(live.MoveTo(u"D:\\Down\\live.avi"));
  EXPECT_EQ(ReadWholeFile(down + "/live.avi"), "live");
  live = kyplat::NewFile();

  // A finished download is the user's file, whatever name they give it.
  fs::rename(down + "/live.avi", down + "/renamed.part");
  EXPECT_EQ(kyplat::CreatePartFile(u"D:\\Down\\third.avi").status(), Status::kCreated);
  EXPECT_EQ(ReadWholeFile(down + "/renamed.part"), "live");

  // A name that a part file left behind holds is free again.
  ASSERT_TRUE(LeaveKilledPartFile(u"D:\\Down\\again.avi"));
  kyplat::NewFile again = kyplat::CreatePartFile(u"D:\\Down\\AGAIN.avi");
  EXPECT_EQ(again.status(), Status::kCreated);
  EXPECT_TRUE(Write(again, "new"));
  EXPECT_EQ(ReadWholeFile(down + "/AGAIN.avi.part"), "new");
  EXPECT_FALSE(fs::exists(down + "/again.avi.part"));
}

// Writers in several processes making part files in one folder at once,
// each sweeping what the others might have left: none loses a file, none
// fails to make one. Half of them make their part files as on a file
// system without unnamed files: under their names, then locked and marked.
TEST_F(NewFile, WritersOfSeveralProcessesInOneFolderLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kFiles = 1000;
  fs::create_directories(drive_ + "/Down");
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (w % 2 == 1 && !RefuseUnnamedFiles()) _exit(101);
      int lost = 0;
      for (int i = 0; i < kFiles; ++i) {
        const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i) + ".avi";
        const std::u16string path = kyplat::Utf8ToUtf16("D:\\Down\\" + name);
        kyplat::NewFile part = kyplat::CreatePartFile(path);
        if (!part.IsOpen() || !kyplat::WriteAll(part.fd(), name) || !part.MoveTo(path)) ++lost;
      }
      _exit(std::min(lost, 100));
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "files lost or not made";
  }
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(drive_ + "/Down")) {
    const std::string name = e.path().filename();
    EXPECT_EQ(ReadWholeFile(e.path()), name);
    ++files;
  }
  EXPECT_EQ(files, size_t{kWriters} * kFiles);
}

// Names come and go under the folders' noses: each look sees what is there
// at that moment, whatever case it is asked in, also when the changes come
// faster than the folder's change time moves.
TEST_F(NewFile, NamesMadeAndRemovedMeanwhileAreSeenAtOnce) {
  const std::string f = drive_ + "/f";
  ASSERT_EQ(kyplat::CreateNewFile(u"D:\\f\\first.txt").status(), Status::kCreated);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "Name" + std::to_string(i) + ".TXT";
    const std::u16string asked = kyplat::Utf8ToUtf16("D:\\F\\name" + std::to_string(i) + ".txt");
    WriteWholeFile(f + "/" + name, "x");
    EXPECT_EQ(GetFileAttributesW(asked.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(kyplat::CreateNewFile(asked).status(), Status::kTaken);
    const std::string moved = "Moved" + std::to_string(i);
    fs::rename(f + "/" + name, f + "/" + moved);
    EXPECT_EQ(GetFileAttributesW(asked.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(kyplat::MapWindowsPath(kyplat::Utf8ToUtf16("d:/f/MOVED" + std::to_string(i))),
              std::optional<std::string>(f + "/" + moved));
    fs::remove(f + "/" + moved);
    kyplat::NewFile made = kyplat::CreateNewFile(asked);
    EXPECT_EQ(made.status(), Status::kCreated);
    EXPECT_TRUE(made.Remove());
  }
}

// A folder found once (under another case too) that is then swapped for a
// link leading out is judged where the link leads: nothing is made or found
// outside; swapped back for a folder inside, it is used again.
TEST_F(NewFile, AFolderSwappedForALinkIsJudgedWhereItLeads) {
  fs::create_directories(drive_ + "/Sub");
  fs::create_directories(drive_ + "/real");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const char16_t* path : {u"D:\\Sub\\a.bmp", u"D:\\SUB\\b.bmp"}) {
      EXPECT_EQ(kyplat::CreateNewFile(path).status(), Status::kCreated)
          << kyplat::Utf16ToUtf8(path);
    }
    fs::remove_all(drive_ + "/Sub");
    ASSERT_EQ(symlink(outside_.c_str(), (drive_ + "/Sub").c_str()), 0);
    for (const char16_t* path : {u"D:\\Sub\\c.bmp", u"D:\\sub\\d.bmp", u"D:\\sUB\\x\\e.bmp"}) {
      EXPECT_EQ(kyplat::CreateNewFile(path).status(), Status::kRefused)
          << kyplat::Utf16ToUtf8(path);
      EXPECT_FALSE(kyplat::MapWindowsPath(path));
    }
    EXPECT_EQ(Listing(outside_), "");
    fs::remove(drive_ + "/Sub");
    ASSERT_EQ(symlink("real", (drive_ + "/Sub").c_str()), 0);
    EXPECT_EQ(kyplat::CreateNewFile(u"D:\\sub\\f.bmp").status(), Status::kCreated);
    EXPECT_TRUE(fs::is_regular_file(drive_ + "/real/f.bmp"));
    fs::remove(drive_ + "/Sub");
    fs::remove_all(drive_ + "/real");
    fs::create_directories(drive_ + "/real");
    fs::create_directories(drive_ + "/Sub");
  }
}

// More folders than are kept at once, each asked about in turn: every answer
// is right, whether its folder is still kept or read again.
TEST_F(NewFile, ManyFoldersAnswerAlike) {
  constexpr int kFolders = 40;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kFolders; ++i) {
      const std::string folder = drive_ + "/many/" + std::to_string(i);
      fs::create_directories(folder);
      if (round == 0) WriteWholeFile(folder + "/A.txt", "a");
      if (round == 1) WriteWholeFile(folder + "/B.txt", "b");
    }
    for (int i = 0; i < kFolders; ++i) {
      SCOPED_TRACE(i);
      const std::string prefix = "D:\\MANY\\" + std::to_string(i) + "\\";
      EXPECT_EQ(GetFileAttributesW(kyplat::Utf8ToUtf16(prefix + "a.TXT").c_str()),
                FILE_ATTRIBUTE_NORMAL);
      EXPECT_EQ(GetFileAttributesW(kyplat::Utf8ToUtf16(prefix + "b.txt").c_str()),
                round == 1 ? FILE_ATTRIBUTE_NORMAL : INVALID_FILE_ATTRIBUTES);
    }
  }
}

// A folder whose names cannot be read is no empty folder: a name not found
// as written is neither missing nor free there.
TEST_F(NewFile, AFolderThatCannotBeReadIsNotAnEmptyOne) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  const std::string closed = drive_ + "/closed";
  fs::create_directories(closed);
  WriteWholeFile(closed + "/Exact.txt", "exact");
  ASSERT_EQ(chmod(closed.c_str(), 0311), 0);
  EXPECT_EQ(kyplat::RegularFile::OpenWindowsPath(u"D:\\closed\\Exact.txt").status(),
            kyplat::RegularFile::Status::kOpened);
  EXPECT_EQ(kyplat::RegularFile::OpenWindowsPath(u"D:\\closed\\EXACT.txt").status(),
            kyplat::RegularFile::Status::kFailed);
  EXPECT_EQ(kyplat::CreateNewFile(u"D:\\closed\\new.bmp").status(), Status::kFailed);
  EXPECT_FALSE(kyplat::MapWindowsPath(u"D:\\closed\\new.bmp"));
  ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
  EXPECT_EQ(Listing(closed), "Exact.txt ");
}

}  // namespace
