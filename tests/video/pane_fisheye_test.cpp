/*
 * Drives fisheye play in the simulated player through a pane and checks what the pane passes on:
 * mode changes, PTZ steering, the selection query, mouse and wheel input, position marks and what
 * the draw callback paints. View reads the player's view state for a pane's play instance, so each
 * check reads it right after the call it is about. Parse turns the pane's UTF-16 JSON replies into
 * values. The panes come from PaneMouse, whose parent window records what they post; tests that
 * look at the view first start a stream with StartWithPicture so one frame has been drawn.
 */
#include <gtest/gtest.h>

#include "base/json_text.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "platform/vavedi/VaVediViewTestControl.h"
#include "tests/video/pane_mouse_fixture.h"

namespace {

VaVediTestViewInfo View(const CBasicVideoDlg& pane) {
  VaVediTestViewInfo info{};
  VaVediTestGetViewInfo(pane.PlayInstance(), &info);
  return info;
}

// The pane answers in UTF-16 text, so it is converted to UTF-8 before the JSON reader sees it.
Json::Value Parse(const std::u16string& text) {
  Json::Value root;
  Json::Reader().parse(WideToUtf8(text), root);
  return root;
}

TEST_F(PaneMouse, FisheyeModeSteeringAndSelection) {
  CBasicVideoDlg& pane = MakePane(0);
  // Mode 2 chosen on an earlier stream stays with the pane.
  ASSERT_EQ(pane.StartPreview(deviceId, 1), 0);
  ASSERT_EQ(Parse(pane.SetFishEyeMode(2))["Code"].asInt(), 0);
  pane.StopPreview();
  // With no stream, mode 5 is refused with Code 3 and the mode chosen earlier stays, as the next
  // line shows.
  EXPECT_EQ(Parse(pane.SetFishEyeMode(5))["Code"].asInt(), 3);
  EXPECT_EQ(pane.FishMode(), 2);

  StartWithPicture(pane, 1);
  EXPECT_EQ(View(pane).fishMode, 2);  // the kept mode at the start
  EXPECT_EQ(Parse(pane.SetFishEyeMode(7))["Code"].asInt(), 0);
  EXPECT_EQ(View(pane).fishMode, 7);
  EXPECT_EQ(pane.FishMode(), 7);

  struct Case {
    uint32_t ptzType, flag;
    uint32_t action;
    float direction;
    uint8_t stop;
  };
  // Each row gives a PTZ type and flag with a speed of 6; the view must get that action, with the
  // speed in x, a direction in y and stop set when the flag is 0. For example type 11 with flag 1
  // gives action 8 and y 1.0, while type 12 gives action 9 and y -1.0. Types 0, 9 and 22 all end
  // as action 11.
  const Case cases[] = {{1, 1, 2, 0.0F, 0},  {4, 1, 1, 0.0F, 0},   {8, 0, 7, 0.0F, 1},
                        {11, 1, 8, 1.0F, 0}, {12, 1, 9, -1.0F, 0}, {21, 1, 10, 0.0F, 0},
                        {0, 1, 11, 0.0F, 0}, {9, 1, 11, 0.0F, 0},  {22, 0, 11, 0.0F, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(pane.FishEyePtz(c.ptzType, 6, c.flag), 0);
    const VaVediFishControlInfo info = View(pane).lastFish;
    EXPECT_EQ(info.kind, 0u);
    EXPECT_EQ(info.action, c.action) << c.ptzType;
    EXPECT_EQ(info.x, 6.0F);
    EXPECT_EQ(info.y, c.direction) << c.ptzType;
    EXPECT_EQ(info.extra.stop, c.stop) << c.ptzType;
  }

  // The selection is set inside the simulated player, so the pane can only learn it by asking; the
  // query is recorded as a call of kind 2.
  VaVediTestSetFishSelection(pane.PlayInstance(), 3);
  EXPECT_EQ(Parse(pane.GetFishEyeSelect())["chSelect"].asInt(), 3);
  EXPECT_EQ(View(pane).lastFish.kind, 2u);
}

TEST_F(PaneMouse, FisheyeMouseGoesToTheView) {
  CBasicVideoDlg& pane = MakePane(1);
  StartWithPicture(pane, 1);
  RECT client;
  pane.GetClientRect(&client);
  struct Case {
    UINT msg;
    uint32_t action;
  };
  // Mouse input reaches the view as kind 1 with these actions; presses carry key state 1 and the
  // move none.
  const Case cases[] = {{WM_MOUSEMOVE, 0},
                        {WM_LBUTTONDOWN, 2},
                        {WM_LBUTTONUP, 3},
                        {WM_LBUTTONDBLCLK, 4},
                        {WM_RBUTTONDBLCLK, 5}};
  for (const Case& c : cases) {
    Mouse(pane, c.msg, 100, 50, c.msg == WM_MOUSEMOVE ? 0 : 1);
    const VaVediFishControlInfo info = View(pane).lastFish;
    EXPECT_EQ(info.kind, 1u);
    EXPECT_EQ(info.action, c.action);
    // The point is passed as a fraction of the client size: x 100 in a 400-wide client would give
    // 0.25.
    EXPECT_FLOAT_EQ(info.x, 100.0F / static_cast<float>(client.right));
    EXPECT_FLOAT_EQ(info.y, 50.0F / static_cast<float>(client.bottom));
  }
  // No click event from a fisheye pane.
  for (const Json::Value& e : TakeEvents()) EXPECT_NE(e["SubType"].asInt(), 50000);
  // The wheel delta sits in the high word of wParam, so -120 is cast to 16 bits before the shift.
  SendMessageW(pane.GetSafeHwnd(), WM_MOUSEWHEEL,
               static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, MAKELPARAM(30, 40));
  EXPECT_EQ(View(pane).lastFish.action, 1u);
  EXPECT_EQ(View(pane).lastFish.extra.wheelDelta, -120.0F);
  // The stream's end ends fisheye play.
  pane.StopPreview();
  EXPECT_FALSE(pane.FishActive());
}

Json::Value Positions(int channel) {
  Json::Value request;
  request["Channel"] = channel;
  // Marks at the centre, right of it and above it in a 1000 x 1000 space.
  const int xy[4][2] = {{0, 0}, {0, 0}, {250, 0}, {0, 250}};
  for (const auto& p : xy) {
    Json::Value entry;
    entry["x"] = p[0];
    entry["y"] = p[1];
    entry["w"] = 1000;
    entry["h"] = 1000;
    request["posArr"].append(entry);
  }
  return request;
}

TEST_F(PaneMouse, PositionMarksShowAndDrag) {
  CBasicVideoDlg& pane = MakePane(0);
  EXPECT_EQ(pane.SetFishEyePositions(Json::Value(Json::objectValue)), 0);
  EXPECT_EQ(pane.MarksActive(), 0);
  // The returned value matched the request's channel here: 0 for channel 0, and 2 for channel 2
  // below.
  EXPECT_EQ(pane.SetFishEyePositions(Positions(0)), 0);
  EXPECT_EQ(pane.MarksActive(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pane.MarkAt(i).shown.load(), 1) << i;
  EXPECT_EQ(pane.SetFishEyePositions(Positions(2)), 2);
  EXPECT_EQ(pane.MarkAt(1).shown.load(), 0);
  EXPECT_EQ(pane.MarkAt(2).shown.load(), 1);
  EXPECT_EQ(pane.MarkAt(3).shown.load(), 0);

  RECT client;
  pane.GetClientRect(&client);
  const int cx = client.right / 2;
  const int cy = client.bottom / 2;
  // A press on hidden mark 1 is caught, grabs nothing and posts no click.
  Mouse(pane, WM_LBUTTONDOWN, cx, cy, 1);
  // The press yields the WM_USER + 4 message and the button message to the parent, and no grab.
  auto posted = Take();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].msg, WM_USER + 4);
  EXPECT_EQ(posted[1].msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(pane.GrabbedMark(), -1);
  Mouse(pane, WM_LBUTTONUP, cx, cy);

  // Mark 2 lies a quarter of the width right of the centre.
  const int mx = cx + client.right / 4;
  Mouse(pane, WM_LBUTTONDOWN, mx, cy, 1);
  EXPECT_EQ(pane.GrabbedMark(), 2);
  Take();
  Mouse(pane, WM_MOUSEMOVE, mx - 10, cy + 20, 1);
  auto events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["SubType"].asInt(), 104);
  EXPECT_EQ(events[0]["MainType"].asInt(), 1);
  EXPECT_EQ(events[0]["Data"]["posArr"].size(), 4u);
  // The drag moves the mark by its fraction of the client times 1000; y grows upward, so moving
  // down 20 pixels lowers it. In a 400-wide client, -10 pixels gives 250 - 25 = 225.
  EXPECT_EQ(pane.MarkAt(2).x.load(), 250 + static_cast<int>(-10.0 / client.right * 1000));
  EXPECT_EQ(pane.MarkAt(2).y.load(), -static_cast<int>(1000 * (20.0 / client.bottom)));
  // A step into the right edge is dropped; the grab stays.
  Take();
  Mouse(pane, WM_MOUSEMOVE, client.right - 5, cy + 20, 1);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(pane.GrabbedMark(), 2);
  Mouse(pane, WM_LBUTTONUP, client.right - 5, cy + 20);
  EXPECT_EQ(pane.GrabbedMark(), -1);
  Take();

  // On a pane of another channel the same press is a normal one.
  CBasicVideoDlg& other = MakePane(1);
  // The marks were set for channel 0, so on this channel 1 pane the press grabs nothing and
  // becomes the click event 50000.
  other.SetFishEyePositions(Positions(0));
  Mouse(other, WM_LBUTTONDOWN, cx, cy, 1);
  EXPECT_EQ(other.GrabbedMark(), -1);
  events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["SubType"].asInt(), 50000);
}

}  // namespace

namespace {

// What the draw callback adds over a black picture of the pane's size.
class Picture {
 public:
  // A memory DC with a bitmap the size of the pane's client, so the draw callback can paint off
  // screen and pixels can be read with GetPixel.
  explicit Picture(const CBasicVideoDlg& pane) {
    RECT client;
    ::GetClientRect(pane.GetSafeHwnd(), &client);
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, client.right, client.bottom);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Picture() {
    // The original object is selected back first, since GDI does not delete a bitmap still
    // selected into a DC.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// Scans the half-open box [x0,x1) by [y0,y1); a strong red with little green counts, so the white
// outline and the yellow mark boxes do not.
bool AnyRed(HDC dc, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) > 128 && GetGValue(c) < 64) return true;
    }
  }
  return false;
}

TEST_F(PaneMouse, DrawCallbackDrawsDragRectangleMarksAndLinkNumber) {
  CBasicVideoDlg& pane = MakePane(0);
  pane.SetRectMode(true);
  // The press at (10,20) and move to (60,80) make the drag rectangle, whose top edge passes
  // (30,20) and whose inside holds (30,50).
  Mouse(pane, WM_LBUTTONDOWN, 10, 20, 1);
  Mouse(pane, WM_MOUSEMOVE, 60, 80, 1);
  pane.SetFishEyePositions(Positions(0));
  {
    Picture picture(pane);
    OnPaneDraw(picture.dc(), 0, 0, &pane, 0, 0);
    EXPECT_EQ(GetPixel(picture.dc(), 30, 20), RGB(255, 255, 255));  // drag outline
    EXPECT_EQ(GetPixel(picture.dc(), 30, 50), RGB(0, 0, 0));        // not filled
    RECT client;
    pane.GetClientRect(&client);
    // Mark 2's box corner: yellow at alpha 100 over black.
    const COLORREF c = GetPixel(picture.dc(), client.right * 3 / 4 - 19, client.bottom / 2 - 19);
    EXPECT_NEAR(GetRValue(c), 100, 2);
    EXPECT_NEAR(GetGValue(c), 100, 2);
    EXPECT_EQ(GetBValue(c), 0);
    // Its number in red inside the box.
    EXPECT_TRUE(AnyRed(picture.dc(), client.right * 3 / 4 - 20, client.bottom / 2 - 20,
                       client.right * 3 / 4 + 20, client.bottom / 2 + 20));
  }
  CBasicVideoDlg& twelve = MakePane(12);
  twelve.SetLinkMark(true);
  Picture picture(twelve);
  OnPaneDraw(picture.dc(), 0, 0, &twelve, 0, 0);
  EXPECT_TRUE(AnyRed(picture.dc(), 0, 0, 40, 40));
  // Only the first digit: nothing right of a single 32-pixel character.
  EXPECT_FALSE(AnyRed(picture.dc(), 40, 0, 120, 40));
}

}  // namespace
