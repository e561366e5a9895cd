/*
 * Drives an analytics editor page through the test control as a client and a hand would. Requests
 * go out as JSON through Send: ShowEditor, SetRule and GetRule build MainType 32 and 85 requests,
 * and Page reads the page the control then holds. OpenChannel records the channel and resets the
 * frame count that RenderFrame advances by one picture per call, so it must come before
 * RenderFrame. The mouse helpers inject screen-space input into the page and pump messages after
 * each event, and the pixel helpers compare translucent fills with the background beside them.
 */
#include "tests/analytics/editor_page_fixture.h"

#include <json/json.h>

#include <cstdlib>

#include "base/device_connection_table.h"
#include "control/ky_video_ctrl.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "resources/cursor_resources.h"
#include "video/basic_video_dlg.h"

void EditorPageTest::Start(int width, int height) {
  StartControl(width, height);
  framesRendered = 0;
}

void EditorPageTest::TearDown() {
  // The control goes first so the check below sees the cursor as the destroyed page left it;
  // clearing the clip afterwards keeps one test's clip out of the next.
  control.reset();
  // Whatever a test left pressed, the destroyed page frees the cursor.
  EXPECT_FALSE(CursorConfined());
  ClipCursor(nullptr);
  LoggedInControlTest::TearDown();
}

std::string EditorPageTest::Send(const std::string& request) { return control->Send(request); }

Json::Value EditorPageTest::Parse(const std::string& text) {
  Json::Value root;
  EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
  return root;
}

CParamVideo* EditorPageTest::ShowEditor(int pageType) {
  EXPECT_EQ(Send(R"({"MainType":32,"SubType":)" + std::to_string(pageType) + R"(,"Data":{"ID":)" +
                 std::to_string(deviceId) + "}}"),
            "0");
  // Pumping runs the queued messages before Page() is read.
  kyplat::PumpUntilIdle();
  return Page();
}

CParamVideo* EditorPageTest::Page() const { return control->control->Editor(); }

void EditorPageTest::SetRule(int pageType, const std::string& rule) {
  Json::Value data = Parse(rule);
  data["PageType"] = pageType;
  Json::Value request;
  request["MainType"] = 85;
  request["SubType"] = 35;
  request["Data"] = data;
  EXPECT_EQ(Send(Json::FastWriter().write(request)), "0");
}

Json::Value EditorPageTest::GetRule(int pageType) {
  const Json::Value reply = Parse(
      Send(R"({"MainType":85,"SubType":34,"Data":{"PageType":)" + std::to_string(pageType) + "}}"));
  EXPECT_EQ(reply["Code"], 0) << reply;
  return reply["Data"];
}

void EditorPageTest::OpenChannel(int c) {
  channel = c;
  const std::string ch = std::to_string(c);
  Send(R"({"MainType":85,"SubType":6,"Data":{"Channel":)" + ch + R"(,"StreamType":1,"ID":)" +
       std::to_string(deviceId) + "}}");
  Send(R"({"MainType":85,"SubType":86,"Data":{"Channel":)" + ch + "}}");
  kyplat::PumpUntilIdle();
  // RenderFrame waits until the play instance has completed framesRendered frames in total, so the
  // count restarts with each newly opened stream.
  framesRendered = 0;
}

kyplat::Pixels EditorPageTest::RenderFrame() {
  CBasicVideoDlg* pane = Page()->Pane(static_cast<size_t>(channel));
  EXPECT_TRUE(pane && pane->HasStream());
  // An empty Pixels with width 0 comes back, which ExpectFill's width assertion rejects.
  if (!pane || !pane->HasStream()) return {};
  kyplat::PumpUntilIdle();  // pending repaints first: they would cover the picture
  DaDedTestStepStreams(pane->PreviewHandle(), 1);
  DaDedTestWaitIdle(pane->PreviewHandle(), 5000);
  EXPECT_EQ(VaVediTestWaitFramesDone(pane->PlayInstance(), ++framesRendered, 5000), 1);
  return kyplat::RenderWindowPixels(Page()->GetSafeHwnd());
}

namespace {

void Inject(HWND page, kyplat::InputAction action, POINT p) {
  ClientToScreen(page, &p);
  kyplat::InputEvent event;
  event.action = action;
  event.point = p;
  kyplat::InjectInput(event);
  kyplat::PumpUntilIdle();
}

}  // namespace

void EditorPageTest::MoveTo(POINT p) {
  Inject(Page()->GetSafeHwnd(), kyplat::InputAction::kMouseMove, p);
}

void EditorPageTest::Press(POINT p) {
  // Moving the clock past the double-click time keeps two presses from pairing into a double
  // click.
  kyplat::AdvanceClock(GetDoubleClickTime() + 100);
  Inject(Page()->GetSafeHwnd(), kyplat::InputAction::kLeftDown, p);
}

void EditorPageTest::Release(POINT p) {
  Inject(Page()->GetSafeHwnd(), kyplat::InputAction::kLeftUp, p);
}

void EditorPageTest::Click(POINT p) {
  MoveTo(p);
  Press(p);
  Release(p);
}

void EditorPageTest::Drag(POINT from, POINT to, int steps) {
  MoveTo(from);
  Press(from);
  // Integer steps land exactly on the end: from (0, 0) to (10, 5) in 8 steps, step 1 is (1, 0),
  // step 4 is (5, 2) and step 8 is (10, 5); 0 steps makes no moves.
  for (int i = 1; i <= steps; ++i) {
    MoveTo(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  }
  Release(to);
}

HCURSOR EditorPageTest::StandardCursor(LPCWSTR id) { return LoadCursorW(nullptr, id); }

HCURSOR EditorPageTest::ModuleCursor(WORD id) {
  return LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(id));
}

bool EditorPageTest::CursorConfined() {
  RECT clip{};
  GetClipCursor(&clip);
  // Confined means the clip differs from the whole primary screen, (0, 0) to its width and height.
  return !(clip.left == 0 && clip.top == 0 && clip.right == GetSystemMetrics(SM_CXSCREEN) &&
           clip.bottom == GetSystemMetrics(SM_CYSCREEN));
}

COLORREF Blend(COLORREF over, COLORREF background, int alpha) {
  auto part = [&](BYTE o, BYTE b) {
    // Each channel is truncated: over 255 on background 0 at alpha 100 gives 100; alpha 255 gives
    // the over colour and 0 the background.
    return static_cast<BYTE>((o * alpha + b * (255 - alpha)) / 255);
  };
  return RGB(part(GetRValue(over), GetRValue(background)),
             part(GetGValue(over), GetGValue(background)),
             part(GetBValue(over), GetBValue(background)));
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

void ExpectFill(const kyplat::Pixels& pixels, const RECT& r, int y, COLORREF colour, int alpha) {
  ASSERT_GT(pixels.width, 0);
  // The background is sampled 3 pixels left of the fill, or 2 past its right edge when the fill
  // starts within 3 pixels of the left, e.g. r 1..50 samples x 52.
  const int outside = r.left >= 3 ? static_cast<int>(r.left) - 3 : static_cast<int>(r.right) + 2;
  const COLORREF background = pixels.ColorAt(outside, y);
  const COLORREF filled = Blend(colour, background, alpha);
  const std::string at = " at row " + std::to_string(y) + " of " + std::to_string(r.left) + ".." +
                         std::to_string(r.right);
  if (r.left > 0) {
    EXPECT_TRUE(Near(pixels.ColorAt(r.left - 1, y), background)) << "left - 1" << at;
  }
  EXPECT_TRUE(Near(pixels.ColorAt(r.left, y), filled)) << "left" << at;
  EXPECT_TRUE(Near(pixels.ColorAt((r.left + r.right) / 2, y), filled)) << "middle" << at;
  EXPECT_TRUE(Near(pixels.ColorAt(r.right - 1, y), filled)) << "right - 1" << at;
  if (r.right < pixels.width) {
    EXPECT_TRUE(Near(pixels.ColorAt(r.right, y), background)) << "right" << at;
  }
}
