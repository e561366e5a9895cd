// The live grid of a control logged in to a real camera (a profile with
// "rtsp"), served by GStreamer's RTSP server: panes show the camera's
// pictures as its test pattern, main and sub stream switch addresses, a
// picture of any size shows whole, a lost camera shows the idle look and
// comes back by itself, snapshots are its pictures at their own size and
// local recordings its stream as it came.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/codecs.h"
#include "platform/sim/sim_frame.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/hostile_camera.h"
#include "tests/support/rtsp_camera.h"
#include "tests/support/temp_drives.h"
#include "tests/support/video_reader.h"
#include "tests/video/preview_grid_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using Stream = RtspCamera::Stream;

// The seven bars of videotestsrc's "smpte100" pattern, left to right.
const COLORREF kBars[] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0),
                          RGB(255, 0, 255),   RGB(255, 0, 0),   RGB(0, 0, 255)};

bool Near(COLORREF a, COLORREF b) {
  const auto close = [](int x, int y) { return std::abs(x - y) <= 60; };
  return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) &&
         close(GetBValue(a), GetBValue(b));
}

// Whether the pixels of area (x, y, width, height) of a picture show the
// bars across its whole width, sampled at each bar's middle in the lower
// half (the upper half fades the bars).
bool ShowsBars(const std::function<COLORREF(int, int)>& at, int x, int y, int width, int height) {
  if (width < 14 || height < 4) return false;
  for (int bar = 0; bar < 7; ++bar) {
    if (!Near(at(x + (2 * bar + 1) * width / 14, y + 3 * height / 4), kBars[bar])) return false;
  }
  return true;
}

class CameraLiveTest : public PreviewGridTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PreviewGridTest::SetUp());
    // Frames come as the camera sends them.
    DaDedTestSetManualPacing(0);
  }

  // Logs in to the hostile camera, its channels at /ch1, /ch2, ...; a grid
  // of four panes.
  int LoginHostile(const HostileCamera& camera, int channels) {
    EXPECT_GT(camera.Port(), 0);
    AddCamera(camera.Port(), "/ch{channel}", "", channels);
    const int id = LoginCamera();
    CreateGrid(R"({"showMode":1,"StreamType":0})");
    return id;
  }

  // Closes the panes and expects every byte their decoders took back in the
  // budget of every camera's pictures.
  void CloseAndExpectBudgetBack(const kysim::Codecs* codecs, const std::string& chnArr) {
    Preview(7, R"({"chnArr":)" + chnArr + "}");
    const auto closed = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < closed && codecs->pictureMemory() != 0) {
      kyplat::PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(codecs->pictureMemory(), 0u);
  }

  // The camera's profile: its login at 127.0.0.1:554, its streams at the
  // server's port.
  void AddCamera(const RtspCamera& camera, const std::string& main, const std::string& sub = "",
                 int channels = 4) {
    ASSERT_GT(camera.Port(), 0) << "GStreamer's RTSP server did not start";
    AddCamera(camera.Port(), main, sub, channels);
  }
  void AddCamera(int cameraPort, const std::string& main, const std::string& sub = "",
                 int channels = 4) {
    const std::string port = std::to_string(cameraPort);
    std::string json = R"({"name":"cam","address":"127.0.0.1","port":554,)"
                       R"("deviceInfo":{"ChannelNum":)" +
                       std::to_string(channels) + R"(},"rtsp":{"main":"rtsp://{address}:)" + port +
                       main + "\"";
    if (!sub.empty()) json += R"(,"sub":"rtsp://{address}:)" + port + sub + "\"";
    json += "}}";
    char error[256] = {};
    ASSERT_EQ(DaDedTestAddProfile(json.c_str(), error, sizeof error), 1) << error;
  }

  int LoginCamera(const std::string& user = "admin", const std::string& password = "admin") {
    const int id = DeviceIdOf(Send(R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":554,)"
                                   R"("UserName":")" +
                                   user + R"(","Password":")" + password + R"(","Lan":1}})"));
    EXPECT_TRUE(WaitEvent(0, 101));
    return id;
  }

  // Pumps until an event of that type (and pane, when given) came that no
  // wait took before, and takes it; false after the limit.
  bool WaitEvent(int mainType, int subType, int channel = -1,
                 std::chrono::milliseconds limit = std::chrono::seconds(20),
                 const std::function<bool(const Json::Value&)>& also = {}) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      for (const std::string& text : control->TakeEvents()) {
        Json::Value event;
        Json::Reader().parse(text, event);
        seen.push_back(event);
      }
      taken.resize(seen.size(), false);
      for (std::size_t i = 0; i < seen.size(); ++i) {
        const Json::Value& event = seen[i];
        if (!taken[i] && event["MainType"].asInt() == mainType &&
            event["SubType"].asInt() == subType &&
            (channel < 0 || event["Data"]["Channel"].asInt() == channel) &&
            (!also || also(event))) {
          taken[i] = true;
          last = event;
          return true;
        }
      }
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The pane's recording ended (its "Record" 0 event), once its file is whole.
  bool WaitRecordEnd(std::size_t pane, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return WaitEvent(1, 50002, static_cast<int>(pane), limit,
                     [](const Json::Value& e) { return e["Data"]["Record"].asInt() == 0; });
  }

  // Pumps until the pane's video window shows what `shows` looks for.
  bool WaitPane(std::size_t pane, const std::function<bool(const kyplat::Pixels&)>& shows,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      kyplat::PumpUntilIdle();
      CBasicVideoDlg* p = Grid().PaneAt(pane);
      if (p && shows(kyplat::RenderWindowPixels(p->RenderWindow()))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static bool Bars(const kyplat::Pixels& p) {
    return ShowsBars([&](int x, int y) { return p.ColorAt(x, y); }, 0, 0, p.width, p.height);
  }
  static std::function<bool(const kyplat::Pixels&)> Filled(COLORREF colour) {
    return [colour](const kyplat::Pixels& p) {
      return p.width > 0 && Near(p.ColorAt(p.width / 4, p.height / 4), colour) &&
             Near(p.ColorAt(3 * p.width / 4, 3 * p.height / 4), colour);
    };
  }

  std::string Settings(int recFileType, int capFileType) {
    return Send(R"({"MainType":18,"SubType":21,"Data":{"RecPath":"D:\\Rec","CapPath":"D:\\Cap",)"
                R"("PlayBackDownloadPath":"D:\\Down","RecFileType":)" +
                std::to_string(recFileType) + R"(,"SwitchTime":0,"CapFileType":)" +
                std::to_string(capFileType) + "}}");
  }
  // The file a reply's "Url" names, on this machine.
  std::string FileOf(std::string url) {
    if (url.rfind("D:\\", 0) != 0) return "";
    url.erase(0, 3);
    for (char& c : url) c = c == '\\' ? '/' : c;
    return drives.Native(url);
  }

  TempDrives drives;
  std::vector<Json::Value> seen;  // every event, in order
  std::vector<bool> taken;        // those a wait took
  Json::Value last;               // the event the last wait took
};

// One pane, then sixteen: each pane shows its channel's camera pictures.
TEST_F(CameraLiveTest, OneAndSixteenPanesShowTheCamerasPictures) {
  std::vector<Stream> streams;
  for (int c = 1; c <= 16; ++c)
    streams.push_back(Stream("/ch" + std::to_string(c)).Size(160, 120).Rate(5, 5));
  RtspCamera camera(streams);
  AddCamera(camera, "/ch{channel}", "", 16);
  const int id = LoginCamera();
  CreateGrid(R"({"showMode":0,"videoNums":16,"StreamType":0})");
  ASSERT_EQ(Open(id, "[0]"), R"({"Code":0,"Data":[{"Channel":0,"Code":0}]})"
                             "\n");
  ASSERT_TRUE(WaitEvent(1, 202, 0));
  EXPECT_TRUE(WaitPane(0, Bars));
  int width = 0;
  int height = 0;
  EXPECT_EQ(VaVediGetPlayPicSize(Grid().PaneAt(0)->PlayInstance(), &width, &height), 0);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 120);

  Preview(58, R"({"ShowMode":11})");
  ASSERT_NE(Open(id, "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]").find(R"("Code":0)"),
            std::string::npos);
  for (std::size_t pane = 0; pane < 16; ++pane) {
    SCOPED_TRACE(pane);
    EXPECT_TRUE(WaitPane(pane, Bars));
    EXPECT_EQ(Grid().PaneAt(pane)->HasStream(), true);
  }
  // What a camera does not offer through RTSP is refused as a device
  // refuses it: a parameter page's get says "err".
  ASSERT_EQ(Send(R"({"MainType":33,"Data":{"Page":570,"Type":0,"SubType":1000}})"), "0");
  ASSERT_TRUE(WaitEvent(5, 34));
  EXPECT_EQ(last["Data"]["ParamData"].asString(), "err");
  // A remote test the page waits for (the e-mail test, its stop) gets the
  // refusal as its result at once; the others answer 0.
  for (int test : {301, 412}) {
    SCOPED_TRACE(test);
    ASSERT_EQ(Send(R"({"MainType":41,"SubType":)" + std::to_string(test) + R"(,"Data":{"ID":)" +
                   std::to_string(id) + R"(,"RemoteTestData":{"SMTP":"mail"}}})"),
              "1");
    ASSERT_TRUE(WaitEvent(7, test, -1, std::chrono::seconds(2)));
    EXPECT_EQ(last["Data"]["RetVal"].asInt(), -1);
    EXPECT_NE(last["Data"]["RetMsg"].asString().find("camera"), std::string::npos);
  }
  EXPECT_EQ(Send(R"({"MainType":41,"SubType":302,"Data":{"ID":)" + std::to_string(id) +
                 R"(,"RemoteTestData":{}}})"),
            "0");
  // Closing waits for no camera.
  const auto closing = Clock::now();
  Preview(7, R"({"chnArr":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})");
  EXPECT_LT(Clock::now() - closing, std::chrono::seconds(1));
}

// The stream type switches the pane to the other address; a picture whose
// size is odd, and one whose size changes, shows whole.
TEST_F(CameraLiveTest, MainAndSubStreamsAndPicturesOfAnySize) {
  RtspCamera camera({Stream("/main").Size(330, 186).Resize(1.5, 480, 272),
                     Stream("/sub").Codec("mjpeg").Size(160, 96).Pattern("red")});
  AddCamera(camera, "/main", "/sub");
  const int id = LoginCamera();
  CreateGrid(R"({"showMode":1,"StreamType":0})");
  ASSERT_NE(Open(id, "[0]").find(R"("Code":0)"), std::string::npos);
  EXPECT_TRUE(WaitPane(0, Bars));
  ASSERT_EQ(Preview(8, R"({"ID":1,"chnArr":[0],"StreamTypeArr":[1]})"), "0");
  EXPECT_TRUE(WaitPane(0, Filled(RGB(255, 0, 0))));
  ASSERT_EQ(Preview(8, R"({"ID":1,"chnArr":[0],"StreamTypeArr":[0]})"), "0");
  EXPECT_TRUE(WaitPane(0, Bars));
  // The camera's new size, shown whole.
  const VaVediHandle instance = Grid().PaneAt(0)->PlayInstance();
  int width = 0;
  int height = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (width != 480 && Clock::now() < deadline) {
    VaVediGetPlayPicSize(instance, &width, &height);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(width, 480);
  EXPECT_EQ(height, 272);
  EXPECT_TRUE(WaitPane(0, Bars));
  Preview(7, R"({"chnArr":[0]})");
}

// A camera that goes away: the pane hears 203 and shows its idle look; the
// stream tries again by itself, and once the camera is back the page hears
// 201 and 202 and the picture returns, with no request. The log says so,
// and names no credentials.
TEST_F(CameraLiveTest, ALostCameraShowsTheIdleLookAndComesBackByItself) {
  DiagLogFile log;
  RtspCamera camera(RtspCamera::Config({Stream("/ch1")}).Auth("digest", "admin", "Zq9:pw"));
  AddCamera(camera, "/ch{channel}");
  const int id = LoginCamera("admin", "Zq9:pw");
  CreateGrid(R"({"showMode":1,"StreamType":0,"videoColor":{"r":0,"g":0,"b":160,"a":255}})");
  ASSERT_NE(Open(id, "[0]").find(R"("Code":0)"), std::string::npos);
  ASSERT_TRUE(WaitEvent(1, 202, 0));
  EXPECT_TRUE(WaitPane(0, Bars));

  camera.Stop();
  ASSERT_TRUE(WaitEvent(1, 203, 0, std::chrono::seconds(5)));
  EXPECT_TRUE(WaitPane(0, Filled(RGB(0, 0, 160))));
  ASSERT_TRUE(camera.Start());
  ASSERT_TRUE(WaitEvent(1, 201, 0));
  ASSERT_TRUE(WaitEvent(1, 202, 0));
  EXPECT_TRUE(WaitPane(0, Bars));
  Preview(7, R"({"chnArr":[0]})");
  ASSERT_EQ(Send(R"({"MainType":46,"Data":{"ID":1}})"), "0");
  const std::string text = log.Text();
  EXPECT_NE(text.find("cam (127.0.0.1): channel 1 main stream lost"), std::string::npos) << text;
  EXPECT_EQ(text.find("Zq9"), std::string::npos) << text;
}

// A snapshot is the camera's last picture at its own size, in the format
// of the snapshot file type.
TEST_F(CameraLiveTest, SnapshotsAreTheLastPictureAtItsOwnSize) {
  RtspCamera camera({Stream("/ch1").Size(320, 180)});
  AddCamera(camera, "/ch{channel}");
  const int id = LoginCamera();
  CreateGrid(R"({"showMode":1,"StreamType":0})");
  ASSERT_NE(Open(id, "[0]").find(R"("Code":0)"), std::string::npos);
  ASSERT_TRUE(WaitPane(0, Bars));
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    ASSERT_NE(Settings(4, type).find(R"("Code":0)"), std::string::npos);
    Json::Value reply;
    Json::Reader().parse(Preview(9, R"({"chArr":[0]})"), reply);
    const std::string url = reply["Data"][0]["Url"].asString();
    EXPECT_EQ(url.substr(url.size() - 4), std::string(type == 0   ? ".bmp"
                                                      : type == 1 ? ".png"
                                                                  : ".jpg"));
    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(FileOf(url).c_str(), &error);
    ASSERT_TRUE(picture) << url << ": " << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(picture), 320);
    EXPECT_EQ(gdk_pixbuf_get_height(picture), 180);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const guchar* bytes = gdk_pixbuf_get_pixels(picture);
    EXPECT_TRUE(ShowsBars(
        [&](int x, int y) {
          const guchar* p = bytes + y * stride + x * channels;
          return RGB(p[0], p[1], p[2]);
        },
        0, 0, 320, 180));
    g_object_unref(picture);
  }
  Preview(7, R"({"chnArr":[0]})");
}

// Local recordings hold the camera's stream as it came, in a file ordinary
// players open: its codec, decoding clean, as long as the frames recorded
// from the key frame before the start to the stop. H.265 goes into MP4
// whatever the name; the native type holds the frames as received.
TEST_F(CameraLiveTest, RecordingsHoldTheStreamAsItCame) {
  RtspCamera camera({Stream("/ch1").BFrames(2).Rate(10, 5), Stream("/ch2").Codec("h265"),
                     Stream("/ch3").Codec("mjpeg")});
  AddCamera(camera, "/ch{channel}");
  const int id = LoginCamera();
  CreateGrid(R"({"showMode":1,"StreamType":0})");
  ASSERT_NE(Open(id, "[0,1,2]").find(R"("Code":0)"), std::string::npos);
  for (std::size_t pane = 0; pane < 3; ++pane) ASSERT_TRUE(WaitPane(pane, Bars)) << pane;

  struct Expected {
    std::size_t pane;
    int recFileType;
    const char* extension;
    const char* format;  // as FFmpeg names the demuxer; "" for the native frames
    const char* codec;
  };
  const Expected cases[] = {
      {0, 2, ".avi", "avi", "h264"},
      {1, 2, ".avi", "mov,mp4,m4a,3gp,3g2,mj2", "hevc"},
      {2, 2, ".avi", "avi", "mjpeg"},
      {0, 4, ".mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264"},
      {0, 1, "", "", ""},
  };
  for (int type : {2, 4, 1}) {
    ASSERT_NE(Settings(type, 1).find(R"("Code":0)"), std::string::npos);
    std::string panes;
    for (const Expected& c : cases)
      if (c.recFileType == type) panes += (panes.empty() ? "" : ",") + std::to_string(c.pane);
    const auto start = Clock::now();
    ASSERT_NE(Preview(10, R"({"Record":true,"chArr":[)" + panes + "]}").find(R"("Code":0)"),
              std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    Json::Value stopped;
    Json::Reader().parse(Preview(10, R"({"Record":false,"chArr":[)" + panes + "]}"), stopped);
    const double recorded = std::chrono::duration<double>(Clock::now() - start).count();
    for (const Expected& c : cases) {
      if (c.recFileType != type) continue;
      SCOPED_TRACE(std::to_string(c.pane) + " " + std::to_string(type));
      ASSERT_TRUE(WaitRecordEnd(c.pane));
      std::string url;
      for (const Json::Value& entry : stopped["Data"])
        if (entry["Channel"].asUInt() == c.pane) url = entry["Url"].asString();
      ASSERT_EQ(url.substr(url.size() - std::string(c.extension).size()), c.extension);
      const std::string path = FileOf(url);
      if (*c.format == 0) {
        // The player's own frames, as received: camera frames from a key frame.
        const std::string bytes = ReadWholeFile(path);
        std::size_t at = 0;
        int frames = 0;
        for (DaDedCameraFrameHeader h; at + sizeof h <= bytes.size(); ++frames) {
          std::memcpy(&h, bytes.data() + at, sizeof h);
          const std::size_t length = sizeof h + h.payloadLength;
          ASSERT_LE(at + length, bytes.size());
          ASSERT_EQ(DaDedCameraFrameParse(bytes.data() + at, static_cast<unsigned>(length), &h), 1);
          if (frames == 0) {
            EXPECT_EQ(h.keyFrame, 1);
          }
          EXPECT_EQ(h.codec, DADED_CODEC_H264);
          at += length;
        }
        EXPECT_EQ(at, bytes.size());
        EXPECT_GE(frames, 18);
        continue;
      }
      int pictures = 0;
      video_reader::Options options;
      options.pictures = [&](const std::uint32_t*, int, int) { return ++pictures > 0; };
      const auto file = video_reader::Read(path, options);
      ASSERT_TRUE(file) << path;
      EXPECT_EQ(file->format, c.format);
      EXPECT_EQ(file->codec, c.codec);
      EXPECT_EQ(file->width, 176);
      EXPECT_EQ(file->height, 144);
      // Every frame decodes; the file lasts as long as its frames at the
      // camera's 10 a second, from the key frame before the start (at most
      // half a second before it here) to the stop.
      EXPECT_NEAR(file->seconds, pictures / 10.0, 0.101);
      EXPECT_GE(file->seconds, recorded - 0.5);
      EXPECT_LE(file->seconds, recorded + 1.0);
    }
  }
  Preview(7, R"({"chnArr":[0,1,2]})");
}

// Pictures in four slices (the parameter sets sent again before each slice
// of a key picture) show whole, without the bands of a picture decoded in
// pieces, and their MP4 recording holds a sample per picture at the
// camera's rate, its times growing. A camera whose clock stands still gets
// recordings as long as their frames.
TEST_F(CameraLiveTest, SlicedPicturesAndAStandingClockPlayAndRecordWhole) {
  RtspCamera camera({Stream("/ch1").Size(1280, 720).Rate(25, 25).Slices(4),
                     Stream("/ch2").Size(640, 360).Rate(25, 25).Slices(4).Codec("h265"),
                     Stream("/ch3").Rate(25, 25).StandingClock()});
  AddCamera(camera, "/ch{channel}");
  const int id = LoginCamera();
  CreateGrid(R"({"showMode":1,"StreamType":0})");
  ASSERT_NE(Settings(4, 1).find(R"("Code":0)"), std::string::npos);
  ASSERT_NE(Open(id, "[0,1,2]").find(R"("Code":0)"), std::string::npos);
  // The bars across the lower slices too, picture after picture over more
  // than a key frame's interval.
  const auto whole = [](const kyplat::Pixels& p) {
    for (const double row : {0.55, 0.7, 0.85}) {
      // ShowsBars looks at three quarters of the height it is given.
      const int y = static_cast<int>(row * p.height);
      if (p.height < 8 ||
          !ShowsBars([&](int x, int) { return p.ColorAt(x, y); }, 0, 0, p.width, p.height))
        return false;
    }
    return true;
  };
  for (std::size_t pane = 0; pane < 3; ++pane) ASSERT_TRUE(WaitPane(pane, whole)) << pane;
  for (int i = 0; i < 15; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kyplat::PumpUntilIdle();
    for (std::size_t pane = 0; pane < 2; ++pane)
      EXPECT_TRUE(whole(kyplat::RenderWindowPixels(Grid().PaneAt(pane)->RenderWindow())))
          << pane << " " << i;
  }

  const auto start = Clock::now();
  ASSERT_NE(Preview(10, R"({"Record":true,"chArr":[0,1,2]})").find(R"("Code":0)"),
            std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  Json::Value stopped;
  Json::Reader().parse(Preview(10, R"({"Record":false,"chArr":[0,1,2]})"), stopped);
  const double recorded = std::chrono::duration<double>(Clock::now() - start).count();
  for (std::size_t pane = 0; pane < 3; ++pane) {
    SCOPED_TRACE(pane);
    ASSERT_TRUE(WaitRecordEnd(pane));
    video_reader::Options options;
    options.packets = true;
    const auto file = video_reader::Read(
        FileOf(stopped["Data"][static_cast<Json::ArrayIndex>(pane)]["Url"].asString()), options);
    ASSERT_TRUE(file);
    const double samples = static_cast<double>(file->packets.size());
    EXPECT_NEAR(samples / file->seconds, 25, 1.5);
    EXPECT_GE(file->seconds, recorded - 0.2);
    EXPECT_LE(file->seconds, recorded + 1.2);
    for (std::size_t i = 1; i < file->packetDts.size(); ++i)
      EXPECT_GT(file->packetDts[i], file->packetDts[i - 1]) << i;
  }
  Preview(7, R"({"chnArr":[0,1,2]})");
}

// A recording that the camera's loss interrupts ends whole and says so;
// once the picture is back it goes on in a new file (as a split: the page
// hears Record 1 again), and the log says what happened. A stop while the
// camera is away answers with the ended file, and nothing goes on.
TEST_F(CameraLiveTest, ALostCameraEndsItsRecordingWholeAndItGoesOnWhenThePictureIsBack) {
  DiagLogFile log;
  RtspCamera camera({Stream("/ch1")});
  AddCamera(camera, "/ch{channel}");
  const int id = LoginCamera();
  CreateGrid(R"({"showMode":1,"StreamType":0})");
  ASSERT_NE(Settings(4, 1).find(R"("Code":0)"), std::string::npos);
  ASSERT_NE(Open(id, "[0]").find(R"("Code":0)"), std::string::npos);
  ASSERT_TRUE(WaitPane(0, Bars));
  ASSERT_NE(Preview(10, R"({"Record":true,"chArr":[0]})").find(R"("Code":0)"), std::string::npos);
  ASSERT_TRUE(WaitEvent(1, 50002, 0));
  EXPECT_EQ(last["Data"]["Record"].asInt(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  camera.Stop();
  ASSERT_TRUE(WaitRecordEnd(0, std::chrono::seconds(8)));
  ASSERT_TRUE(camera.Start());
  ASSERT_TRUE(WaitEvent(1, 50002, 0, std::chrono::seconds(20),
                        [](const Json::Value& e) { return e["Data"]["Record"].asInt() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Json::Value piece;
  Json::Reader().parse(Preview(10, R"({"Record":false,"chArr":[0]})"), piece);
  ASSERT_EQ(piece["Data"][0]["Code"].asInt(), 0);
  ASSERT_TRUE(WaitRecordEnd(0));
  int pieces = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::filesystem::path(FileOf(piece["Data"][0]["Url"].asString())).parent_path())) {
    if (entry.path().extension() != ".mp4") continue;
    ++pieces;
    const auto file = video_reader::Read(entry.path().string());
    ASSERT_TRUE(file) << entry.path();
    EXPECT_GT(file->seconds, 1.0) << entry.path();
  }
  EXPECT_EQ(pieces, 2);
  const std::string text = log.Text();
  EXPECT_NE(text.find("local recording of pane 0 ended with its stream's picture"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("local recording of pane 0 goes on in"), std::string::npos) << text;

  ASSERT_NE(Preview(10, R"({"Record":true,"chArr":[0]})").find(R"("Code":0)"), std::string::npos);
  ASSERT_TRUE(WaitEvent(1, 50002, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  camera.Stop();
  ASSERT_TRUE(WaitRecordEnd(0, std::chrono::seconds(8)));
  Json::Value stopped;
  Json::Reader().parse(Preview(10, R"({"Record":false,"chArr":[0]})"), stopped);
  EXPECT_EQ(stopped["Data"][0]["Code"].asInt(), 0);
  const auto file = video_reader::Read(FileOf(stopped["Data"][0]["Url"].asString()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->codec, "h264");
  EXPECT_GT(file->seconds, 1.0);
  while (WaitEvent(1, 202, 0, std::chrono::milliseconds(0))) {
  }
  ASSERT_TRUE(camera.Start());
  ASSERT_TRUE(WaitEvent(1, 202, 0));
  EXPECT_FALSE(WaitEvent(1, 50002, 0, std::chrono::milliseconds(500)));
  Preview(7, R"({"chnArr":[0]})");
}

// A stream whose pictures would take more than every camera's decoders may
// hold (8K asking its decoder to keep 16 reference pictures, 1.2 GB or more) is
// lost with its reason before it decodes: the page hears 203, the log says
// why, and the stream is not taken up again while the camera sends the same.
// One of a few references at the same size plays on.
TEST_F(CameraLiveTest, AStreamWhosePicturesTakeTooMuchIsLostWithItsReason) {
  Json::Value config;
  for (const int refs : {4, 16}) {
    Json::Value& path = config["paths"]["/refs" + std::to_string(refs)];
    path["do"] = "play";
    path["width"] = 7680;
    path["height"] = 4320;
    path["fps"] = 25;
    path["refs"] = refs;
  }
  HostileCamera camera(config);
  ASSERT_GT(camera.Port(), 0);
  AddCamera(camera.Port(), "/refs16", "/refs4", 1);
  DiagLogFile log;
  const int id = LoginCamera();
  CreateGrid(R"({"showMode":1,"StreamType":0,"videoColor":{"r":0,"g":0,"b":160,"a":255}})");
  ASSERT_NE(Open(id, "[0]").find(R"("Code":0)"), std::string::npos);
  ASSERT_TRUE(WaitEvent(1, 202, 0));
  ASSERT_TRUE(WaitEvent(1, 203, 0));
  const std::string reason =
      "to decode (17 pictures of 7680 x 4320, keeping 16 for reference), more than the ";
  EXPECT_TRUE(WaitPane(0, Filled(RGB(0, 0, 160))));
  EXPECT_EQ(TimesSaid(log.Text(), "channel 1 main stream lost (203): the camera's stream needs "),
            1u)
      << log.Text();
  EXPECT_EQ(TimesSaid(log.Text(), reason), 1u) << log.Text();
  EXPECT_EQ(TimesSaid(log.Text(), " MB free of the 640 MB all cameras' pictures share; trying"), 1u)
      << log.Text();
  // Tried again, refused at once: the page hears the try, not the stream.
  ASSERT_TRUE(WaitEvent(1, 201, 0, std::chrono::seconds(5)));
  EXPECT_FALSE(WaitEvent(1, 202, 0, std::chrono::milliseconds(1000)));

  ASSERT_EQ(Preview(8, R"({"ID":1,"chnArr":[0],"StreamTypeArr":[1]})"), "0");
  ASSERT_TRUE(WaitEvent(1, 202, 0));
  VaVediTestInstanceInfo info{};
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline &&
         VaVediTestGetInstanceInfo(Grid().PaneAt(0)->PlayInstance(), &info) == 1 &&
         info.framesRendered < 12) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GE(info.framesRendered, 12u);
  EXPECT_FALSE(WaitEvent(1, 203, 0, std::chrono::milliseconds(0)));
  EXPECT_TRUE(WaitPane(0, Filled(RGB(128, 128, 128))));
  Preview(7, R"({"chnArr":[0]})");
}

// Every camera's decoders share one memory budget, whatever the number of
// panes: of three channels of 8K keeping 4 reference pictures each (about
// 490 MB each), one plays and the others are lost with the budget's reason
// while it plays on. What the decoders hold never passes the budget, and is
// all given back once the panes close.
TEST_F(CameraLiveTest, AllCamerasShareOneMemoryBudget) {
  Json::Value config;
  for (int channel = 1; channel <= 3; ++channel) {
    Json::Value& path = config["paths"]["/ch" + std::to_string(channel)];
    path["do"] = "play";
    path["width"] = 7680;
    path["height"] = 4320;
    path["fps"] = 10;
    path["refs"] = 4;
  }
  HostileCamera camera(config);
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  ASSERT_NE(codecs, nullptr);
  DiagLogFile log;
  const int id = LoginHostile(camera, 3);
  ASSERT_NE(Open(id, "[0,1,2]").find(R"("Code":0)"), std::string::npos);
  std::vector<int> lost;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WaitEvent(1, 203, -1, std::chrono::seconds(40))) << log.Text();
    lost.push_back(last["Data"]["Channel"].asInt());
    EXPECT_LE(codecs->pictureMemory(), kysim::kCameraPictureBudget);
  }
  int playing = 0;
  while (playing == lost[0] || playing == lost[1]) ++playing;
  VaVediTestInstanceInfo info{};
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline &&
         VaVediTestGetInstanceInfo(Grid().PaneAt(static_cast<std::size_t>(playing))->PlayInstance(),
                                   &info) == 1 &&
         info.framesRendered < 10) {
    EXPECT_LE(codecs->pictureMemory(), kysim::kCameraPictureBudget);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GE(info.framesRendered, 10u);
  EXPECT_FALSE(WaitEvent(1, 203, playing, std::chrono::milliseconds(0)));
  EXPECT_EQ(TimesSaid(log.Text(), "MB all cameras' pictures share"), 2u) << log.Text();
  CloseAndExpectBudgetBack(codecs, "[0,1,2]");
}

// A frame that never ends takes from the same budget as the decoders'
// pictures: where an 8K stream keeping 8 reference pictures and a 1080p one
// keeping 6 hold most of it, a camera that sends a frame without its end in
// another pane is lost with the budget's reason long before the largest
// frame a camera may send, while the others play on.
TEST_F(CameraLiveTest, AFrameThatNeverEndsTakesFromTheSameBudget) {
  Json::Value config;
  config["paths"]["/ch1"]["do"] = "play";
  config["paths"]["/ch1"]["width"] = 7680;
  config["paths"]["/ch1"]["height"] = 4320;
  config["paths"]["/ch1"]["fps"] = 2;
  config["paths"]["/ch1"]["refs"] = 8;
  config["paths"]["/ch2"]["do"] = "play";
  config["paths"]["/ch2"]["width"] = 1920;
  config["paths"]["/ch2"]["height"] = 1080;
  config["paths"]["/ch2"]["fps"] = 2;
  config["paths"]["/ch2"]["refs"] = 6;
  config["paths"]["/ch3"]["do"] = "fragment";
  HostileCamera camera(config);
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  ASSERT_NE(codecs, nullptr);
  DiagLogFile log;
  const int id = LoginHostile(camera, 3);
  // Each holds what it reserved once its first picture showed.
  std::size_t least = 500u << 20;
  for (const char* pane : {"[0]", "[1]"}) {
    const int index = pane[1] - '0';
    ASSERT_NE(Open(id, pane).find(R"("Code":0)"), std::string::npos);
    ASSERT_TRUE(WaitEvent(1, 202, index, std::chrono::seconds(40))) << log.Text();
    const auto reserved = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < reserved && codecs->pictureMemory() < least)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(codecs->pictureMemory(), least);
    least = codecs->pictureMemory() + (16u << 20);
  }

  ASSERT_NE(Open(id, "[2]").find(R"("Code":0)"), std::string::npos);
  ASSERT_TRUE(WaitEvent(1, 203, 2, std::chrono::seconds(20))) << log.Text();
  EXPECT_LE(codecs->pictureMemory(), kysim::kCameraPictureBudget);
  EXPECT_EQ(TimesSaid(log.Text(), "channel 3 main stream lost (203): the camera sent "), 1u)
      << log.Text();
  EXPECT_EQ(TimesSaid(log.Text(), " MB of a frame without its end, more than the "), 1u)
      << log.Text();
  // The 8K stream plays on.
  VaVediTestInstanceInfo info{};
  ASSERT_EQ(VaVediTestGetInstanceInfo(Grid().PaneAt(0)->PlayInstance(), &info), 1);
  const auto before = info.framesRendered;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline &&
         VaVediTestGetInstanceInfo(Grid().PaneAt(0)->PlayInstance(), &info) == 1 &&
         info.framesRendered < before + 2) {
    kyplat::PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GE(info.framesRendered, before + 2);
  EXPECT_FALSE(WaitEvent(1, 203, 0, std::chrono::milliseconds(0)));
  EXPECT_FALSE(WaitEvent(1, 203, 1, std::chrono::milliseconds(0)));
  CloseAndExpectBudgetBack(codecs, "[0,1,2]");
}

// A large frame is counted where FFmpeg keeps it while the stream plays:
// its parser's buffer, which held it while it came (twice its bytes: the
// buffer grows by copies), and its decoder's copy of the largest frame it
// was given.
TEST_F(CameraLiveTest, ALargeFrameIsCountedWhereFfmpegKeepsIt) {
  constexpr std::size_t kPad = 8u << 20;
  Json::Value config;
  config["paths"]["/ch1"]["do"] = "play";
  config["paths"]["/ch1"]["pad"] = static_cast<Json::UInt64>(kPad);
  HostileCamera camera(config);
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  ASSERT_NE(codecs, nullptr);
  const int id = LoginHostile(camera, 1);
  ASSERT_NE(Open(id, "[0]").find(R"("Code":0)"), std::string::npos);
  ASSERT_TRUE(WaitEvent(1, 202, 0, std::chrono::seconds(40)));
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline && codecs->pictureMemory() < 3 * kPad)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(codecs->pictureMemory(), 3 * kPad);
  CloseAndExpectBudgetBack(codecs, "[0]");
}

}  // namespace
