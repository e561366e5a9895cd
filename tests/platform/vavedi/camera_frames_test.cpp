// A camera sends what it sends: frames of its format that do not decode
// (damaged, or not what their header names), a configuration that is not
// one, a header whose lengths do not add up. The player drops them and
// plays on, its recording writes or ends cleanly, and the loss notice
// forgets the picture.
#include <random>
#include <string>
#include <vector>

#include "platform/sim/sim_frame.h"
#include "tests/platform/vavedi/render_test_support.h"
#include "tests/support/temp_drives.h"

namespace vavedi_render_test {
namespace {

using CameraFramesTest = PlayerTest;

std::vector<uint8_t> CameraFrame(std::uint8_t codec, bool key, std::uint32_t config,
                                 std::uint32_t payload, std::uint32_t number,
                                 std::mt19937& random) {
  std::vector<uint8_t> bytes(payload);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return MakeCameraFrame(CameraShape{codec, key, 176, 144, number, config}, bytes);
}

TEST_F(CameraFramesTest, FramesThatDoNotDecodeAreDroppedAndThePlayerPlaysOn) {
  TempDrives drives;
  NoticeWindow window(320, 180);
  const VaVediHandle instance = Playing(window.GetSafeHwnd());
  ASSERT_EQ(VaVediStartlocalrecord(instance, "D:\\camera.mp4", 4, 1), VAVEDI_OK);
  std::mt19937 random(20240301);
  std::uint64_t sent = 0;
  std::uint32_t number = 0;
  const int codecs[] = {DADED_CODEC_H264, DADED_CODEC_H265, DADED_CODEC_MJPEG, 9};
  for (int codec : codecs) {
    for (int n = 0; n < 6; ++n, ++number) {
      ASSERT_EQ(
          Input(instance, CameraFrame(codec, n % 3 == 0, n % 3 == 0 ? 24 : 0, 400, number, random)),
          VAVEDI_OK);
      ++sent;
    }
  }
  // A configuration longer than its frame: no camera frame at all.
  std::vector<uint8_t> broken = CameraFrame(DADED_CODEC_H264, true, 500, 400, number++, random);
  EXPECT_EQ(Input(instance, broken), VAVEDI_OK);
  ++sent;
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, sent, kWaitMs), 1);
  VaVediTestInstanceInfo info = Info(instance);
  EXPECT_EQ(info.playing, 1);
  EXPECT_EQ(info.hasFrame, 0);
  EXPECT_GE(info.framesDropped, 1u);

  // The loss notice: the recording ends by itself, and says so.
  DaDedCameraFrameHeader lost{};
  lost.magic = DADED_CAMERA_FRAME_MAGIC;
  lost.headerSize = DADED_CAMERA_FRAME_HEADER_SIZE;
  lost.flags = DADED_CAMERA_LOST;
  ASSERT_EQ(VaVediInputNetFrame(instance, &lost, sizeof lost), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, sent + 1, kWaitMs), 1);
  EXPECT_EQ(VaVediGetLocalRecordState(instance), VAVEDI_RECORD_STREAM_ENDED);
  std::uint64_t record = 0;
  std::uint64_t out2 = 0;
  EXPECT_NE(VaVediStoplocalrecord(instance, &record, &out2), VAVEDI_E_FAIL);
  EXPECT_EQ(VaVediGetLocalRecordState(instance), 0);
  EXPECT_EQ(Info(instance).playing, 1);
}

}  // namespace
}  // namespace vavedi_render_test
