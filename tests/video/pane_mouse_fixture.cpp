/*
 * Records every message and web event that panes send to their parent, so tests can check what
 * input a pane reported. RecordingParent keeps the raw messages in posted, and Events parses the
 * web-event entries among them as JSON. PaneMouse builds panes under that parent, starts streams,
 * sends mouse messages straight to a pane and drains the record after pumping the queue.
 */
#include "tests/video/pane_mouse_fixture.h"

#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/json_text.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "platform/win/popup_menu.h"

std::vector<Json::Value> RecordingParent::Events() const {
  std::vector<Json::Value> out;
  for (const Posted& p : posted) {
    if (p.msg != WM_WEB_EVENT) continue;
    Json::Value root;
    Json::Reader().parse(p.event, root);
    out.push_back(root);
  }
  return out;
}

LRESULT RecordingParent::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_WEB_EVENT) {
    // Each web-event text is kept as one entry with zero wParam and lParam, and the message is
    // consumed without default handling.
    FireWebEvents(m_hWnd, [this, msg](const std::u16string& text) {
      posted.push_back({msg, 0, 0, WideToUtf8(text)});
    });
    return 0;
  }
  // Only user messages, cursor setting and the mouse range are recorded; everything goes on to
  // default handling.
  if (msg >= WM_USER || msg == WM_SETCURSOR || (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL)) {
    posted.push_back({msg, wParam, lParam, {}});
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

void PaneMouse::SetUp() {
  // Scripted popup menu choices are cleared before and after each test, so none is carried into
  // the next one.
  kyplat::ClearMenuChoices();
  ASSERT_NO_FATAL_FAILURE(LoggedInControlTest::SetUp());
  parent = std::make_unique<RecordingParent>();
  ASSERT_TRUE(parent->CreateEx(0, 0, RECT{0, 0, 800, 600}, nullptr));
  VaVediTestClearCalls();
}

void PaneMouse::TearDown() {
  // The panes go before the parent window they were created under.
  panes.clear();
  parent.reset();
  LoggedInControlTest::TearDown();
  kyplat::ClearMenuChoices();
}

CBasicVideoDlg& PaneMouse::MakePane(uint8_t channel) {
  panes.push_back(std::make_unique<CBasicVideoDlg>());
  EXPECT_TRUE(
      panes.back()->CreatePane(parent->GetSafeHwnd(), kPaneLive, parent->GetSafeHwnd(), channel));
  return *panes.back();
}

void PaneMouse::StartWithPicture(CBasicVideoDlg& pane, int playType) {
  ASSERT_EQ(pane.StartPreview(deviceId, playType), 0);
  DaDedTestStepStreams(pane.PreviewHandle(), 1);
  DaDedTestWaitIdle(pane.PreviewHandle(), 5000);
  ASSERT_EQ(VaVediTestWaitFramesDone(pane.PlayInstance(), 1, 5000), 1);
  // Take drops whatever the stream's start posted, so checks see only what follows.
  Take();
}

void PaneMouse::Mouse(CBasicVideoDlg& pane, UINT msg, int x, int y, WPARAM keys) {
  SendMessageW(pane.GetSafeHwnd(), msg, keys,
               MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

std::vector<Posted> PaneMouse::Take() {
  kyplat::PumpUntilIdle();
  std::vector<Posted> out;
  out.swap(parent->posted);
  return out;
}

std::vector<Json::Value> PaneMouse::TakeEvents() {
  kyplat::PumpUntilIdle();
  std::vector<Json::Value> out = parent->Events();
  // Every record is cleared, not only the web events returned.
  parent->posted.clear();
  return out;
}
