// Files made new at a Windows path: the folders on the way are made (and
// found whatever their case), nothing already at the name is opened or
// replaced, nothing outside the drive is reached, and the open never waits.
#include "platform/win/new_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/drives.h"
#include "platform/win/utf16.h"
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

}  // namespace
