// Folder creation along a file path and the dialog font.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "video/dialog_helpers.h"

namespace {

TEST(DialogHelpers, CreatesEveryFolderButTheRootAndTheFileName) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("grid_dirs_" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directory(base);
  CreateDirectoryPath(base.string() + "/Rec/cam\\day/CH01.mp4");
  EXPECT_TRUE(fs::is_directory(base / "Rec"));
  EXPECT_TRUE(fs::is_directory(base / "Rec" / "cam" / "day"));  // either separator nests
  EXPECT_FALSE(fs::exists(base / "Rec" / "cam" / "day" / "CH01.mp4"));
  EXPECT_FALSE(fs::exists(base / "Rec" / "cam\\day"));
  CreateDirectoryPath(base.string() + "/Rec/cam\\day/CH01.mp4");  // existing folders: no harm
  CreateDirectoryPath("");
  CreateDirectoryPath("nofolder.txt");
  EXPECT_FALSE(fs::exists("nofolder.txt"));
  fs::remove_all(base);
}

TEST(DialogHelpers, EightPointShellFont) {
  HFONT font = CreateDialogFont();
  ASSERT_NE(font, nullptr);
  LOGFONTW lf;
  ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dpi
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg 2");
  DeleteObject(font);
}

}  // namespace
