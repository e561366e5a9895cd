// Local recordings of the simulated player end at once: a stop (or the
// instance's destroy) takes no frame more and waits for none of those taken
// before, which the recording's thread still writes; the file is told whole
// by its notice and its number, and the library's end waits for every file.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/drives.h"
#include "tests/platform/vavedi/render_test_support.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/own_mount.h"
#include "tests/support/played_video.h"
#include "tests/support/temp_drives.h"

namespace vavedi_render_test {
namespace {

using video_reader::Numbers;
using video_reader::Play;

class RecordEndTest : public PlayerTest {
 protected:
  // A live instance that decodes what it takes without drawing it, and tells
  // its notices to the window.
  VaVediHandle Recording(const std::string& name) {
    VaVediTestSetRenderOff(1);
    const VaVediHandle instance = Playing(window.GetSafeHwnd());
    EXPECT_EQ(
        VaVediSetCallbackMessage(instance, window.GetSafeHwnd(), NoticeWindow::kMessage, nullptr),
        VAVEDI_OK);
    EXPECT_EQ(VaVediStartlocalrecord(instance, ("D:\\" + name).c_str(), 0, 1), VAVEDI_OK);
    return instance;
  }
  // Frames first .. first + count - 1 of a small channel, 40 ms apart.
  static void Feed(VaVediHandle instance, uint32_t first, uint32_t count) {
    for (uint32_t n = first; n < first + count; ++n) {
      ASSERT_EQ(Input(instance, MakeFrame({.frameNumber = n, .width = 352, .height = 288})),
                VAVEDI_OK);
    }
  }
  size_t ClosedNotices() {
    kyplat::PumpUntilIdle();
    size_t count = 0;
    for (const Notice& n : window.Notices()) count += n.wParam == VAVEDI_NOTICE_RECORD_CLOSED;
    return count;
  }
  std::string File(const std::string& name) { return drives.Native(name); }

  TempDrives drives;
  NoticeWindow window{64, 48};
};

TEST_F(RecordEndTest, AStopTakesNoFrameMoreWaitsForNoneAndTellsTheWholeFile) {
  struct Case {
    const char* name;
    bool video;  // real video, read back as such
  };
  for (const Case& c : {Case{"stop.avi", true}, Case{"stop.mp4", true}, Case{"stop.264", false}}) {
    SCOPED_TRACE(c.name);
    const VaVediHandle instance = Recording(c.name);
    // The writer falls behind: the frames wait for it.
    VaVediTestHoldRecordWriters(kWaitMs);
    Feed(instance, 0, 6);
    uint64_t number = 0;
    uint64_t out2 = 1;
    ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
    EXPECT_NE(number, 0u);
    EXPECT_EQ(out2, 0u);
    EXPECT_EQ(VaVediGetLocalRecordState(instance), 0);
    // Frames after the stop belong to no recording.
    Feed(instance, 6, 4);
    // Returned with the frames still waiting: the file is not whole yet.
    EXPECT_EQ(VaVediGetLocalRecordResult(number), VAVEDI_RECORD_WRITING);
    EXPECT_EQ(ClosedNotices(), 0u);
    VaVediTestHoldRecordWriters(0);
    ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
    EXPECT_EQ(ClosedNotices(), 1u);
    EXPECT_EQ(VaVediGetLocalRecordResult(number), VAVEDI_OK);
    EXPECT_EQ(VaVediGetLocalRecordResult(number), VAVEDI_E_FAIL);  // told once
    if (c.video) {
      const std::optional<video_reader::PlayedVideo> played = Play(File(c.name));
      ASSERT_TRUE(played);
      EXPECT_EQ(played->cards, Numbers(0, 6));
      EXPECT_NEAR(played->seconds, 6 * 0.04, 0.04);
    } else {
      EXPECT_EQ(std::filesystem::file_size(File(c.name)),
                std::uintmax_t{6} * (DADED_SIM_FRAME_HEADER_SIZE + FrameShape{}.payload));
    }
    // Nothing records now.
    EXPECT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_E_FAIL);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
    window.Clear();
  }
}

// The faults this guards against: a file's last frame lasted as long as the
// step before it, and an AVI took its one frame rate from its first step, so
// a step over frames left out (by the stream, or while the writer was
// behind) made the file longer than what it recorded; and a writer that was
// behind left out the last frames before the stop, ending the file early.
TEST_F(RecordEndTest, AFileLastsAsLongAsItsFramesSpanWhateverWasLeftOut) {
  for (const char* name : {"left.avi", "left.mp4"}) {
    SCOPED_TRACE(name);
    // Frames 1 to 4 never came: 0 and 5 to 14 span fifteen frames.
    VaVediHandle instance = Recording(std::string("stream-") + name);
    Feed(instance, 0, 1);
    Feed(instance, 5, 10);
    uint64_t number = 0;
    uint64_t out2 = 0;
    ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
    VaVediDestroyPlayInstance(instance);
    // 60 frames come while the writer is behind and holds 50: the newest
    // waiting one makes room for each, so 0 to 48 and 59 are written,
    // spanning sixty, up to the last frame before the stop.
    instance = Recording(std::string("writer-") + name);
    VaVediTestHoldRecordWriters(kWaitMs);
    Feed(instance, 0, 60);
    ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
    VaVediTestHoldRecordWriters(0);
    VaVediDestroyPlayInstance(instance);
    ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
    for (const auto& [file, frames] : {std::pair{"stream-" + std::string(name), 15},
                                       std::pair{"writer-" + std::string(name), 60}}) {
      SCOPED_TRACE(file);
      const std::optional<video_reader::PlayedVideo> played = Play(File(file));
      ASSERT_TRUE(played);
      EXPECT_NEAR(played->seconds, frames * 0.04, 0.04);
    }
  }
}

// The instance goes while its writer is behind: the destroy does not wait,
// the file is still finished and told, and the library's end waits for it
// (the process may end right after).
TEST_F(RecordEndTest, ADestroyWaitsForNoWriterAndTheLibrarysEndWaitsForAll) {
  const VaVediHandle first = Recording("first.mp4");
  const VaVediHandle second = Recording("second.avi");
  VaVediTestHoldRecordWriters(kWaitMs);
  Feed(first, 0, 5);
  Feed(second, 0, 7);
  EXPECT_EQ(VaVediDestroyPlayInstance(first), VAVEDI_OK);
  EXPECT_EQ(ClosedNotices(), 0u);
  // Let go a moment after the end began waiting.
  VaVediTestHoldRecordWriters(100);
  EXPECT_EQ(VaVediDeinitPlayLib(), VAVEDI_OK);
  EXPECT_EQ(ClosedNotices(), 2u);
  for (const auto& [name, frames] : {std::pair{"first.mp4", 5}, std::pair{"second.avi", 7}}) {
    SCOPED_TRACE(name);
    const std::optional<video_reader::PlayedVideo> played = Play(File(name));
    ASSERT_TRUE(played);
    EXPECT_EQ(played->cards, Numbers(0, frames));
  }
}

// A writer on a disk that does not answer (a network share gone): the
// library's end waits for it a bounded time, says which file could not be
// finished, and ends; the writer finishes the file once the disk answers.
// A writer that is merely behind is waited for.
TEST_F(RecordEndTest, TheLibrarysEndLeavesAWriterOnADiskThatDoesNotAnswer) {
  DiagLogFile log;
  // A slow disk: once the file is open (its first frame written), each
  // frame's write takes a tenth of the wait, the whole recording twice the
  // wait.
  VaVediTestSetRecordEndWait(1000);
  const VaVediHandle behind = Recording("behind.mp4");
  Feed(behind, 0, 1);
  ASSERT_EQ(VaVediTestWaitRecordWritten(behind, kWaitMs), 1);
  VaVediTestSlowRecordWriters(100);
  Feed(behind, 1, 20);
  const auto endBegins = std::chrono::steady_clock::now();
  EXPECT_EQ(VaVediDestroyPlayInstance(behind), VAVEDI_OK);
  EXPECT_EQ(VaVediDeinitPlayLib(), VAVEDI_OK);
  EXPECT_GE(std::chrono::steady_clock::now() - endBegins, std::chrono::milliseconds(1000))
      << "the writer caught up before the wait was over: nothing was shown";
  EXPECT_EQ(ClosedNotices(), 1u) << log.Text();
  const std::optional<video_reader::PlayedVideo> whole = Play(File("behind.mp4"));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->cards, Numbers(0, 21));
  window.Clear();
  VaVediTestSlowRecordWriters(0);
  ASSERT_EQ(VaVediInitPlayLib(0, 0, "/tmp/"), VAVEDI_OK);

  VaVediTestSetRecordEndWait(200);
  const VaVediHandle stuck = Recording("stuck.mp4");
  Feed(stuck, 0, 4);
  ASSERT_EQ(VaVediTestWaitRecordWritten(stuck, kWaitMs), 1);
  VaVediTestHoldRecordWriters(60000);
  Feed(stuck, 4, 3);
  EXPECT_EQ(VaVediDestroyPlayInstance(stuck), VAVEDI_OK);
  auto end = std::async(std::launch::async, [] { return VaVediDeinitPlayLib(); });
  ASSERT_EQ(end.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready)
      << "the library's end waits without bound";
  EXPECT_EQ(end.get(), VAVEDI_OK);
  EXPECT_EQ(TimesSaid(log.Text(),
                      "W player: D:\\stuck.mp4 not finished: its writer got no "
                      "further for 200 ms"),
            1u)
      << log.Text();
  EXPECT_EQ(ClosedNotices(), 0u);

  // The disk answers again.
  VaVediTestHoldRecordWriters(0);
  ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
  EXPECT_EQ(ClosedNotices(), 1u);
  const std::optional<video_reader::PlayedVideo> played = Play(File("stuck.mp4"));
  ASSERT_TRUE(played);
  EXPECT_EQ(played->cards, Numbers(0, 7));
}

// A recording in the player's own format on a disk that stops answering:
// its frames are written by its own thread, as a video's are, so the
// stream's thread goes on taking frames, a stop answers at once, and the
// library's end waits a bounded time and names the file. Once the disk
// answers, the file holds every frame taken before the stop.
TEST_F(RecordEndTest, AStopAnswersAtOnceWhileTheDiskOfARecordInThePlayersOwnFormatHangs) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no disk that stops answering here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  DiagLogFile log;
  VaVediTestSetRecordEndWait(200);
  const VaVediHandle instance = Recording("hung.264");
  Feed(instance, 0, 3);
  ASSERT_EQ(VaVediTestWaitRecordWritten(instance, kWaitMs), 1);
  disk.Freeze();
  Feed(instance, 3, 4);
  ASSERT_TRUE(disk.WaitHeld(kWaitMs));
  uint64_t number = 0;
  uint64_t out2 = 0;
  ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
  EXPECT_EQ(VaVediGetLocalRecordResult(number), VAVEDI_RECORD_WRITING);
  Feed(instance, 7, 3);  // no recording's
  EXPECT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
  EXPECT_EQ(VaVediDeinitPlayLib(), VAVEDI_OK);
  EXPECT_FALSE(disk.ThawedByTimeout()) << "the stream's thread or the stop waited for the disk";
  EXPECT_EQ(TimesSaid(log.Text(),
                      "W player: D:\\hung.264 not finished: its writer got no further for 200 ms"),
            1u)
      << log.Text();

  disk.Thaw();
  ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
  EXPECT_EQ(ClosedNotices(), 1u);
  EXPECT_EQ(std::filesystem::file_size(disk.path() + "/hung.264"),
            std::uintmax_t{7} * (DADED_SIM_FRAME_HEADER_SIZE + FrameShape{}.payload));
}

// A recording that ends before its first frame (a stop at once, a camera
// whose pictures never came) leaves no file: an empty one plays nowhere. Its
// number says so. One frame is a file.
TEST_F(RecordEndTest, ARecordingWithoutAFrameLeavesNoFile) {
  for (const char* name : {"none.mp4", "none.avi", "none.264"}) {
    SCOPED_TRACE(name);
    const VaVediHandle instance = Recording(name);
    uint64_t number = 0;
    uint64_t out2 = 0;
    ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
    ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
    EXPECT_EQ(VaVediGetLocalRecordResult(number), VAVEDI_RECORD_EMPTY);
    EXPECT_FALSE(std::filesystem::exists(File(name)));
    EXPECT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
  }
  const VaVediHandle instance = Recording("one.mp4");
  Feed(instance, 0, 1);
  uint64_t number = 0;
  uint64_t out2 = 0;
  ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
  EXPECT_EQ(VaVediGetLocalRecordResult(number), VAVEDI_OK);
  EXPECT_GT(std::filesystem::file_size(File("one.mp4")), 0u);
  EXPECT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
}

// A camera's key frame of another size than the recording's ends it at
// that frame, as a stop would (the notice says so, and the stop answers its
// number); the next start begins with that frame: each file holds pictures
// of one size.
TEST_F(RecordEndTest, ACameraPictureOfANewSizeBeginsTheNextPiece) {
  const VaVediHandle instance = Recording("first.264");
  const auto camera = [&](uint32_t n, bool key, uint16_t width, uint16_t height) {
    return Input(instance,
                 MakeCameraFrame({.key = key, .width = width, .height = height, .frameNumber = n},
                                 std::vector<uint8_t>(100, static_cast<uint8_t>(n))));
  };
  ASSERT_EQ(camera(0, true, 176, 144), VAVEDI_OK);
  ASSERT_EQ(camera(1, false, 176, 144), VAVEDI_OK);
  ASSERT_EQ(camera(2, true, 176, 144), VAVEDI_OK);
  EXPECT_EQ(VaVediGetLocalRecordState(instance), 1);
  ASSERT_EQ(camera(3, true, 320, 240), VAVEDI_OK);
  EXPECT_EQ(VaVediGetLocalRecordState(instance), VAVEDI_RECORD_SIZE_CHANGED);
  ASSERT_EQ(camera(4, false, 320, 240), VAVEDI_OK);
  kyplat::PumpUntilIdle();
  size_t ended = 0;
  for (const Notice& n : window.Notices()) ended += n.wParam == VAVEDI_NOTICE_RECORD_ENDED;
  EXPECT_EQ(ended, 1u);
  uint64_t number = 0;
  uint64_t out2 = 0;
  ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
  EXPECT_NE(number, 0u);
  EXPECT_EQ(VaVediGetLocalRecordState(instance), 0);
  ASSERT_EQ(VaVediStartlocalrecord(instance, "D:\\second.264", 0, 1), VAVEDI_OK);
  ASSERT_EQ(camera(5, false, 320, 240), VAVEDI_OK);
  ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
  // Each file's frames, by number and size.
  const auto frames = [&](const std::string& name) {
    const std::string bytes = ReadWholeFile(File(name));
    std::vector<std::pair<uint32_t, uint16_t>> found;
    for (std::size_t at = 0; at + sizeof(DaDedCameraFrameHeader) <= bytes.size();) {
      DaDedCameraFrameHeader h;
      std::memcpy(&h, bytes.data() + at, sizeof h);
      found.emplace_back(h.frameNumber, h.width);
      at += sizeof h + h.payloadLength;
    }
    return found;
  };
  using Frames = std::vector<std::pair<uint32_t, uint16_t>>;
  EXPECT_EQ(frames("first.264"), (Frames{{0, 176}, {1, 176}, {2, 176}}));
  EXPECT_EQ(frames("second.264"), (Frames{{3, 320}, {4, 320}, {5, 320}}));
  EXPECT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
}

// A recording's frames and its name are on the disk before its notice says
// the file is whole: its data synced, then its folder, by its own thread.
TEST_F(RecordEndTest, AFileIsOnTheDiskBeforeItIsToldWhole) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no file system of the tests' own here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  for (const char* name : {"synced.mp4", "synced.avi", "synced.264"}) {
    SCOPED_TRACE(name);
    const VaVediHandle instance = Recording(name);
    Feed(instance, 0, 5);
    disk.TakeCalls();
    uint64_t number = 0;
    uint64_t out2 = 0;
    ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
    ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
    EXPECT_EQ(ClosedNotices(), 1u);
    EXPECT_EQ(VaVediGetLocalRecordResult(number), VAVEDI_OK);
    const std::string calls = disk.TakeCalls();
    const std::size_t synced = calls.find("fdatasync /" + std::string(name) + "\n");
    const std::size_t folder = calls.find("fsyncdir /\n");
    ASSERT_NE(synced, std::string::npos) << calls;
    ASSERT_NE(folder, std::string::npos) << calls;
    EXPECT_LT(synced, folder) << calls;
    EXPECT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
    window.Clear();
  }
}

// Frames in the player's own format wait for a writer that is behind up to
// a bound, as a camera's do; beyond it they are left out by whole groups of
// pictures, never one by one: every frame in the file follows the one
// before it, or is a key frame.
TEST_F(RecordEndTest, FramesInThePlayersOwnFormatAreLeftOutByWholeGroups) {
  const VaVediHandle instance = Recording("groups.264");
  // Key frames every 25 (MakeFrame). 260 come while the writer is behind:
  // 250 wait, then 250 to 259 are left out; the writer catches up, and the
  // rest of that group (260 to 274) is left out too.
  VaVediTestHoldRecordWriters(kWaitMs);
  Feed(instance, 0, 260);
  VaVediTestHoldRecordWriters(0);
  ASSERT_EQ(VaVediTestWaitRecordWritten(instance, kWaitMs), 1);
  Feed(instance, 260, 40);
  uint64_t number = 0;
  uint64_t out2 = 0;
  ASSERT_EQ(VaVediStoplocalrecord(instance, &number, &out2), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
  const std::string bytes = ReadWholeFile(File("groups.264"));
  const std::size_t frameBytes = DADED_SIM_FRAME_HEADER_SIZE + FrameShape{}.payload;
  ASSERT_EQ(bytes.size() % frameBytes, 0u);
  std::vector<uint32_t> numbers;
  for (std::size_t at = 0; at < bytes.size(); at += frameBytes) {
    DaDedSimFrameHeader h{};
    std::memcpy(&h, bytes.data() + at, sizeof h);
    numbers.push_back(h.frameNumber);
  }
  ASSERT_EQ(numbers.size(), 275u);
  EXPECT_EQ(numbers.front(), 0u);
  EXPECT_EQ(numbers[250], 275u);
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    EXPECT_TRUE(numbers[i] == numbers[i - 1] + 1 || numbers[i] % 25 == 0)
        << "frame " << numbers[i] << " after " << numbers[i - 1];
  }
  EXPECT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
}

}  // namespace
}  // namespace vavedi_render_test
