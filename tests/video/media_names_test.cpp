// File names of local recordings and snapshots: labels, extensions, paths.
#include <gtest/gtest.h>

#include "video/local_media_names.h"

namespace {

// Checks the local media naming helpers against fixed tables: channel labels, record and snapshot
// extensions, the nested path and the cleaned host folder name.
TEST(MediaNames, Labels) {
  struct Case {
    int n, deviceClass, analog;
    bool wireless;
    const char* label;
  };
  // Past the analog count a channel is renumbered, so channel 6 with 4 analog gives 6 - 4 = 2, "IP
  // CH02", or "W-CH02" when wireless; channels 3 and 4 keep their own number.
  const Case cases[] = {
      {1, 4, 0, false, "CH01"}, {6, 6, 4, false, "IP CH02"}, {6, 6, 4, true, "W-CH02"},
      {3, 6, 4, false, "CH03"}, {4, 6, 4, false, "CH04"},    {12, 3, 0, true, "CH12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MediaFileLabel(c.n, c.deviceClass, c.analog, c.wireless), c.label) << c.n;
  }
}

TEST(MediaNames, Extensions) {
  DaDedDeviceInfoRecord plain{};
  DaDedDeviceInfoRecord rfBit{};
  rfBit.controlBit = 0x40000000u;
  DaDedDeviceInfoRecord special{};
  special.highType = 0x4B790305u;
  special.lowType = 0x02120105u;
  struct Case {
    int fileType, deviceClass;
    const DaDedDeviceInfoRecord* info;
    const char* extension;
  };
  // File type 1 yields ".rf" or ".264" depending on class and the device record, class 5 nothing;
  // types 0 and 3 give an empty extension.
  const Case cases[] = {
      {1, 6, &rfBit, ".rf"},  {1, 6, &plain, ".264"}, {1, 3, &special, ".264"},
      {1, 3, &plain, ".rf"},  {1, 4, &plain, ".rf"},  {1, 5, &plain, ""},
      {2, 5, &plain, ".avi"}, {4, 6, &plain, ".mp4"}, {3, 4, &plain, ""},
      {0, 4, &plain, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordFileExtension(c.fileType, c.deviceClass, *c.info), c.extension)
        << c.fileType << " " << c.deviceClass;
  }
  // Snapshot extensions carry no dot, and unknown types 5 and -1 fall back to "bmp".
  const std::pair<int, const char*> snapshots[] = {
      {0, "bmp"}, {1, "png"}, {2, "jpg"}, {5, "bmp"}, {-1, "bmp"}};
  for (auto [type, extension] : snapshots) EXPECT_EQ(CaptureFileExtension(type), extension);
}

TEST(MediaNames, PathsAndFolderNames) {
  const MediaTime t{2026, 3, 7, 9, 5, 1};
  // The date becomes a yyyymmdd folder and the name is the label followed by hhmmss.
  EXPECT_EQ(MediaFilePath("D:\\Client\\Record", "Preview", "10.0.0.2", t, "CH01"),
            "D:\\Client\\Record\\Preview\\10.0.0.2\\20260307\\CH01090501");
  EXPECT_EQ(MediaFolderName("cam.example.com"), "cam.example.com");
  // Slashes, backslashes and colons become underscores, and a bare ".." collapses to one
  // underscore.
  EXPECT_EQ(MediaFolderName("..\\..\\Windows"), ".._.._Windows");
  EXPECT_EQ(MediaFolderName(".."), "_");
  EXPECT_EQ(MediaFolderName("a/b:c"), "a_b_c");
}

}  // namespace
