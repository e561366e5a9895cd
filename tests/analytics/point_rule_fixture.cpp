#include "tests/analytics/point_rule_fixture.h"

#include <algorithm>

#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "resources/cursor_resources.h"
#include "video/basic_video_dlg.h"

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
  return root;
}

bool ColourNear(const kyplat::Pixels& pixels, int x, int y, COLORREF colour, int radius) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx;
      const int py = y + dy;
      if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height) continue;
      if (pixels.ColorAt(px, py) == colour) return true;
    }
  }
  return false;
}

bool ColourIn(const kyplat::Pixels& pixels, const RECT& area, COLORREF colour) {
  for (int y = std::max<int>(area.top, 0); y < area.bottom && y < pixels.height; ++y) {
    for (int x = std::max<int>(area.left, 0); x < area.right && x < pixels.width; ++x) {
      if (pixels.ColorAt(x, y) == colour) return true;
    }
  }
  return false;
}

void PointRuleEditorTest::TearDown() {
  LoggedInControlTest::TearDown();
  ClipCursor(nullptr);
}

void PointRuleEditorTest::Show(int pageType) {
  Send(R"({"MainType":32,"SubType":)" + std::to_string(pageType) + "}");
  Send(R"({"MainType":85,"SubType":86,"Data":{"Channel":0}})");
  kyplat::PumpFor(600);
  ASSERT_NE(Page(), nullptr);
  ASSERT_TRUE(Page()->IsWindowVisible());
  videoOpen = false;
  frames = 0;
}

void PointRuleEditorTest::Set(int pageType, const std::string& data) {
  Json::Value object = ParseJson(data);
  object["PageType"] = pageType;
  Json::Value request;
  request["MainType"] = 85;
  request["SubType"] = 35;
  request["Data"] = object;
  EXPECT_EQ(Send(Json::FastWriter().write(request)), "0");
}

Json::Value PointRuleEditorTest::Get(int pageType) {
  return ParseJson(
      Send(R"({"MainType":85,"SubType":34,"Data":{"PageType":)" + std::to_string(pageType) + "}}"));
}

namespace {

void Inject(HWND page, kyplat::InputAction action, int x, int y) {
  POINT at{x, y};
  ClientToScreen(page, &at);
  kyplat::InputEvent event;
  event.action = action;
  event.point = at;
  kyplat::InjectInput(event);
  kyplat::PumpUntilIdle();
}

}  // namespace

void PointRuleEditorTest::MoveTo(int x, int y) {
  Inject(Page()->GetSafeHwnd(), kyplat::InputAction::kMouseMove, x, y);
}

void PointRuleEditorTest::Down(int x, int y) {
  // Presses stay single clicks, wherever they fall.
  kyplat::AdvanceClock(1000);
  Inject(Page()->GetSafeHwnd(), kyplat::InputAction::kLeftDown, x, y);
}

void PointRuleEditorTest::Up(int x, int y) {
  Inject(Page()->GetSafeHwnd(), kyplat::InputAction::kLeftUp, x, y);
}

void PointRuleEditorTest::Click(int x, int y) {
  Down(x, y);
  Up(x, y);
}

void PointRuleEditorTest::Drag(POINT from, POINT to, int steps) {
  Down(from.x, from.y);
  for (int i = 1; i <= steps; ++i)
    MoveTo(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
  Up(to.x, to.y);
}

kyplat::Pixels PointRuleEditorTest::DrawOnce() {
  RECT rc{};
  Page()->GetClientRect(&rc);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH grey = CreateSolidBrush(kDrawOnceGrey);
  FillRect(dc, &rc, grey);
  DeleteObject(grey);
  OnDrawOverlay(dc, rc.right, rc.bottom, Page(), 0, 0);
  kyplat::Pixels pixels = kyplat::ReadDcPixels(dc);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

kyplat::Pixels PointRuleEditorTest::RenderFrame() {
  if (!videoOpen) {
    Send(R"({"MainType":85,"SubType":6,"Data":{"Channel":0,"StreamType":1,"ID":)" +
         std::to_string(deviceId) + "}}");
    videoOpen = true;
  }
  CBasicVideoDlg* pane = Page()->Pane(0);
  EXPECT_TRUE(pane && pane->HasStream());
  if (!pane || !pane->HasStream()) return {};
  kyplat::PumpUntilIdle();  // pending repaints first: they would cover the picture
  DaDedTestStepStreams(pane->PreviewHandle(), 1);
  DaDedTestWaitIdle(pane->PreviewHandle(), 5000);
  EXPECT_EQ(VaVediTestWaitFramesDone(pane->PlayInstance(), ++frames, 5000), 1);
  return kyplat::RenderWindowPixels(Page()->GetSafeHwnd());
}

RECT PointRuleEditorTest::PageOnScreen() {
  RECT rc{};
  Page()->GetClientRect(&rc);
  POINT origin{0, 0};
  ClientToScreen(Page()->GetSafeHwnd(), &origin);
  return RECT{origin.x, origin.y, origin.x + rc.right, origin.y + rc.bottom};
}

bool PointRuleEditorTest::CursorIs(WORD resource) {
  return GetCursor() == LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(resource));
}

bool PointRuleEditorTest::CursorIsArrow() { return GetCursor() == LoadCursorW(nullptr, IDC_ARROW); }

bool PointRuleEditorTest::CursorFree() {
  RECT clip{};
  GetClipCursor(&clip);
  return clip.left == 0 && clip.top == 0 && clip.right == GetSystemMetrics(SM_CXSCREEN) &&
         clip.bottom == GetSystemMetrics(SM_CYSCREEN);
}
