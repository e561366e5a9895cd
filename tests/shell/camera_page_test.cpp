// The sample page in Tessera logs in to a real camera (a device profile with
// "rtsp" in the folder KYVIDEO_DEVICES names, which the page's process
// inherits), served by GStreamer's RTSP server, and shows its video.
#include <cstdlib>
#include <memory>

#include "tests/shell/page_control_fixture.h"
#include "tests/support/rtsp_camera.h"

namespace {

class CameraPageTest : public PageControlTest {
 protected:
  void SetUp() override {
    std::vector<RtspCamera::Stream> streams;
    for (int c = 1; c <= 4; ++c) streams.emplace_back("/ch" + std::to_string(c));
    m_camera = std::make_unique<RtspCamera>(
        RtspCamera::Config(std::move(streams)).Auth("digest", "viewer", "c4m:pw"));
    ASSERT_GT(m_camera->Port(), 0) << "GStreamer's RTSP server did not start";
    m_profiles.Write("camera.json", R"({"name":"camera","address":"127.0.0.1","port":554,)"
                                    R"("deviceInfo":{"ChannelNum":4},)"
                                    R"("rtsp":{"main":"rtsp://{address}:)" +
                                        std::to_string(m_camera->Port()) + R"(/ch{channel}"}})");
    ::setenv("KYVIDEO_DEVICES", m_profiles.Path().c_str(), 1);
    PageControlTest::SetUp();
  }
  void TearDown() override {
    PageControlTest::TearDown();
    ::unsetenv("KYVIDEO_DEVICES");
  }

  // Pixels of the box near the yellow and the blue bar of the camera's
  // pattern.
  static std::pair<int, int> BarPixels(const kyplat::Pixels& shot, const Box& box) {
    int yellow = 0;
    int blue = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, shot.height); ++y) {
      for (int x = std::max(box.left, 0); x < std::min(box.right, shot.width); ++x) {
        const COLORREF c = shot.ColorAt(x, y);
        const bool high[3] = {GetRValue(c) > 200, GetGValue(c) > 200, GetBValue(c) > 200};
        const bool low[3] = {GetRValue(c) < 60, GetGValue(c) < 60, GetBValue(c) < 60};
        if (high[0] && high[1] && low[2]) ++yellow;
        if (low[0] && low[1] && high[2]) ++blue;
      }
    }
    return {yellow, blue};
  }

  TempFolder m_profiles;
  std::unique_ptr<RtspCamera> m_camera;
};

// The page's login fields hold the camera its profile names (Tessera
// offers the profiles of KYVIDEO_DEVICES), and its menu the simulated
// device beside it.
TEST_F(CameraPageTest, TheSamplePageHoldsTheProfilesDevice) {
  const std::string fields =
      "['deviceChoice', 'ip', 'port', 'user', 'password'].map(id => { const e = "
      "document.getElementById(id); return id === 'deviceChoice' ? e.hidden : e.value; }).join()";
  EXPECT_EQ(Eval(fields), "\"false,127.0.0.1,554,,\"");
  EXPECT_EQ(Eval("[...document.getElementById('device').options].map(o => o.textContent).join()"),
            "\"camera (127.0.0.1:554, camera),simulated recorder (127.0.0.1:9000)\"");
  Eval(
      "const menu = document.getElementById('device'); menu.value = '1';"
      "menu.dispatchEvent(new Event('change'))");
  EXPECT_EQ(Eval(fields), "\"false,127.0.0.1,9000,admin,admin123\"");
}

TEST_F(CameraPageTest, TheSamplePageLogsInToACameraAndShowsItsVideo) {
  Eval(
      "document.getElementById('ip').value = '127.0.0.1';"
      "document.getElementById('port').value = '554';"
      "document.getElementById('user').value = 'viewer';"
      "document.getElementById('password').value = 'c4m:pw';");
  ASSERT_EQ(Eval("login() > 0"), "true");
  ASSERT_TRUE(WaitForEvent(0, 101));
  ASSERT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");
  ASSERT_TRUE(
      WaitUntil("[0, 1, 2, 3].every(c => kyEvents.some(e => e && e.MainType === 1 && "
                "e.SubType === 202 && e.Data.Channel === c))"));
  const Box box = ObjectBox("#ocx");
  std::pair<int, int> bars;
  // Four panes of about 470 x 260 pixels, each a seventh yellow and a
  // seventh blue.
  EXPECT_TRUE(WaitFor([&] {
    bars = BarPixels(Browser().Snapshot(), box);
    return bars.first > 4 * 10000 && bars.second > 4 * 10000;
  })) << bars.first
      << " yellow, " << bars.second << " blue";
  if (std::getenv("KY_KEEP_TEST_PICTURES")) Browser().SnapshotToPng("/tmp/camera_page.png");

  // A camera records nothing: its refused day search shows as refused, not
  // as channels without recordings.
  Eval("searchDay()");
  ASSERT_TRUE(WaitForEvent(2, 13));
  EXPECT_EQ(Eval("[...document.querySelectorAll('#events li')].some(li => "
                 "li.textContent.includes('day search refused'))"),
            "true");
}

}  // namespace
