/*
 * Hosts the control in a visible frame window on the test thread, with the manual clock on, and
 * gathers each event it fires as UTF-8 text. The frame's window class is registered once per
 * process, and TakeEvents pumps the queue before it hands the gathered events over.
 */
#include "tests/support/control_test_support.h"

#include <thread>
#include <utility>

#include "base/event_path.h"
#include "base/json_text.h"

namespace {
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return DefWindowProcW(hwnd, msg, w, l);
}
}  // namespace

TestControl::TestControl(int width, int height) {
  kyplat::UseManualClock(true);
  static const bool registered = [] {
    WNDCLASSW wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = u"TestFrame";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  frame = CreateWindowExW(0, u"TestFrame", u"", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                          nullptr, nullptr);
  control = std::make_unique<CKyVideoCtrl>();
  control->SetEventSink([this](const std::u16string& e) { events.push_back(WideToUtf8(e)); });
  control->CreateControlWindow(frame, RECT{0, 0, width, height});
}

// The control goes before the frame its window was made in, and the final pump runs whatever the
// teardown left queued.
TestControl::~TestControl() {
  control.reset();
  DestroyWindow(frame);
  kyplat::PumpUntilIdle();
}

std::string TestControl::Send(const std::string& request) {
  auto reply = control->SendMsgToPlugin(Utf8ToWString(request));
  return reply ? WideToUtf8(*reply) : "<null>";
}

std::vector<std::string> TestControl::TakeEvents() {
  kyplat::PumpUntilIdle();
  // An event posted here while another thread was waking the same queue waits
  // for that thread's message: give it the moment it needs (bounded).
  for (int i = 0; i < 1000 && PendingWebEventCount() != 0; ++i) {
    std::this_thread::yield();
    kyplat::PumpUntilIdle();
  }
  // Leaves the list empty, so the next call returns only events fired after this one.
  return std::exchange(events, {});
}
