// Snapshots in the format their file name says, read back by the picture
// library that viewers use: the file must decode, as that format, to the
// picture the window showed.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sys/drives.h"
#include "tests/platform/vavedi/render_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/own_mount.h"

namespace vavedi_render_test {
namespace {

struct Decoded {
  std::string format;  // the loader's name: "bmp", "jpeg", "png"
  int width = 0;
  int height = 0;
  GdkPixbuf* pixbuf = nullptr;
  ~Decoded() {
    if (pixbuf) g_object_unref(pixbuf);
  }
  COLORREF At(int x, int y) const {
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                      x * gdk_pixbuf_get_n_channels(pixbuf);
    return RGB(p[0], p[1], p[2]);
  }
};

void Decode(const std::string& path, Decoded& out) {
  int width = 0;
  int height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
  ASSERT_NE(format, nullptr) << path;
  gchar* name = gdk_pixbuf_format_get_name(format);
  out.format = name;
  g_free(name);
  GError* error = nullptr;
  out.pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  ASSERT_NE(out.pixbuf, nullptr) << (error ? error->message : path);
  out.width = gdk_pixbuf_get_width(out.pixbuf);
  out.height = gdk_pixbuf_get_height(out.pixbuf);
  ASSERT_EQ(gdk_pixbuf_get_bits_per_sample(out.pixbuf), 8);
}

int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

class SnapshotTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    char folder[] = "/tmp/kyvideo-snapshot-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir = folder;
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, dir}});
  }
  void TearDown() override {
    PlayerTest::TearDown();
    kyplat::ResetDriveTable();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string dir;
};

TEST_F(SnapshotTest, EachFileIsWrittenInTheFormatItsNameSays) {
  // An odd width: BMP rows carry padding.
  NoticeWindow window(321, 181);
  const VaVediHandle instance = Playing(window.GetSafeHwnd());
  ASSERT_EQ(Input(instance, MakeFrame({.channel = 6, .frameNumber = 3})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 1, kWaitMs), 1);
  const kyplat::Pixels shown = kyplat::RenderWindowPixels(window.GetSafeHwnd());
  ASSERT_EQ(shown.width, 321);

  const struct {
    const char* name;
    const char* format;
    int tolerance;  // summed over R, G and B, per pixel
  } cases[] = {{"shot.bmp", "bmp", 0},
               {"shot.png", "png", 0},
               {"shot.jpg", "jpeg", 30},
               {"SHOT.JPEG", "jpeg", 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    ASSERT_EQ(VaVediCapturePicture(instance, ("D:\\" + std::string(c.name)).c_str()), 0);
    Decoded decoded;
    Decode(path, decoded);
    EXPECT_EQ(decoded.format, c.format);
    ASSERT_EQ(decoded.width, 321);
    ASSERT_EQ(decoded.height, 181);
    // Every pixel of a lossless file, and the flat card and the code band of
    // a JPEG one, match what the window showed.
    int worst = 0;
    for (int y = 0; y < 181; ++y) {
      for (int x = 0; x < 321; ++x) {
        if (c.tolerance == 0 || (x % 40 == 20 && y % 30 == 15))
          worst = std::max(worst, Distance(decoded.At(x, y), shown.ColorAt(x, y)));
      }
    }
    EXPECT_LE(worst, c.tolerance);
    EXPECT_LE(Distance(decoded.At(300, 5), VaVediTestCardColour(6)), c.tolerance);
  }

  // A name whose extension names no picture format writes nothing.
  for (const char* name : {"shot.gif", "shot"}) {
    const std::string path = dir + "/" + name;
    EXPECT_NE(VaVediCapturePicture(instance, ("D:\\" + std::string(name)).c_str()), 0) << name;
    EXPECT_NE(access(path.c_str(), F_OK), 0) << name;
  }
  // Nor does a path outside the drives: this machine's own (a file of C:,
  // which is no drive here), a share, a name Windows forbids.
  for (const std::string& path :
       {dir + "/host.bmp", std::string("\\\\srv\\s\\x.bmp"), std::string("D:\\a|b.bmp")}) {
    EXPECT_NE(VaVediCapturePicture(instance, path.c_str()), 0) << path;
  }
  EXPECT_NE(access((dir + "/host.bmp").c_str(), F_OK), 0);
  VaVediDestroyPlayInstance(instance);
}

// The player keeps no picture of its own, and a play window whose tree
// shows nowhere (a page's box hidden or out of view) keeps none either: the
// player draws nothing. A snapshot then still holds the frame as the window
// would show it, and the first frame after the window shows again is drawn
// whole.
TEST_F(SnapshotTest, AWindowShownNowhereKeepsNoPictureAndItsSnapshotStillShowsTheFrame) {
  NoticeWindow window(321, 181);
  const HWND hwnd = window.GetSafeHwnd();
  const std::size_t objects = kyplat::GdiObjectCount();
  const std::uint64_t bytes = kyplat::WindowPictureBytes();
  const VaVediHandle instance = Playing(hwnd);
  const std::vector<uint8_t> frame = MakeFrame({.channel = 6, .frameNumber = 3});
  ASSERT_EQ(Input(instance, frame), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 1, kWaitMs), 1);
  const kyplat::Pixels shown = kyplat::RenderWindowPixels(hwnd);
  ASSERT_EQ(shown.width, 321);
  EXPECT_EQ(kyplat::GdiObjectCount(), objects) << "the player keeps a picture";
  EXPECT_EQ(kyplat::WindowPictureBytes() - bytes, 321u * 181u * 4u) << "one picture, the window's";

  kyplat::ShowWindowPictures(hwnd, false);
  ASSERT_EQ(Input(instance, frame), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 2, kWaitMs), 1);
  EXPECT_EQ(kyplat::GdiObjectCount(), objects);
  EXPECT_EQ(kyplat::WindowPictureBytes(), bytes) << "the window's picture went";
  EXPECT_EQ(kyplat::RenderWindowPixels(hwnd).ColorAt(300, 5), RGB(0, 0, 0));
  ASSERT_EQ(VaVediCapturePicture(instance, "D:\\hidden.png"), 0);
  Decoded decoded;
  Decode(dir + "/hidden.png", decoded);
  ASSERT_EQ(decoded.width, 321);
  ASSERT_EQ(decoded.height, 181);
  int differ = 0;
  for (int y = 0; y < 181; ++y) {
    for (int x = 0; x < 321; ++x) differ += decoded.At(x, y) != shown.ColorAt(x, y);
  }
  EXPECT_EQ(differ, 0);

  kyplat::ShowWindowPictures(hwnd, true);
  ASSERT_EQ(Input(instance, frame), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 3, kWaitMs), 1);
  EXPECT_TRUE(kyplat::RenderWindowPixels(hwnd).argb == shown.argb);
  VaVediDestroyPlayInstance(instance);
}

// A snapshot's data and its name are on the disk before it answers, and
// its file is written on a thread of its own: on a disk that stops
// answering the snapshot fails after the snapshot wait (the reason: the
// disk did not answer in time), and the file, which it never said whole,
// goes once the disk answers.
TEST_F(SnapshotTest, ASnapshotIsOnTheDiskWhenItAnswersAndADiskThatHangsHoldsItABoundedTime) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no disk that stops answering here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  NoticeWindow window(64, 48);
  const VaVediHandle instance = Playing(window.GetSafeHwnd());
  ASSERT_EQ(Input(instance, MakeFrame({.frameNumber = 1})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 1, kWaitMs), 1);

  disk.TakeCalls();
  ASSERT_EQ(VaVediCapturePicture(instance, "D:\\Cap\\whole.png"), 0);
  const std::string calls = disk.TakeCalls();
  const std::size_t synced = calls.find("fdatasync /Cap/whole.png\n");
  const std::size_t folder = calls.find("fsyncdir /Cap\n");
  ASSERT_NE(synced, std::string::npos) << calls;
  ASSERT_NE(folder, std::string::npos) << calls;
  EXPECT_LT(synced, folder) << calls;

  VaVediTestSetSnapshotWait(300);
  disk.Freeze();
  const auto began = std::chrono::steady_clock::now();
  errno = 0;
  EXPECT_NE(VaVediCapturePicture(instance, "D:\\Cap\\hung.png"), 0);
  EXPECT_EQ(errno, ETIMEDOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_FALSE(disk.ThawedByTimeout()) << "the snapshot waited for the disk";
  disk.Thaw();
  EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(disk.path() + "/Cap/hung.png"); }));
  EXPECT_TRUE(std::filesystem::exists(disk.path() + "/Cap/whole.png"));
  VaVediTestSetSnapshotWait(0);
  VaVediDestroyPlayInstance(instance);
}

}  // namespace
}  // namespace vavedi_render_test
