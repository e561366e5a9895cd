// The single-rectangle editors (page types 8, 18, 19) and the crop editor (15).
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "analytics/rect_param_video.h"
#include "tests/analytics/editor_page_fixture.h"

namespace {

struct RectPage {
  int pageType;
  const char* keys[4];  // x, y, w, h
};
constexpr RectPage kRectPages[] = {{8, {"Rect_x", "Rect_y", "Rect_w", "Rect_h"}},
                                   {18, {"left", "top", "width", "height"}},
                                   {19, {"x", "y", "w", "h"}}};

std::string RuleOf(const RectPage& page, int x, int y, int w, int h) {
  Json::Value rule(Json::objectValue);
  const int values[] = {x, y, w, h};
  for (int i = 0; i < 4; ++i) rule[page.keys[i]] = values[i];
  return Json::FastWriter().write(rule);
}

using RectEditor = EditorPageTest;

TEST_F(RectEditor, EachPageTypeExchangesItsOwnKeys) {
  Start();
  for (const RectPage& page : kRectPages) {
    ShowEditor(page.pageType);
    ASSERT_EQ(Page()->PageType(), static_cast<uint32_t>(page.pageType));
    SetRule(page.pageType, RuleOf(page, 100, 50, 200, 100));
    EXPECT_EQ(GetRule(page.pageType), Parse(RuleOf(page, 100, 50, 200, 100))) << page.pageType;
    // A value of another type changes nothing; the keys of another page are
    // absent ones here, which empty the rectangle.
    SetRule(page.pageType, std::string(R"({")") + page.keys[0] + R"(":"7"})");
    EXPECT_EQ(GetRule(page.pageType), Parse(RuleOf(page, 100, 50, 200, 100))) << page.pageType;
    const RectPage& other = page.pageType == 8 ? kRectPages[1] : kRectPages[0];
    SetRule(page.pageType, RuleOf(other, 1, 2, 3, 4));
    EXPECT_EQ(GetRule(page.pageType), Parse(RuleOf(page, 0, 0, 0, 0))) << page.pageType;
  }
}

// The mouse on a page of the reference space's size and on one of half its
// size (reference units are then two page pixels, and the resize zones
// reach 20 units).
class RectEditorMouse : public EditorPageTest, public ::testing::WithParamInterface<SIZE> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditorPageTest::SetUp());
    Start(GetParam().cx, GetParam().cy);
    ShowEditor(8);
  }
  POINT Px(LONG x, LONG y) const { return POINT{x * GetParam().cx / 704, y * GetParam().cy / 576}; }
  CRectParamVideo& Editor() const { return As<CRectParamVideo>(); }
  int Reach() const { return 704 * 10 / GetParam().cx; }
};

TEST_P(RectEditorMouse, DrawsTheFirstRectangleThenOnlyMovesOrResizesIt) {
  // Drawn from the press to the release, with the cross while it grows.
  MoveTo(Px(100, 100));
  Press(Px(100, 100));
  EXPECT_TRUE(CursorConfined());
  for (int i = 1; i <= 10; ++i) MoveTo(Px(100 + 20 * i, 100 + 10 * i));
  EXPECT_EQ(GetCursor(), StandardCursor(IDC_CROSS));
  Release(Px(300, 200));
  EXPECT_FALSE(CursorConfined());
  EXPECT_EQ(GetCursor(), StandardCursor(IDC_ARROW));
  EXPECT_EQ(GetRule(8), Parse(R"({"Rect_x":100,"Rect_y":100,"Rect_w":200,"Rect_h":100})"));

  // A press outside the drawn rectangle draws no new one.
  Drag(Px(400, 300), Px(600, 500));
  EXPECT_EQ(RectText(Editor().Rect()), "100,100,300,200");

  // A press inside moves it, with the move cursor while it goes.
  MoveTo(Px(200, 150));
  Press(Px(200, 150));
  for (int i = 1; i <= 5; ++i) MoveTo(Px(200 + 12 * i, 150 + 8 * i));
  EXPECT_EQ(GetCursor(), StandardCursor(IDC_SIZEALL));
  Release(Px(260, 190));
  EXPECT_EQ(RectText(Editor().Rect()), "160,140,360,240");

  // Moving it on toward the right edge stops it inside the space.
  Drag(Px(260, 190), Px(900, 190), 64);
  EXPECT_LE(Editor().Rect().right, 704);
  EXPECT_GE(Editor().Rect().right, 690);
}

TEST_P(RectEditorMouse, ResizeZonesShowTheirCursorsAndMoveTheirEdges) {
  SetRule(8, R"({"Rect_x":100,"Rect_y":100,"Rect_w":300,"Rect_h":200})");
  const struct {
    POINT at;
    LPCWSTR cursor;
  } hovers[] = {{{100, 200}, IDC_SIZEWE},   {{400, 200}, IDC_SIZEWE},   {{250, 100}, IDC_SIZENS},
                {{250, 300}, IDC_SIZENS},   {{100, 100}, IDC_SIZENWSE}, {{400, 300}, IDC_SIZENWSE},
                {{400, 100}, IDC_SIZENESW}, {{100, 300}, IDC_SIZENESW}, {{250, 200}, IDC_ARROW}};
  for (const auto& h : hovers) {
    MoveTo(Px(h.at.x, h.at.y));
    EXPECT_EQ(GetCursor(), StandardCursor(h.cursor)) << h.at.x << "," << h.at.y;
  }
  // A size cursor that the move chose stays through the cursor message.
  MoveTo(Px(100, 200));
  ::SendMessageW(Page()->GetSafeHwnd(), WM_SETCURSOR,
                 reinterpret_cast<WPARAM>(Page()->GetSafeHwnd()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), StandardCursor(IDC_SIZEWE));

  // The left edge dragged 20 units to the left in small steps.
  Drag(Px(100, 200), Px(80, 200), 10);
  EXPECT_EQ(RectText(Editor().Rect()), "80,100,400,300");
  // The right edge stops at the space's edge; the top edge keeps the
  // rectangle at least a zone high.
  Drag(Px(400, 200), Px(720, 200), 80);
  EXPECT_LE(Editor().Rect().right, 704);
  EXPECT_GE(Editor().Rect().right, 700);
  Drag(Px(250, 100), Px(250, 296), 98);
  EXPECT_LT(Editor().Rect().top, 300 - 576 * 10 / GetParam().cy);
  EXPECT_GT(Editor().Rect().top, 250);
  EXPECT_EQ(Editor().Rect().bottom, 300);
  EXPECT_EQ(Editor().Rect().left, 80);
}

TEST_P(RectEditorMouse, ARequestWithoutKeysEmptiesTheRectangleForANewOne) {
  SetRule(8, R"({"Rect_x":100,"Rect_y":100,"Rect_w":300,"Rect_h":200})");
  Drag(Px(500, 400), Px(600, 500));  // outside the rectangle the page gave
  EXPECT_EQ(RectText(Editor().Rect()), "100,100,400,300");
  SetRule(8, "{}");
  EXPECT_EQ(GetRule(8), Parse(R"({"Rect_x":0,"Rect_y":0,"Rect_w":0,"Rect_h":0})"));
  Drag(Px(500, 400), Px(600, 500), 20);
  EXPECT_EQ(RectText(Editor().Rect()), "500,400,600,500");
}

INSTANTIATE_TEST_SUITE_P(Sizes, RectEditorMouse, ::testing::Values(SIZE{704, 576}, SIZE{352, 288}));

TEST_F(RectEditor, CropSpaceAndSizeComeFromThePageAndAnEmptySpaceIsRefused) {
  Start();
  ShowEditor(15);
  auto& crop = As<CClipParamVideo>();
  // The crop window does not fit at x 1500 with its width: it goes to (0, 0).
  SetRule(15, R"({"res_w":1920,"res_h":1080,"w":640,"h":360,)"
              R"("rect":{"x":1500,"y":0,"w":640,"h":360}})");
  EXPECT_EQ(GetRule(15), Parse(R"({"rect":{"x":0,"y":0,"w":640,"h":360}})"));
  EXPECT_EQ(crop.Reference().width, 1920);
  EXPECT_EQ(crop.Reference().height, 1080);
  SetRule(15, R"({"rect":{"x":1200,"y":700,"w":640,"h":360}})");
  EXPECT_EQ(GetRule(15), Parse(R"({"rect":{"x":1200,"y":700,"w":640,"h":360}})"));
  SetRule(15, R"({"rect":5})");  // no rectangle: kept
  EXPECT_EQ(GetRule(15), Parse(R"({"rect":{"x":1200,"y":700,"w":640,"h":360}})"));
  // Only one of the two sizes, or a size nothing can be divided by, leaves
  // the space as it was.
  const char* refused[] = {R"({"res_w":704})",
                           R"({"res_w":0,"res_h":0})",
                           R"({"res_w":1280,"res_h":0})",
                           R"({"res_w":-5,"res_h":720})",
                           R"({"res_w":"1280","res_h":720})",
                           R"({"res_w":4294967295,"res_h":9})"};
  for (const char* rule : refused) {
    SetRule(15, rule);
    EXPECT_EQ(crop.Reference().width, 1920) << rule;
    EXPECT_EQ(crop.Reference().height, 1080) << rule;
  }
  // A fixed size sets the rectangle's; one that no longer fits moves it home.
  SetRule(15, R"({"w":100,"h":50})");
  EXPECT_EQ(GetRule(15), Parse(R"({"rect":{"x":1200,"y":700,"w":100,"h":50}})"));
  SetRule(15, R"({"w":800,"h":50})");
  EXPECT_EQ(GetRule(15), Parse(R"({"rect":{"x":0,"y":0,"w":800,"h":50}})"));
}

// On a 704 x 576 page over a 1920 x 1080 space, 11 page pixels are 30 units
// across and 8 are 15 down.
TEST_F(RectEditor, CropWindowMovesWithTheMouseOnlyInsideItsSpace) {
  Start();
  ShowEditor(15);
  auto& crop = As<CClipParamVideo>();
  SetRule(15, R"({"res_w":1920,"res_h":1080,"w":640,"h":360,)"
              R"("rect":{"x":0,"y":0,"w":640,"h":360}})");
  Drag(POINT{110, 80}, POINT{220, 160}, 10);
  EXPECT_EQ(RectText(crop.Rect()), "300,150,940,510");
  EXPECT_FALSE(CursorConfined());
  // Step by step to the right: the last step that keeps it inside stands.
  Drag(POINT{220, 160}, POINT{660, 160}, 40);
  EXPECT_EQ(RectText(crop.Rect()), "1260,150,1900,510");
  // A press outside it moves nothing.
  Drag(POINT{11, 400}, POINT{110, 480}, 9);
  EXPECT_EQ(RectText(crop.Rect()), "1260,150,1900,510");
}

// The translucent rectangle lies where its reference coordinates say, on a
// pane of the stream's size and on a wider one.
class RectEditorPicture : public EditorPageTest, public ::testing::WithParamInterface<SIZE> {};

TEST_P(RectEditorPicture, FillsLieWhereTheCoordinatesSay) {
  const SIZE size = GetParam();
  Start(size.cx, size.cy);
  ShowEditor(8);
  OpenChannel(0);
  // Rows 276 to 334 of the reference space cross the card's plain background.
  SetRule(8, R"({"Rect_x":100,"Rect_y":250,"Rect_w":200,"Rect_h":100})");
  const int row = 300 * size.cy / 576;
  kyplat::Pixels pixels = RenderFrame();
  ASSERT_EQ(pixels.width, size.cx);
  ExpectFill(pixels, RECT{100 * size.cx / 704, 0, 300 * size.cx / 704, 0}, row, RGB(255, 0, 0), 50);
  // Nothing drawn above or below it.
  const COLORREF above = pixels.ColorAt(200 * size.cx / 704, 250 * size.cy / 576 - 2);
  const COLORREF inside = pixels.ColorAt(200 * size.cx / 704, 250 * size.cy / 576 + 2);
  EXPECT_FALSE(Near(above, inside, 3));

  // The crop editor: 640 x 360 at (960, 400) of 1920 x 1080.
  ShowEditor(15);
  OpenChannel(0);
  SetRule(15, R"({"res_w":1920,"res_h":1080,"w":640,"h":360,)"
              R"("rect":{"x":960,"y":400,"w":640,"h":360}})");
  pixels = RenderFrame();
  const LONG left = size.cx * 960 / 1920;
  ExpectFill(pixels, RECT{left, 0, left + size.cx * 640 / 1920, 0}, row, RGB(255, 0, 0), 100);
}

// Rectangles the page gives far beyond the picture are painted over the part
// of them it shows, without a bitmap of their whole size.
TEST_F(RectEditor, FillsFarBeyondThePicturePaintOnlyWhatTheyShow) {
  Start();
  const struct {
    int pageType;
    const char* rule;
    int alpha;
  } cases[] = {
      {8, R"({"Rect_x":100,"Rect_y":250,"Rect_w":2000000000,"Rect_h":100})", 50},
      {5,
       R"({"ShelterMode":0,"VideoCoverArea":[{"CoverSwitch":1,"x":100,"y":250,)"
       R"("w":2000000000,"h":100}]})",
       100},
  };
  for (const auto& c : cases) {
    ShowEditor(c.pageType);
    OpenChannel(0);
    SetRule(c.pageType, c.rule);
    const kyplat::Pixels pixels = RenderFrame();
    ASSERT_EQ(pixels.width, 704);
    ExpectFill(pixels, RECT{100, 0, 704, 0}, 300, RGB(255, 0, 0), c.alpha);
  }
  // A crop window wider than its space goes to (0, 0) and covers the
  // picture's width down to half its height (row 288).
  ShowEditor(15);
  OpenChannel(0);
  SetRule(15, R"({"res_w":1920,"res_h":1080,"w":2000000000,"h":540})");
  const kyplat::Pixels pixels = RenderFrame();
  for (int x : {0, 350, 703}) {
    EXPECT_TRUE(Near(pixels.ColorAt(x, 280), Blend(RGB(255, 0, 0), pixels.ColorAt(x, 300), 100)))
        << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RectEditorPicture,
                         ::testing::Values(SIZE{704, 576}, SIZE{1280, 720}));

}  // namespace
