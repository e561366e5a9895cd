// The privacy mask editor (page type 5): eight masks with their resize zones,
// or the block grid under "regionSonix".
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "analytics/privacy_zone_video.h"
#include "tests/analytics/editor_page_fixture.h"

namespace {

std::string Mask(int on, int x, int y, int w, int h, int select) {
  return R"({"CoverSwitch":)" + std::to_string(on) + R"(,"x":)" + std::to_string(x) + R"(,"y":)" +
         std::to_string(y) + R"(,"w":)" + std::to_string(w) + R"(,"h":)" + std::to_string(h) +
         R"(,"Select":)" + std::to_string(select) + "}";
}

using PrivacyEditor = EditorPageTest;

TEST_F(PrivacyEditor, MasksAndGridRoundTripUnderTheirKeys) {
  Start();
  ShowEditor(5);
  auto& page = As<CPrivacyZoneVideo>();
  // Nine masks given: the ninth is not read; eight are answered, used or not.
  std::string masks = Mask(1, 100, 100, 200, 100, 1) + "," + Mask(0, 5, 6, 7, 8, 0);
  for (int i = 2; i < 9; ++i) masks += "," + Mask(1, 10 * i, 10, 5, 5, 0);
  SetRule(5, R"({"ShelterMode":0,"VideoCoverNum":300,"VideoCoverArea":[)" + masks + "]}");
  Json::Value rule = GetRule(5);
  ASSERT_EQ(rule["VideoCoverArea"].size(), 8u);
  EXPECT_EQ(rule["VideoCoverArea"][0], Parse(Mask(1, 100, 100, 200, 100, 1)));
  EXPECT_EQ(rule["VideoCoverArea"][1], Parse(Mask(0, 5, 6, 7, 8, 0)));
  EXPECT_EQ(rule["VideoCoverArea"][7], Parse(Mask(1, 70, 10, 5, 5, 0)));
  EXPECT_EQ(rule.size(), 1u);     // neither the mode nor the count is answered
  EXPECT_EQ(page.CoverNum(), 8);  // 300's low byte, 44, is more than the masks
  // A mask with a value of another type stays as it was.
  SetRule(5, R"({"VideoCoverArea":[{"CoverSwitch":0,"x":"1"}]})");
  EXPECT_EQ(GetRule(5)["VideoCoverArea"][0], Parse(Mask(1, 100, 100, 200, 100, 1)));

  // The grid: 18 x 22 = 396 cells marked by 50 bytes of 255.
  std::string bytes = "255";
  for (int i = 1; i < 50; ++i) bytes += ",255";
  SetRule(5, R"({"ShelterMode":1,"MbRow":18,"MbCol":22,"regionSonix":[)" + bytes + "]}");
  rule = GetRule(5);
  ASSERT_EQ(rule["regionSonix"].size(), 200u);
  for (Json::ArrayIndex i = 0; i < 49; ++i) EXPECT_EQ(rule["regionSonix"][i], 255) << i;
  EXPECT_EQ(rule["regionSonix"][49], 15);
  for (Json::ArrayIndex i = 50; i < 200; ++i) EXPECT_EQ(rule["regionSonix"][i], 0) << i;
  EXPECT_FALSE(rule.isMember("VideoCoverArea"));
  SetRule(5, R"({"ShelterMode":3})");
  EXPECT_EQ(GetRule(5), Json::Value(Json::objectValue));
}

class PrivacyEditorMouse : public EditorPageTest, public ::testing::WithParamInterface<SIZE> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditorPageTest::SetUp());
    Start(GetParam().cx, GetParam().cy);
    ShowEditor(5);
  }
  POINT Px(LONG x, LONG y) const { return POINT{x * GetParam().cx / 704, y * GetParam().cy / 576}; }
  CPrivacyZoneVideo& Editor() const { return As<CPrivacyZoneVideo>(); }
};

TEST_P(PrivacyEditorMouse, ASelectedMaskResizesByItsZonesInSmallSteps) {
  SetRule(5, R"({"ShelterMode":0,"VideoCoverArea":[)" + Mask(1, 100, 100, 200, 100, 1) + "]}");
  MoveTo(Px(100, 150));
  EXPECT_EQ(GetCursor(), StandardCursor(IDC_SIZEWE));
  // The size cursor the move chose survives the cursor message.
  ::SendMessageW(Page()->GetSafeHwnd(), WM_SETCURSOR,
                 reinterpret_cast<WPARAM>(Page()->GetSafeHwnd()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), StandardCursor(IDC_SIZEWE));
  Press(Px(100, 150));
  EXPECT_TRUE(CursorConfined());
  for (int x = 98; x >= 80; x -= 2) MoveTo(Px(x, 150));
  Release(Px(80, 150));
  EXPECT_FALSE(CursorConfined());
  EXPECT_EQ(RectText(Editor().Masks()[0].rc), "80,100,300,200");
  EXPECT_EQ(Editor().Masks()[0].Select, 1);
  // One jump of 20 units leaves the zone: nothing is resized.
  Drag(Px(80, 150), Px(60, 150), 1);
  EXPECT_EQ(RectText(Editor().Masks()[0].rc), "80,100,300,200");
  // Away from every zone the arrow is back.
  MoveTo(Px(200, 150));
  EXPECT_EQ(GetCursor(), StandardCursor(IDC_ARROW));
}

TEST_P(PrivacyEditorMouse, APressInsideSelectsAndMovesAMaskWithinTheSpace) {
  SetRule(5, R"({"ShelterMode":0,"VideoCoverArea":[)" + Mask(1, 100, 100, 200, 100, 0) + "]}");
  Drag(Px(200, 150), Px(700, 150), 50);
  EXPECT_EQ(RectText(Editor().Masks()[0].rc), "504,100,704,200");
  EXPECT_EQ(Editor().Masks()[0].Select, 1);
  Click(Px(600, 150));  // a second click deselects it
  EXPECT_EQ(Editor().Masks()[0].Select, 0);
}

TEST_P(PrivacyEditorMouse, OfOverlappingSelectedMasksTheHigherNumberedResizes) {
  // (300, 150) is in mask 0's right edge zone and in mask 1's top edge zone.
  SetRule(5, R"({"ShelterMode":0,"VideoCoverArea":[)" + Mask(1, 100, 100, 200, 100, 1) + "," +
                 Mask(1, 150, 150, 200, 100, 1) + "]}");
  MoveTo(Px(300, 150));
  EXPECT_EQ(GetCursor(), StandardCursor(IDC_SIZENS));
  Drag(Px(300, 150), Px(300, 140), 5);
  EXPECT_EQ(RectText(Editor().Masks()[1].rc), "150,140,350,250");
  EXPECT_EQ(RectText(Editor().Masks()[0].rc), "100,100,300,200");
}

TEST_P(PrivacyEditorMouse, RubberBandsTakeFreeSlotsBelowTheCount) {
  SetRule(5, R"({"ShelterMode":0})");
  Drag(Px(10, 10), Px(12, 40));  // too narrow
  EXPECT_EQ(Editor().FirstFreeCover(), 0);
  Drag(Px(10, 10), Px(60, 40));
  EXPECT_EQ(GetRule(5)["VideoCoverArea"][0], Parse(Mask(1, 10, 10, 50, 30, 0)));
  SetRule(5, R"({"VideoCoverNum":2})");
  Drag(Px(100, 300), Px(200, 400));
  EXPECT_EQ(RectText(Editor().Masks()[1].rc), "100,300,200,400");
  Drag(Px(300, 300), Px(400, 400));  // slots 0 and 1 used: no third mask
  EXPECT_EQ(Editor().CoverSwitch()[2], 0);
  EXPECT_EQ(Editor().FirstFreeCover(), 2);
}

TEST_P(PrivacyEditorMouse, GridCellsAreMarkedAndAPressConfinesTheCursorEvenOffTheGrid) {
  SetRule(5, R"({"ShelterMode":1,"MbRow":2,"MbCol":2,"regionSonix":[0]})");
  Drag(Px(100, 100), Px(600, 100));
  EXPECT_EQ(GetRule(5)["regionSonix"][0], 3);
  // The motion editor's press off its grid leaves the cursor free; this
  // one confines it first.
  SetRule(5, R"({"MbRow":0})");
  MoveTo(Px(100, 100));
  Press(Px(100, 100));
  EXPECT_TRUE(CursorConfined());
  Release(Px(100, 100));
  EXPECT_FALSE(CursorConfined());
  ShowEditor(6);
  SetRule(6, R"({"MotionMode":1,"MbRow":0})");
  MoveTo(Px(100, 100));
  Press(Px(100, 100));
  EXPECT_FALSE(CursorConfined());
  Release(Px(100, 100));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PrivacyEditorMouse,
                         ::testing::Values(SIZE{704, 576}, SIZE{352, 288}));

class PrivacyEditorPicture : public EditorPageTest, public ::testing::WithParamInterface<SIZE> {};

TEST_P(PrivacyEditorPicture, MasksAndGridLieWhereTheCoordinatesSay) {
  const SIZE size = GetParam();
  Start(size.cx, size.cy);
  ShowEditor(5);
  OpenChannel(0);
  SetRule(5, R"({"ShelterMode":0,"VideoCoverArea":[)" + Mask(1, 100, 250, 200, 100, 1) + "," +
                 Mask(1, 400, 250, 200, 100, 0) + "," + Mask(0, 320, 250, 60, 100, 0) + "]}");
  const int row = 300 * size.cy / 576;
  kyplat::Pixels pixels = RenderFrame();
  ASSERT_EQ(pixels.width, size.cx);
  // The unselected mask: fill only. A mask not in use draws nothing.
  ExpectFill(pixels, RECT{400 * size.cx / 704, 0, 600 * size.cx / 704, 0}, row, RGB(255, 0, 0),
             100);
  EXPECT_TRUE(
      Near(pixels.ColorAt(350 * size.cx / 704, row), pixels.ColorAt(380 * size.cx / 704, row)));
  // The selected one: a yellow frame two pixels wide along its edges.
  const LONG left = 100 * size.cx / 704;
  const LONG right = 300 * size.cx / 704;
  EXPECT_EQ(pixels.ColorAt(left, row), RGB(255, 255, 0));
  EXPECT_EQ(pixels.ColorAt(right - 1, row), RGB(255, 255, 0));
  EXPECT_EQ(pixels.ColorAt((left + right) / 2, 250 * size.cy / 576), RGB(255, 255, 0));
  EXPECT_NE(pixels.ColorAt(left - 2, row), RGB(255, 255, 0));
  EXPECT_NE(pixels.ColorAt(left + 3, row), RGB(255, 255, 0));

  // The grid is laid over the picture: 4 columns, lines at a quarter of it.
  SetRule(5, R"({"ShelterMode":1,"MbRow":2,"MbCol":4,"regionSonix":[0]})");
  pixels = RenderFrame();
  const int line = static_cast<int>(static_cast<float>(size.cx) / 4.0f + 0.5f);
  EXPECT_EQ(pixels.ColorAt(line, row), RGB(0, 128, 64));
  EXPECT_NE(pixels.ColorAt(line + 2, row), RGB(0, 128, 64));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PrivacyEditorPicture,
                         ::testing::Values(SIZE{704, 576}, SIZE{1280, 720}));

}  // namespace
