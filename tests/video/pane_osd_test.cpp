// The on-screen text table: letters laid out in a row, wrapped and mirrored
// in what the player gets, the bit rate and resolution corners, the restore
// after a resize, and the text drawn over the card.
#include <cstring>

#include "tests/video/pane_fixture.h"

namespace {

// Holds the player's copy of the on-screen text table, one item and one shown flag per slot; both
// start zeroed, so a slot the player leaves alone reads as hidden and empty.
struct Items {
  VaVediOsdItem item[VAVEDI_OSD_SLOTS] = {};
  unsigned char shown[VAVEDI_OSD_SLOTS] = {};
};

class PaneOsd : public PaneTest {
 protected:
  // Reads every slot from the pane's play instance in one call; a nonzero reply fails the
  // expectation, but the zeroed items are still returned so later checks fail instead of crashing.
  Items Player(const CBasicVideoDlg& pane) {
    Items items;
    EXPECT_EQ(VaVediGetAllOsdstring(pane.PlayInstance(), items.item, items.shown), 0);
    return items;
  }
};

// Pane 320 x 240: base line 240 - 16 = 224, letters 22 high from x 10.
TEST_F(PaneOsd, LettersFollowEachOtherAndCloseUp) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  // The arguments are a text type, whether it is shown, red, green and blue, and a flag; type 213
  // maps to slot 0, as the table in the last test shows.
  pane.SetOsdItem(213, true, 255, 0, 0, false);  // H, slot 0
  pane.SetOsdItem(187, true, 0, 255, 0, false);  // PIR, slot 11
  // Slot order, not call order, makes the row: R in slot 1 now sits before PIR in slot 11, so PIR
  // shifts from x 30 to 50.
  pane.SetOsdItem(212, true, 0, 0, 255, false);  // R, slot 1: PIR moves right
  Items items = Player(pane);
  struct Expect {
    int slot;
    const char* text;
    int left, right;
  };
  for (const Expect& e :
       {Expect{0, "H", 10, 30}, Expect{1, "R", 30, 50}, Expect{11, "PIR", 50, 100}}) {
    SCOPED_TRACE(e.slot);
    ASSERT_TRUE(items.shown[e.slot]);
    EXPECT_STREQ(items.item[e.slot].text, e.text);
    EXPECT_EQ(items.item[e.slot].left, e.left);
    EXPECT_EQ(items.item[e.slot].right, e.right);
    EXPECT_EQ(items.item[e.slot].top, 202);
    EXPECT_EQ(items.item[e.slot].bottom, 224);
    EXPECT_EQ(items.item[e.slot].fontHeight, 22);
    EXPECT_STREQ(items.item[e.slot].faceName, "Arial");
  }
  EXPECT_EQ(items.item[1].blue, 255);

  // Hiding slot 1 moves every later shown slot left by its width of 20, so PIR starts at 30 again
  // in both the player and the pane's own table.
  pane.SetOsdItem(212, false, 0, 0, 255, false);  // R hidden: PIR closes up
  items = Player(pane);
  EXPECT_FALSE(items.shown[1]);
  EXPECT_EQ(items.item[11].left, 30);
  EXPECT_EQ(pane.OsdAt(11).item.left, 30);
  // Hiding what is not shown changes nothing.
  const int calls = VaVediTestCallCount("VaVediSetOsdString");
  pane.SetOsdItem(212, false, 0, 0, 255, false);
  EXPECT_EQ(VaVediTestCallCount("VaVediSetOsdString"), calls);
  EXPECT_EQ(pane.OsdAt(11).item.left, 30);
  // Types without a slot, and above the resolution's, are ignored.
  pane.SetOsdItem(999, true, 1, 2, 3, false);
  pane.SetOsdItem(171219, true, 1, 2, 3, false);
  EXPECT_EQ(VaVediTestCallCount("VaVediSetOsdString"), calls);
  pane.StopPreview();
}

TEST_F(PaneOsd, NarrowPaneWrapsAndPositionOneMirrors) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0, 100, 150);  // base line 140
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  for (int32_t type : {213, 212, 192, 191, 207, 215})
    pane.SetOsdItem(type, true, 255, 255, 255, false);
  Items items = Player(pane);
  // The table keeps one line; the player's copies wrap 25 pixels higher from x 10.
  EXPECT_EQ(pane.OsdAt(5).item.left, 110);
  const int expected[6][2] = {{10, 118}, {30, 118}, {50, 118}, {70, 118}, {10, 93}, {30, 93}};
  for (int slot = 0; slot < 6; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(items.item[slot].left, expected[slot][0]);
    EXPECT_EQ(items.item[slot].top, expected[slot][1]);
    EXPECT_EQ(items.item[slot].bottom, expected[slot][1] + 22);
  }
  PaneLook look = pane.Look();
  // Position 1 mirrors each player item across the width: left becomes width minus right, so H at
  // 10 to 30 lands at 70 to 90, while the pane's table stays unmirrored.
  look.osdPosition = 1;
  pane.SetLook(look);
  pane.SetOsdItem(213, true, 255, 255, 255, false);
  items = Player(pane);
  EXPECT_EQ(items.item[0].left, 70);  // 100 - 30
  EXPECT_EQ(items.item[0].right, 90);
  EXPECT_EQ(items.item[4].left, 70);  // wrapped to x 10, then mirrored
  EXPECT_EQ(pane.OsdAt(0).item.left, 10);
  pane.StopPreview();
}

TEST_F(PaneOsd, BitRateAndResolutionCorners) {
  struct Case {
    uint64_t bitRate;
    const char* text;
  };
  // Below 1024 the rate is whole bits; from 1024 it is divided by 1024 with two decimals, so 5000
  // gives 4.88.
  for (const Case& c : {Case{1023, "1023 bps"}, Case{1024, "1.00 Kbps"}, Case{5000, "4.88 Kbps"}}) {
    EXPECT_EQ(BitRateTextA(c.bitRate), c.text);
  }
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);  // child 318 x 238
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  pane.SetBitRate(1023);
  pane.SetOsdItem(kOsdTypeBitRate, true, 255, 255, 255, false);
  pane.SetPictureSize(704, 576);
  pane.SetOsdItem(kOsdTypeResolution, true, 255, 255, 0, false);
  Items items = Player(pane);
  ASSERT_TRUE(items.shown[35]);
  EXPECT_STREQ(items.item[35].text, "1023 bps");
  EXPECT_EQ(items.item[35].fontHeight, 16);
  // The bit rate sits in the child's bottom right corner, 100 wide and 22 high: 218 to 318, 216 to
  // 238, in a 16-pixel font.
  EXPECT_EQ(items.item[35].left, 218);
  EXPECT_EQ(items.item[35].top, 216);
  EXPECT_EQ(items.item[35].right, 318);
  EXPECT_EQ(items.item[35].bottom, 238);
  ASSERT_TRUE(items.shown[34]);
  EXPECT_STREQ(items.item[34].text, "704 x 576");
  // The resolution takes the top right corner, rows 0 to 22.
  EXPECT_EQ(items.item[34].top, 0);
  EXPECT_EQ(items.item[34].bottom, 22);

  // A resize places them again in the new corners.
  pane.MoveWindow(RECT{0, 0, 420, 240}, TRUE);
  items = Player(pane);
  // Widened to 420, the child's right edge is 418, and the resolution starts 100 before it at 318.
  EXPECT_EQ(items.item[35].right, 418);
  EXPECT_EQ(items.item[34].left, 318);
  pane.SetOsdItem(kOsdTypeBitRate, false, 255, 255, 255, false);
  EXPECT_FALSE(Player(pane).shown[35]);
  pane.StopPreview();
}

TEST_F(PaneOsd, TextIsDrawnOverTheCardAndRemoved) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 1);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  pane.SetPictureSize(1920, 1080);
  pane.SetOsdItem(kOsdTypeResolution, true, 255, 0, 255, false);
  StepFrames(pane, 1);
  // Counts strongly magenta pixels in the top right 100 by 22 corner, where the resolution text is
  // drawn.
  auto magenta = [&] {
    const kyplat::Pixels pixels = kyplat::RenderWindowPixels(pane.RenderWindow());
    int count = 0;
    for (int y = 0; y < 22; ++y)
      for (int x = pixels.width - 100; x < pixels.width; ++x) {
        const COLORREF c = pixels.ColorAt(x, y);
        if (GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) > 200) ++count;
      }
    return count;
  };
  EXPECT_GT(magenta(), 0);
  pane.SetOsdItem(kOsdTypeResolution, false, 255, 0, 255, false);
  StepFrames(pane, 1);
  EXPECT_EQ(magenta(), 0);
  pane.StopPreview();
}

TEST_F(PaneOsd, SecondLetterSetAndSlotTypes) {
  // A pane never shown or started still holds its letter table, and the second letter set changes
  // slot 3's letter.
  CBasicVideoDlg pane;
  EXPECT_STREQ(pane.OsdAt(3).item.text, "M");
  PaneLook look;
  look.secondLetterSet = true;
  pane.SetLook(look);
  EXPECT_STREQ(pane.OsdAt(3).item.text, "A");
  EXPECT_EQ(pane.OsdAt(11).item.right, 50);
  EXPECT_EQ(pane.OsdAt(8).item.right, 0);
  // Each type and slot pair is checked both ways; 0 from a lookup by slot and -1 from a lookup by
  // type mean no mapping.
  const std::pair<int32_t, int> table[] = {{213, 0},  {212, 1},  {192, 2},     {191, 3},
                                           {207, 4},  {215, 5},  {216, 6},     {218, 7},
                                           {251, 10}, {187, 11}, {171218, 34}, {208, 35}};
  for (auto [type, slot] : table) {
    EXPECT_EQ(OsdSlotOfType(type), slot);
    EXPECT_EQ(OsdTypeOfSlot(slot), type);
  }
  EXPECT_EQ(OsdSlotOfType(0), -1);
  EXPECT_EQ(OsdTypeOfSlot(8), 0);
}

}  // namespace
