// Files made and looked at from several threads in the same folders, while
// another thread keeps dropping what is kept of the folders: every answer is
// the one the folder gives at that moment.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/folder_names.h"
#include "platform/sys/new_file.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/utf16.h"
#include "tests/support/own_mount.h"
#include "tests/support/temp_folder.h"

namespace folder_names_concurrency {

TEST(FolderNamesAcrossThreads, EveryThreadSeesWhatIsThere) {
  TempFolder drive;
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive.Path().string()}});
  constexpr int kThreads = 4;
  constexpr int kFiles = 150;
  std::atomic<bool> done{false};
  std::thread forgetter([&] {
    while (!done.load()) {
      kyplat::ForgetFolderNames();
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> makers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < kThreads; ++t) {
    makers.emplace_back([&, t] {
      // Two threads share each folder.
      const std::string folder = "D:\\Shared" + std::to_string(t % 2) + "\\";
      for (int i = 0; i < kFiles; ++i) {
        const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i) + ".bmp";
        const std::u16string made = kyplat::Utf8ToUtf16(folder + name);
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::u16string asked =
            kyplat::Utf8ToUtf16("d:/SHARED" + std::to_string(t % 2) + "/" + upper);
        if (GetFileAttributesW(asked.c_str()) != INVALID_FILE_ATTRIBUTES) ++wrong;
        if (kyplat::CreateNewFile(made).status() != kyplat::NewFile::Status::kCreated) ++wrong;
        if (GetFileAttributesW(asked.c_str()) != FILE_ATTRIBUTE_NORMAL) ++wrong;
        if (kyplat::CreateNewFile(asked).status() != kyplat::NewFile::Status::kTaken) ++wrong;
      }
    });
  }
  for (std::thread& maker : makers) maker.join();
  done = true;
  forgetter.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int f = 0; f < 2; ++f) {
    const auto folder = drive.Path() / ("Shared" + std::to_string(f));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2 * kFiles);
  }
  kyplat::ResetDriveTable();
}

// A folder on a mount that stops answering (a network share gone) holds up
// the lookups in it, not those of the other folders.
TEST(FolderNamesAcrossThreads, AMountThatStopsAnsweringHoldsUpOnlyItsOwnFolders) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no disk that stops answering here: " << disk.why();
  TempFolder local;
  WriteWholeFile(local / "Seen.bmp", "");
  const kyplat::UniqueFd hungFolder(::open(disk.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const kyplat::UniqueFd localFolder(
      ::open(local.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(hungFolder && localFolder);
  disk.Freeze(true);
  std::thread hung([&] { kyplat::FindNameAnyCase(hungFolder.get(), "x.bmp"); });
  ASSERT_TRUE(disk.WaitHeld(10000));
  const kyplat::FolderEntry found = kyplat::FindNameAnyCase(localFolder.get(), "SEEN.BMP");
  EXPECT_FALSE(disk.ThawedByTimeout()) << "the lookup waited for the other mount";
  EXPECT_EQ(found.result, kyplat::FolderLookup::kFound);
  EXPECT_EQ(found.name, "Seen.bmp");
  disk.Thaw();
  hung.join();
}

}  // namespace folder_names_concurrency
