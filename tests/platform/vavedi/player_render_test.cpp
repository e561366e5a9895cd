// Rendering: the test card in the bound window, the draw callback after it on
// the render thread, and no render left once a stop or destroy returned.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "tests/platform/vavedi/render_test_support.h"

namespace vavedi_render_test {
namespace {

using RenderTest = PlayerTest;

int RectOf(const int rect[4], int i) { return rect[i]; }

TEST_F(RenderTest, FramesAreDrawnAsCardsOfTheirChannelAndNumber) {
  NoticeWindow window(480, 270);
  const VaVediHandle instance = Playing(window.GetSafeHwnd());
  for (uint32_t n = 10; n < 13; ++n)
    ASSERT_EQ(Input(instance, MakeFrame({.channel = 5, .frameNumber = n})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 3, kWaitMs), 1);

  const kyplat::Pixels pixels = kyplat::RenderWindowPixels(window.GetSafeHwnd());
  ASSERT_EQ(pixels.width, 480);
  EXPECT_EQ(pixels.ColorAt(477, 2), VaVediTestCardColour(5));
  EXPECT_EQ(pixels.ColorAt(2, 2), VaVediTestCardColour(5));
  const int whole[4] = {0, 0, 480, 270};
  const ReadBack back = ReadCardAt(pixels, whole);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.card.channel, 5u);
  EXPECT_EQ(back.card.frameNumber, 12u);
  const VaVediTestInstanceInfo info = Info(instance);
  EXPECT_EQ(info.framesDrawn, 3u);
  EXPECT_EQ(info.lastFrameNumber, 12u);
  EXPECT_NE(VaVediTestCardColour(5), VaVediTestCardColour(6));
}

// With moving pictures on, the window shows a picture whose every pixel
// changes from frame to frame (but where the card's lines and bands lie),
// also when the player copies only what changed into the window; the card
// stays readable. Plain cards change in a few places only.
TEST_F(RenderTest, MovingPicturesChangeAlmostEveryPixelAndKeepTheCard) {
  const struct {
    bool moving;
    double minChanged, maxChanged;
  } cases[] = {{false, 0.0, 0.3}, {true, 0.8, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moving ? "moving" : "card");
    VaVediTestSetMovingPictures(c.moving ? 1 : 0);
    NoticeWindow window(320, 180);
    const VaVediHandle instance = Playing(window.GetSafeHwnd());
    kyplat::Pixels before;
    for (uint32_t n = 1; n <= 4; ++n) {
      ASSERT_EQ(Input(instance, MakeFrame({.channel = 2, .frameNumber = n})), VAVEDI_OK);
      ASSERT_EQ(VaVediTestWaitFramesDone(instance, n, kWaitMs), 1);
      const kyplat::Pixels now = kyplat::RenderWindowPixels(window.GetSafeHwnd());
      const int whole[4] = {0, 0, 320, 180};
      const ReadBack back = ReadCardAt(now, whole);
      ASSERT_TRUE(back.ok) << n;
      EXPECT_EQ(back.card.frameNumber, n);
      if (n > 1) {
        std::size_t changed = 0;
        for (std::size_t i = 0; i < now.argb.size(); ++i) changed += now.argb[i] != before.argb[i];
        const double share = static_cast<double>(changed) / now.argb.size();
        EXPECT_GE(share, c.minChanged) << n;
        EXPECT_LE(share, c.maxChanged) << n;
      }
      before = now;
    }
    VaVediDestroyPlayInstance(instance);
  }
}

// Frames that are not one whole frame are dropped and leave the last card.
TEST_F(RenderTest, BrokenFramesAreDroppedAndCounted) {
  NoticeWindow window(320, 180);
  const VaVediHandle instance = Playing(window.GetSafeHwnd());
  ASSERT_EQ(Input(instance, MakeFrame({.channel = 3, .frameNumber = 1})), VAVEDI_OK);

  struct Case {
    std::string name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  cases.push_back({"garbage", std::vector<uint8_t>(100, 0x41)});
  std::vector<uint8_t> cut = MakeFrame({.channel = 3, .frameNumber = 2});
  cut.resize(cut.size() - 10);
  cases.push_back({"cut", cut});
  std::vector<uint8_t> spoilt = MakeFrame({.channel = 3, .frameNumber = 3});
  spoilt.back() ^= 0xFF;
  cases.push_back({"spoilt payload", spoilt});
  std::vector<uint8_t> header = MakeFrame({.channel = 3, .frameNumber = 4});
  header.resize(20);
  cases.push_back({"short header", header});
  for (const Case& c : cases) ASSERT_EQ(Input(instance, c.data), VAVEDI_OK) << c.name;
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 1 + cases.size(), kWaitMs), 1);

  const VaVediTestInstanceInfo info = Info(instance);
  EXPECT_EQ(info.framesRendered, 1u);
  EXPECT_EQ(info.framesDropped, cases.size());
  EXPECT_EQ(info.lastFrameNumber, 1u);
  const int whole[4] = {0, 0, 320, 180};
  const ReadBack back = ReadCardAt(kyplat::RenderWindowPixels(window.GetSafeHwnd()), whole);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.card.frameNumber, 1u);
}

// Stretched, the card fills the window; keeping the aspect, black bars fill
// what the picture's shape leaves over.
TEST_F(RenderTest, KeepAspectLetterboxes) {
  struct Case {
    std::string name;
    uint16_t width, height;
    int expected[4];
  };
  const Case cases[] = {
      {"wide picture: bars above and below", 1920, 1080, {0, 37, 400, 262}},
      {"tall picture: bars left and right", 1080, 1920, {116, 0, 284, 300}},
      {"same shape: no bars", 800, 600, {0, 0, 400, 300}},
  };
  NoticeWindow window(400, 300);
  const VaVediHandle instance = Playing(window.GetSafeHwnd());
  uint32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaVediRenderActualProportion(instance, 0);
    ASSERT_EQ(
        Input(instance,
              MakeFrame({.channel = 9, .frameNumber = n++, .width = c.width, .height = c.height})),
        VAVEDI_OK);
    ASSERT_EQ(VaVediTestWaitFramesDone(instance, n, kWaitMs), 1);
    kyplat::Pixels stretched = kyplat::RenderWindowPixels(window.GetSafeHwnd());
    EXPECT_EQ(stretched.ColorAt(200, 1), VaVediTestCardColour(9));
    EXPECT_EQ(stretched.ColorAt(398, 1), VaVediTestCardColour(9));

    VaVediRenderActualProportion(instance, 1);
    ASSERT_EQ(
        Input(instance,
              MakeFrame({.channel = 9, .frameNumber = n++, .width = c.width, .height = c.height})),
        VAVEDI_OK);
    ASSERT_EQ(VaVediTestWaitFramesDone(instance, n, kWaitMs), 1);
    int rect[4];
    VaVediTestPictureRect(400, 300, c.width, c.height, 1, rect);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RectOf(rect, i), c.expected[i]) << i;
    const kyplat::Pixels boxed = kyplat::RenderWindowPixels(window.GetSafeHwnd());
    EXPECT_EQ(boxed.ColorAt(rect[2] - 2, rect[1] + 1), VaVediTestCardColour(9));
    if (rect[1] > 0) {
      EXPECT_EQ(boxed.ColorAt(200, rect[1] - 1), RGB(0, 0, 0));
      EXPECT_EQ(boxed.ColorAt(200, rect[3]), RGB(0, 0, 0));
    }
    if (rect[0] > 0) {
      EXPECT_EQ(boxed.ColorAt(rect[0] - 1, 150), RGB(0, 0, 0));
      EXPECT_EQ(boxed.ColorAt(rect[2], 150), RGB(0, 0, 0));
    }
    const ReadBack back = ReadCardAt(boxed, rect);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.card.frameNumber, n - 1);
  }
}

struct DrawLog {
  std::mutex mu;
  std::vector<std::thread::id> threads;
  std::vector<COLORREF> cornerColours;
  std::vector<int> widths;
  std::vector<int> heights;
  int nullDcs = 0;
};

int RecordDraw(void* dc, int width, int height, void* user, int, int) {
  auto* log = static_cast<DrawLog*>(user);
  const COLORREF corner = GetPixel(static_cast<HDC>(dc), 317, 1);
  std::lock_guard lock(log->mu);
  log->threads.push_back(std::this_thread::get_id());
  log->cornerColours.push_back(corner);
  log->widths.push_back(width);
  log->heights.push_back(height);
  if (!dc) ++log->nullDcs;
  return 0;
}

TEST_F(RenderTest, DrawCallbackRunsOnTheRenderThreadWithThePictureDcAfterTheCard) {
  NoticeWindow window(320, 180);
  DrawLog log;
  const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  VaVediSetPlayWnd(instance, window.GetSafeHwnd());
  ASSERT_EQ(VaVediRegisterDrawFun(instance, RecordDraw, &log), VAVEDI_OK);
  VaVediStartPlay(instance);
  for (uint32_t n = 0; n < 3; ++n)
    ASSERT_EQ(
        Input(instance, MakeFrame({.channel = n, .frameNumber = n, .width = 704, .height = 576})),
        VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 3, kWaitMs), 1);
  VaVediStopPlay(instance);

  std::lock_guard lock(log.mu);
  ASSERT_EQ(log.threads.size(), 3u);
  EXPECT_EQ(log.nullDcs, 0);
  for (uint32_t n = 0; n < 3; ++n) {
    EXPECT_NE(log.threads[n], std::this_thread::get_id());
    EXPECT_EQ(log.threads[n], log.threads[0]);
    // The picture already holds this frame's card when the callback runs.
    EXPECT_EQ(log.cornerColours[n], VaVediTestCardColour(n)) << n;
    // The picture area's size on the window, not the stream's.
    EXPECT_EQ(log.widths[n], 320);
    EXPECT_EQ(log.heights[n], 180);
  }
  EXPECT_EQ(Info(instance).drawCalls, 3u);
}

// Marks the corners of the area the callback is given.
int MarkCorners(void* dc, int width, int height, void* user, int, int) {
  auto* log = static_cast<DrawLog*>(user);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
  const RECT corners[] = {{0, 0, 6, 6}, {width - 6, height - 6, width, height}};
  for (const RECT& r : corners) FillRect(static_cast<HDC>(dc), &r, brush);
  DeleteObject(brush);
  std::lock_guard lock(log->mu);
  log->widths.push_back(width);
  log->heights.push_back(height);
  return 0;
}

// The callback draws in the picture area, whatever the stream's size: an
// overlay in a 704 x 576 reference space lands on the picture of a 1280 x
// 720 window, stretched or between the bars.
TEST_F(RenderTest, DrawCallbackGetsThePictureAreaOfTheWindow) {
  const struct {
    bool keepAspect;
    RECT area;
  } cases[] = {{false, {0, 0, 1280, 720}}, {true, {200, 0, 1080, 720}}};
  NoticeWindow window(1280, 720);
  DrawLog log;
  const VaVediHandle instance = Playing(window.GetSafeHwnd());
  ASSERT_EQ(VaVediRegisterDrawFun(instance, MarkCorners, &log), VAVEDI_OK);
  uint32_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keepAspect ? "keep aspect" : "stretched");
    VaVediRenderActualProportion(instance, c.keepAspect ? 1 : 0);
    ASSERT_EQ(
        Input(instance, MakeFrame({.channel = 4, .frameNumber = n++, .width = 704, .height = 576})),
        VAVEDI_OK);
    ASSERT_EQ(VaVediTestWaitFramesDone(instance, n, kWaitMs), 1);
    {
      std::lock_guard lock(log.mu);
      ASSERT_EQ(log.widths.size(), n);
      EXPECT_EQ(log.widths.back(), c.area.right - c.area.left);
      EXPECT_EQ(log.heights.back(), c.area.bottom - c.area.top);
    }
    const kyplat::Pixels pixels = kyplat::RenderWindowPixels(window.GetSafeHwnd());
    EXPECT_EQ(pixels.ColorAt(c.area.left + 1, c.area.top + 1), RGB(255, 0, 255));
    EXPECT_EQ(pixels.ColorAt(c.area.right - 2, c.area.bottom - 2), RGB(255, 0, 255));
    EXPECT_EQ(pixels.ColorAt(c.area.left + 8, c.area.top + 8), VaVediTestCardColour(4));
  }
}

// A draw callback that waits until the test lets it go.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false;
  bool open = false;
  std::atomic<int> calls{0};
  std::atomic<bool> returned{false};
};

int HeldDraw(void*, int, int, void* user, int, int) {
  auto* gate = static_cast<Gate*>(user);
  gate->calls.fetch_add(1);
  std::unique_lock lock(gate->mu);
  gate->entered = true;
  gate->cv.notify_all();
  gate->cv.wait(lock, [&] { return gate->open; });
  gate->returned.store(true);
  return 0;
}

TEST_F(RenderTest, StopReturnsOnlyAfterTheRunningDrawCallbackAndNoneAfter) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "stop");
    NoticeWindow window(320, 180);
    Gate gate;
    const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
    VaVediSetPlayWnd(instance, window.GetSafeHwnd());
    VaVediRegisterDrawFun(instance, HeldDraw, &gate);
    VaVediStartPlay(instance);
    for (uint32_t n = 0; n < 4; ++n)
      ASSERT_EQ(Input(instance, MakeFrame({.frameNumber = n})), VAVEDI_OK);
    {
      std::unique_lock lock(gate.mu);
      ASSERT_TRUE(
          gate.cv.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return gate.entered; }));
    }
    std::atomic<bool> stopReturned{false};
    bool callbackDoneAtReturn = false;
    std::thread stopper([&] {
      if (destroy)
        VaVediDestroyPlayInstance(instance);
      else
        VaVediStopPlay(instance);
      callbackDoneAtReturn = gate.returned.load();
      stopReturned.store(true);
    });
    ASSERT_EQ(VaVediTestWaitStopWaiting(instance, kWaitMs), 1);
    EXPECT_FALSE(stopReturned.load());
    {
      std::lock_guard lock(gate.mu);
      gate.open = true;
    }
    gate.cv.notify_all();
    stopper.join();
    EXPECT_TRUE(callbackDoneAtReturn);
    // The three buffered frames were thrown away with the stop.
    EXPECT_EQ(gate.calls.load(), 1);
    EXPECT_EQ(Input(instance, MakeFrame({.frameNumber = 9})), VAVEDI_E_FAIL);
    EXPECT_EQ(gate.calls.load(), 1);
    if (!destroy) {
      EXPECT_EQ(Info(instance).playing, 0);
      VaVediDestroyPlayInstance(instance);
    }
  }
}

// What the callback draws is part of the picture when it is shown: a look
// at the window while the callback runs waits for the frame's paint to end,
// and then sees the frame whole.
TEST_F(RenderTest, NoPictureIsShownBeforeItsDrawCallbackRan) {
  NoticeWindow window(320, 180);
  Gate gate;
  const VaVediHandle instance = Playing(window.GetSafeHwnd());
  VaVediRegisterDrawFun(instance, HeldDraw, &gate);
  ASSERT_EQ(Input(instance, MakeFrame({.channel = 2, .frameNumber = 7})), VAVEDI_OK);
  {
    std::unique_lock lock(gate.mu);
    ASSERT_TRUE(
        gate.cv.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return gate.entered; }));
  }
  const std::size_t waitingBefore = kyplat::PictureLooksWaiting();
  std::atomic<bool> looked{false};
  kyplat::Pixels seen;
  std::thread look([&] {
    seen = kyplat::RenderWindowPixels(window.GetSafeHwnd());
    looked = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (kyplat::PictureLooksWaiting() == waitingBefore && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  EXPECT_GT(kyplat::PictureLooksWaiting(), waitingBefore) << "the look does not wait";
  EXPECT_FALSE(looked.load());
  {
    std::lock_guard lock(gate.mu);
    gate.open = true;
  }
  gate.cv.notify_all();
  look.join();
  const int whole[4] = {0, 0, 320, 180};
  const ReadBack shown = ReadCardAt(seen, whole);
  ASSERT_TRUE(shown.ok);
  EXPECT_EQ(shown.card.frameNumber, 7u);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 1, kWaitMs), 1);
  VaVediDestroyPlayInstance(instance);
}

// The draw callback may stop or destroy its own instance: that cannot wait
// for itself, so it must neither hang nor free what the render thread uses.
// A stopped instance plays again after a new start.
struct SelfStop {
  VaVediHandle instance = 0;
  bool destroy = false;
  std::atomic<int> calls{0};
  std::promise<int> result;
};

int StopFromCallback(void*, int, int, void* user, int, int) {
  auto* s = static_cast<SelfStop*>(user);
  if (s->calls.fetch_add(1) > 0) return 0;
  s->result.set_value(s->destroy ? VaVediDestroyPlayInstance(s->instance)
                                 : VaVediStopPlay(s->instance));
  return 0;
}

TEST_F(RenderTest, StopOrDestroyFromTheDrawCallbackAndRestart) {
  NoticeWindow window(160, 90);
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "stop");
    SelfStop self;
    self.destroy = destroy;
    self.instance = Playing(window.GetSafeHwnd());
    VaVediRegisterDrawFun(self.instance, StopFromCallback, &self);
    ASSERT_EQ(Input(self.instance, MakeFrame({.frameNumber = 0})), VAVEDI_OK);
    std::future<int> done = self.result.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    EXPECT_EQ(done.get(), VAVEDI_OK);
    EXPECT_EQ(Input(self.instance, MakeFrame({.frameNumber = 1})), VAVEDI_E_FAIL);
    EXPECT_EQ(self.calls.load(), 1);
    if (destroy) {
      EXPECT_EQ(VaVediTestInstanceKind(self.instance), 0);
      continue;
    }
    VaVediRegisterDrawFun(self.instance, nullptr, nullptr);
    ASSERT_EQ(VaVediStartPlay(self.instance), VAVEDI_OK);
    EXPECT_EQ(Info(self.instance).playing, 1);
    ASSERT_EQ(Input(self.instance, MakeFrame({.frameNumber = 2})), VAVEDI_OK);
    ASSERT_EQ(VaVediTestWaitFramesDone(self.instance, 2, kWaitMs), 1);
    EXPECT_EQ(Info(self.instance).lastFrameNumber, 2u);
    EXPECT_EQ(self.calls.load(), 1);
    VaVediDestroyPlayInstance(self.instance);
  }
}

// A feeding thread (the device library's stream thread) races with the
// destroy on this thread: it is answered, never crashes, and stops counting.
TEST_F(RenderTest, DestroyWhilePlayingAndFeeding) {
  NoticeWindow window(160, 90);
  std::atomic<int> draws{0};
  for (int round = 0; round < 10; ++round) {
    const VaVediHandle instance = Playing(window.GetSafeHwnd());
    VaVediRegisterDrawFun(
        instance,
        [](void*, int, int, void* user, int, int) {
          static_cast<std::atomic<int>*>(user)->fetch_add(1);
          return 0;
        },
        &draws);
    std::atomic<bool> refused{false};
    std::thread feeder([&] {
      const std::vector<uint8_t> frame = MakeFrame({.channel = 1});
      // Feeds until the destroy refuses it (bounded in time, not in count:
      // a loaded machine may take long to render the first frames).
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!refused.load() && std::chrono::steady_clock::now() < deadline) {
        if (Input(instance, frame) == VAVEDI_E_FAIL) refused.store(true);
      }
    });
    ASSERT_EQ(VaVediTestWaitFramesDone(instance, 2, kWaitMs), 1);
    ASSERT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
    const int afterDestroy = draws.load();
    feeder.join();
    EXPECT_TRUE(refused.load());
    EXPECT_EQ(draws.load(), afterDestroy);
  }
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

// A bound window that goes away while playing: frames are still decoded,
// nothing is drawn, nothing crashes.
TEST_F(RenderTest, BoundWindowDestroyedWhilePlaying) {
  auto window = std::make_unique<NoticeWindow>(160, 90);
  const VaVediHandle instance = Playing(window->GetSafeHwnd());
  ASSERT_EQ(Input(instance, MakeFrame({.frameNumber = 0})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 1, kWaitMs), 1);
  window.reset();
  ASSERT_EQ(Input(instance, MakeFrame({.frameNumber = 1})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 2, kWaitMs), 1);
  const VaVediTestInstanceInfo info = Info(instance);
  EXPECT_EQ(info.framesRendered, 2u);
  EXPECT_EQ(info.framesDrawn, 1u);
}

TEST_F(RenderTest, NoticesArePostedToTheCallbackWindow) {
  NoticeWindow window(160, 90);
  int user = 0;
  const VaVediHandle live = Playing(window.GetSafeHwnd());
  ASSERT_EQ(VaVediSetCallbackMessage(live, window.GetSafeHwnd(), NoticeWindow::kMessage, &user),
            VAVEDI_OK);
  EXPECT_EQ(VaVediTestPostNotice(live, VAVEDI_NOTICE_PLAY_ENDED), 1);
  EXPECT_EQ(VaVediTestPostNotice(live, VAVEDI_NOTICE_OTHER), 1);
  // A live instance does not ask for data when its buffer runs dry; it says
  // when it has its first picture, once.
  ASSERT_EQ(Input(live, MakeFrame({})), VAVEDI_OK);
  ASSERT_EQ(Input(live, MakeFrame({.frameNumber = 1})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(live, 2, kWaitMs), 1);

  // A record instance asks for more once its buffer ran dry.
  const VaVediHandle record = Playing(window.GetSafeHwnd(), VAVEDI_KIND_RECORD);
  VaVediSetCallbackMessage(record, window.GetSafeHwnd(), NoticeWindow::kMessage, &user);
  ASSERT_EQ(Input(record, MakeFrame({})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(record, 1, kWaitMs), 1);
  kyplat::PumpUntilIdle();

  const std::vector<Notice> notices = window.Notices();
  ASSERT_EQ(notices.size(), 5u);
  const WPARAM expected[] = {VAVEDI_NOTICE_PLAY_ENDED, VAVEDI_NOTICE_OTHER, VAVEDI_NOTICE_PICTURE,
                             VAVEDI_NOTICE_MORE_DATA, VAVEDI_NOTICE_PICTURE};
  for (size_t i = 0; i < notices.size(); ++i) {
    EXPECT_EQ(notices[i].wParam, expected[i]) << i;
    EXPECT_EQ(notices[i].lParam, reinterpret_cast<LPARAM>(&user)) << i;
  }
  EXPECT_EQ(Info(record).noticesPosted, 2u);

  // A camera's picture after a loss of its stream is a first picture again.
  window.Clear();
  const VaVediHandle camera = Playing(window.GetSafeHwnd());
  VaVediSetCallbackMessage(camera, window.GetSafeHwnd(), NoticeWindow::kMessage, &user);
  DaDedCameraFrameHeader lost{};
  lost.magic = DADED_CAMERA_FRAME_MAGIC;
  lost.headerSize = DADED_CAMERA_FRAME_HEADER_SIZE;
  lost.flags = DADED_CAMERA_LOST;
  ASSERT_EQ(Input(camera, MakeFrame({})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(camera, 1, kWaitMs), 1);
  ASSERT_EQ(VaVediInputNetFrame(camera, &lost, sizeof lost), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(camera, 2, kWaitMs), 1);
  EXPECT_EQ(Info(camera).hasFrame, 0);
  ASSERT_EQ(Input(camera, MakeFrame({.frameNumber = 1})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(camera, 3, kWaitMs), 1);
  kyplat::PumpUntilIdle();
  const std::vector<Notice> again = window.Notices();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].wParam, VAVEDI_NOTICE_PICTURE);
  EXPECT_EQ(again[1].wParam, VAVEDI_NOTICE_PICTURE);

  // Without a callback window nothing is posted.
  const VaVediHandle silent = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  EXPECT_EQ(VaVediTestPostNotice(silent, VAVEDI_NOTICE_OTHER), 0);
}

}  // namespace
}  // namespace vavedi_render_test
