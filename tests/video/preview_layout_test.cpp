// Layouts, pools and pages of the grid by show mode: which panes stand where
// on the screen, against the split layout over the padded client area.
#include "tests/video/preview_grid_fixture.h"

namespace {

using PreviewLayout = PreviewGridTest;

// The panes shown, in slot order, must be the pool positions of the page,
// each at the slot's rectangle; every other pane is hidden.
void ExpectPage(CPreViewDlg& grid, const std::vector<RECT>& slots, int page,
                const std::vector<int>& channels) {
  size_t shown = 0;
  for (size_t i = 0; i < grid.PoolSize(); ++i) shown += grid.PaneAt(i)->IsWindowVisible() ? 1 : 0;
  EXPECT_EQ(shown, channels.size());
  for (size_t k = 0; k < channels.size(); ++k) {
    SCOPED_TRACE("slot " + std::to_string(k));
    CBasicVideoDlg* pane = grid.PaneAtPosition(page * grid.PanesPerPage() + static_cast<int>(k));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Channel(), channels[k]);
    EXPECT_TRUE(pane->IsWindowVisible());
    EXPECT_EQ(WindowRect(*pane), slots[k]);
  }
}

TEST_F(PreviewLayout, ShowModesOfTheStyle) {
  struct Case {
    const char* style;
    int panesPerPage;
    int kind;
    size_t pool;
    int padding;
    int gap;
    int sixFlag;
  };
  const Case cases[] = {
      {"{}", 10, 0, 8, 10, 3, 0},  // no "showMode": 10 panes; the pool stays at videoNums
      {R"({"showMode":6})", 10, 1, 8, 10, 3, 0},
      {R"({"showMode":1,"padding":0,"margin":0})", 4, 0, 8, 0, 0, 0},
      {R"({"showMode":2,"ChannelNum":6,"videoNums":6})", 6, 0, 6, 10, 3, 6},
      {R"({"showMode":2,"videoNums":6})", 6, 0, 6, 10, 3, 0},
      {R"({"showMode":99,"videoNums":3,"padding":7,"margin":1})", 10, 0, 3, 7, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    control = std::make_unique<TestControl>(width, height);
    CreateGrid(c.style);
    CPreViewDlg& grid = Grid();
    EXPECT_EQ(grid.PanesPerPage(), c.panesPerPage);
    EXPECT_EQ(grid.LayoutKind(), c.kind);
    EXPECT_EQ(grid.PoolSize(), c.pool);
    const std::vector<RECT> slots = ExpectedSlots(c.padding, c.gap, c.sixFlag);
    ASSERT_EQ(slots.size(), static_cast<size_t>(c.panesPerPage));
    std::vector<int> channels;
    for (size_t i = 0; i < std::min<size_t>(c.pool, slots.size()); ++i) {
      channels.push_back(static_cast<int>(i));
    }
    ExpectPage(grid, slots, 0, channels);
  }
}

TEST_F(PreviewLayout, PoolGrowsWithFillersAndShrinksBack) {
  CreateGrid(R"({"videoNums":8})");
  const size_t windows = kyplat::WindowCount();
  CBasicVideoDlg* channel0 = Grid().PaneAt(0);
  ASSERT_EQ(Preview(58, R"({"ShowMode":11})"), "{\"Code\":0,\"Data\":\"null\"}\n");
  ASSERT_EQ(Grid().PoolSize(), 16u);
  EXPECT_EQ(kyplat::WindowCount(), windows + 8 * 2);  // a pane and its render child each
  for (size_t i = 8; i < 16; ++i) {
    EXPECT_EQ(Grid().PaneAt(i)->Channel(), i);
    EXPECT_EQ(Grid().PaneAt(i)->AutoReconnect(), 1);
  }
  std::vector<int> all(16);
  for (int i = 0; i < 16; ++i) all[static_cast<size_t>(i)] = i;
  ExpectPage(Grid(), ExpectedSlots(10, 3), 0, all);
  EXPECT_EQ(Preview(74), "{\"Code\":0,\"Data\":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]}\n");

  ASSERT_EQ(Preview(58, R"({"ShowMode":1})"), "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(Grid().PoolSize(), 8u);
  EXPECT_EQ(kyplat::WindowCount(), windows);
  EXPECT_EQ(Grid().PaneAt(0), channel0);  // channel panes are kept
  ExpectPage(Grid(), ExpectedSlots(10, 3), 0, {0, 1, 2, 3});
  EXPECT_EQ(Preview(74), "{\"Code\":0,\"Data\":[0,1,2,3,4,5,6,7]}\n");
}

TEST_F(PreviewLayout, PagingByPageIndex) {
  CreateGrid(R"({"videoNums":10,"showMode":1})");
  ASSERT_EQ(Grid().PoolSize(), 10u);  // right after creation: videoNums panes
  Preview(58, R"({"ShowMode":1})");
  ASSERT_EQ(Grid().PoolSize(), 12u);  // rounded up to three pages of four
  const std::vector<RECT> slots = ExpectedSlots(10, 3);
  struct Step {
    int pageIndex;
    int page;  // the page on screen afterwards
    std::vector<int> channels;
  };
  const Step steps[] = {
      {2, 2, {8, 9, 10, 11}},  // channels 8 and 9, then two fillers
      {1, 1, {4, 5, 6, 7}},   {0, 0, {0, 1, 2, 3}},
      {3, 0, {0, 1, 2, 3}},  // beyond the last page: refused
      {-1, 0, {0, 1, 2, 3}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.pageIndex);
    Preview(70, "{\"PageIndex\":" + std::to_string(s.pageIndex) + "}");
    EXPECT_EQ(Grid().CurrentPage(), s.page);
    ExpectPage(Grid(), slots, s.page, s.channels);
  }
  // A new size lays the current page out again over the new area.
  Preview(70, R"({"PageIndex":1})");
  MoveWindow((*control)->GetSafeHwnd(), 0, 0, 640, 480, TRUE);
  EXPECT_EQ(Grid().CurrentPage(), 1);
  const std::vector<RECT> smaller = ExpectedSlots(10, 3);
  EXPECT_EQ(smaller[3].right, 630);
  ExpectPage(Grid(), smaller, 1, {4, 5, 6, 7});
}

TEST_F(PreviewLayout, StyleReachesEveryPane) {
  CreateGrid(
      R"({"videoNums":4,"ChannelNum":4,"StreamType":0,"zeroChannel":true,"arrBWirelessCh":[0,1],)"
      R"("autoConn":[1,0,1],"bShowLoading":true,"showMode":1})");
  ASSERT_EQ(Grid().PoolSize(), 4u);
  const int wireless[] = {0, 1, 0, 0};
  const int reconnect[] = {1, 0, 1, 0};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    CBasicVideoDlg& pane = *Grid().PaneAt(i);
    EXPECT_EQ(pane.Wireless(), wireless[i]);
    EXPECT_EQ(pane.AutoReconnect(), reconnect[i]);
    EXPECT_EQ(pane.StatusPicture(), 1);
    EXPECT_EQ(pane.WindowMode(), kPaneLive);
    EXPECT_EQ(pane.EventWindow(), (*control)->EventWindow());
    EXPECT_EQ(pane.StreamType(), i == 3 ? 4u : 0u);  // the last pane is the zero channel
    EXPECT_EQ(pane.IsSelected(), i == 0);
  }
  // Creating it again keeps the first panes.
  CBasicVideoDlg* first = Grid().PaneAt(0);
  EXPECT_EQ(Grid().CreatePreview(&**control, Json::Value(Json::objectValue)), u"1");
  EXPECT_EQ(Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{"videoNums":20}}})"), "0");
  EXPECT_EQ(Grid().PaneAt(0), first);
  EXPECT_EQ(Grid().PoolSize(), 4u);
}

TEST_F(PreviewLayout, NoChannelPanesMeansNoLayout) {
  CreateGrid(R"({"videoNums":0})");
  EXPECT_EQ(Grid().PoolSize(), 0u);
  EXPECT_EQ(Preview(58, R"({"ShowMode":3})"), "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(Preview(70, R"({"PageIndex":0})"), "{\"Code\":3,\"Data\":\"null\"}\n");
  EXPECT_EQ(Preview(74), "{\"Code\":3,\"Data\":\"null\"}\n");
  EXPECT_EQ(Preview(6, R"({"ID":1,"chnArr":[0]})"), "{\"Code\":2,\"Data\":\"null\"}\n");
}

}  // namespace
