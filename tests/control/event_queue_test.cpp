// The per-window event queue under load from several threads: every event
// arrives once, each poster's in its order, one message wakes the window's
// thread for a whole burst, and nothing reaches a window that has gone.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "base/event_path.h"
#include "base/json_text.h"
#include "platform/win/cwnd.h"
#include "tests/support/control_test_support.h"

namespace {

// "p:seq" texts, and a check of what arrived.
std::u16string Text(int poster, int seq) {
  return Utf8ToWString(std::to_string(poster) + ":" + std::to_string(seq));
}

struct Arrivals {
  explicit Arrivals(int posters) : next(static_cast<size_t>(posters), 0) {}
  void Add(const std::u16string& text) {
    const std::string s = WideToUtf8(text);
    const size_t colon = s.find(':');
    ASSERT_NE(colon, std::string::npos) << s;
    const int poster = std::stoi(s.substr(0, colon));
    const int seq = std::stoi(s.substr(colon + 1));
    ASSERT_LT(static_cast<size_t>(poster), next.size());
    EXPECT_EQ(seq, next[static_cast<size_t>(poster)]++) << "poster " << poster;
    ++count;
  }
  std::vector<int> next;
  int count = 0;
};

// A plain window that fires its events through a hook the test sets.
class EventWindow : public CWnd {
 public:
  EventWindow() { CreateEx(0, 0, RECT{0, 0, 10, 10}, nullptr); }
  std::function<void(const std::u16string&)> onEvent;
  int webEventMessages = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_WEB_EVENT) {
      ++webEventMessages;
      FireWebEvents(m_hWnd, [this](const std::u16string& text) { onEvent(text); });
      return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
};

void PostFrom(int posters, int perPoster, HWND target) {
  std::vector<std::thread> threads;
  for (int p = 0; p < posters; ++p) {
    threads.emplace_back([=] {
      for (int i = 0; i < perPoster; ++i) EXPECT_TRUE(PostWebEventText(target, Text(p, i)));
    });
  }
  for (auto& t : threads) t.join();
}

TEST(EventQueue, FourPostersWhileTheControlThreadFiresLoseNothingAndKeepOrder) {
  TestControl control;
  constexpr int kPosters = 4;
  constexpr int kPerPoster = 3000;
  Arrivals arrivals(kPosters);
  control->SetEventSink([&](const std::u16string& text) { arrivals.Add(text); });
  std::thread posting(PostFrom, kPosters, kPerPoster, control->EventWindow());
  // The control's thread sleeps in its loop between bursts; each burst wakes it.
  while (arrivals.count < kPosters * kPerPoster) {
    MSG msg;
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    DispatchMessageW(&msg);
  }
  posting.join();
  kyplat::PumpUntilIdle();
  EXPECT_EQ(arrivals.count, kPosters * kPerPoster);
  for (int next : arrivals.next) EXPECT_EQ(next, kPerPoster);
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

TEST(EventQueue, ABurstCostsTheWindowOneMessage) {
  EventWindow window;
  Arrivals arrivals(2);
  window.onEvent = [&](const std::u16string& text) { arrivals.Add(text); };
  PostFrom(2, 100, window.m_hWnd);
  EXPECT_EQ(PendingWebEventCount(), 200u);
  kyplat::PumpUntilIdle();
  EXPECT_EQ(window.webEventMessages, 1);
  EXPECT_EQ(arrivals.count, 200);
  // A later event needs a message of its own.
  ASSERT_TRUE(PostWebEventText(window.m_hWnd, Text(0, 100)));
  kyplat::PumpUntilIdle();
  EXPECT_EQ(window.webEventMessages, 2);
  EXPECT_EQ(arrivals.count, 201);
}

// The page's handler may run a message loop of its own (a dialog): events
// fired from there still come in posting order, each once.
TEST(EventQueue, NestedLoopInTheHandlerKeepsTheOrder) {
  EventWindow window;
  Arrivals arrivals(1);
  int depth = 0;
  window.onEvent = [&](const std::u16string& text) {
    arrivals.Add(text);
    if (arrivals.count == 3) {
      // Posted while firing: after everything already waiting.
      ASSERT_TRUE(PostWebEventText(window.m_hWnd, Text(0, 10)));
      ++depth;
      kyplat::PumpUntilIdle();
      --depth;
    }
  };
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(PostWebEventText(window.m_hWnd, Text(0, i)));
  kyplat::PumpUntilIdle();
  EXPECT_EQ(arrivals.count, 11);
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

TEST(EventQueue, AHandlerThatThrowsLeavesTheRestForTheNextMessage) {
  EventWindow window;
  Arrivals arrivals(1);
  window.onEvent = [&](const std::u16string& text) {
    arrivals.Add(text);
    if (arrivals.count == 2) throw std::runtime_error("page handler failed");
  };
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostWebEventText(window.m_hWnd, Text(0, i)));
  kyplat::PumpUntilIdle();
  EXPECT_EQ(arrivals.count, 5);
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

// A handler that destroys the window: the texts after it are freed unfired.
TEST(EventQueue, NothingIsFiredAfterTheWindowIsDestroyed) {
  EventWindow window;
  Arrivals arrivals(1);
  window.onEvent = [&](const std::u16string& text) {
    arrivals.Add(text);
    if (arrivals.count == 2) window.DestroyWindow();
  };
  const HWND hwnd = window.m_hWnd;
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(PostWebEventText(hwnd, Text(0, i)));
  kyplat::PumpUntilIdle();
  EXPECT_EQ(arrivals.count, 2);
  EXPECT_EQ(PendingWebEventCount(), 0u);
  EXPECT_FALSE(PostWebEventText(hwnd, Text(0, 6)));
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

// A device thread that posted to a window and then idles keeps nothing of
// the window's queue once the window is gone: the queue and the text slots it
// kept for reuse are freed with the window, not when that thread next posts.
TEST(EventQueue, AGoneWindowsQueueIsFreedWhileItsPosterLives) {
  const std::size_t before = WebEventQueueCount();
  EventWindow window;
  int fired = 0;
  window.onEvent = [&](const std::u16string&) { ++fired; };
  const HWND hwnd = window.m_hWnd;
  std::latch posted(1);
  std::latch windowGone(1);
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(PostWebEventText(hwnd, Text(0, i)));
    posted.count_down();
    windowGone.wait();
    EXPECT_FALSE(PostWebEventText(hwnd, Text(0, 100)));
  });
  posted.wait();
  kyplat::PumpUntilIdle();
  EXPECT_EQ(fired, 100);
  EXPECT_EQ(WebEventQueueCount(), before + 1);
  window.DestroyWindow();
  EXPECT_EQ(WebEventQueueCount(), before);
  windowGone.count_down();
  poster.join();
  EXPECT_EQ(WebEventQueueCount(), before);
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

// A page reload drops the control while device threads keep posting: what
// waited is freed, later posts are refused and nothing reaches the sink
// once the control is gone.
TEST(EventQueue, ControlGoingAwayWhilePostersRun) {
  auto control = std::make_unique<TestControl>();
  std::atomic<int> fired{0};
  std::atomic<bool> gone{false};
  std::atomic<bool> firedAfterGone{false};
  control->control->SetEventSink([&](const std::u16string&) {
    if (gone.load()) firedAfterGone = true;
    ++fired;
  });
  const HWND target = control->control->EventWindow();
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::vector<std::thread> posters;
  for (int p = 0; p < 3; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; !stop.load(); ++i)
        if (!PostWebEventText(target, Text(p, i))) ++refused;
    });
  }
  while (fired.load() < 500) kyplat::PumpUntilIdle();
  control->control.reset();
  gone = true;
  const int refusedBefore = refused.load();
  while (refused.load() < refusedBefore + 100) std::this_thread::yield();
  stop = true;
  for (auto& t : posters) t.join();
  kyplat::PumpUntilIdle();
  EXPECT_FALSE(firedAfterGone.load());
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

}  // namespace
