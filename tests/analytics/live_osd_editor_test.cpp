// The live on-screen text editor (page type 3): four text boxes sized from
// their texts, the date and time from the played time, dragging, and the
// eight positions in the 704 x 576 space.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "analytics/live_param_video.h"
#include "platform/vavedi/VaVedi.h"
#include "tests/analytics/editor_page_fixture.h"
#include "video/basic_video_dlg.h"

namespace {

// The extent of a text in the editor's font for a page `pageWidth` wide.
SIZE Extent(const std::u16string& text, int pageWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  const int height = RoundTenths(pageWidth * 16.0 / 704);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 32, u"Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size;
}

constexpr const char* kPositions =
    R"({"ChnNamePos_X":101,"ChnNamePos_Y":57,"DateTimePos_X":303,"DateTimePos_Y":11,)"
    R"("ChnNamePosX2":7,"ChnNamePosY2":401,"MulitRowOsdPosX":511,"MulitRowOsdPosY":333})";

class LiveOsdEditor : public EditorPageTest {
 protected:
  CLiveParamVideo& Editor() const { return As<CLiveParamVideo>(); }
  void Open(int width, int height) {
    Start(width, height);
    ShowEditor(3);
    OpenChannel(0);
  }
};

TEST_F(LiveOsdEditor, TextsAndFlagsFromThePage) {
  Start();
  ShowEditor(3);
  auto& osd = Editor();
  EXPECT_EQ(osd.DeviceId(), static_cast<uint32_t>(deviceId));
  const struct {
    const char* rule;
    const char16_t* name;
  } names[] = {
      {R"({"ChnName":"Gate"})", u"Gate"},
      {R"({"ChnName":"Hall","NewNameFlag":165,"NewChName":"Porch"})", u"Porch"},
      {R"({"ChnName":"Hall","NewNameFlag":1,"NewChName":"Porch"})", u"Hall"},
      {R"({"ChnName":["x"]})", u"Hall"},  // no text: kept
      {R"({"ChnName":12})", u"12"},
      {R"({"ChnName":"\u00c9tage"})", u"\u00c9tage"},
  };
  for (const auto& n : names) {
    SetRule(3, n.rule);
    EXPECT_EQ(osd.ChnName(), n.name) << n.rule;
  }
  // Two time texts and twenty rows are held; more are not read.
  SetRule(
      3,
      R"({"TimeStr":["AM","PM","XM"],"MulitRowNum":99,)"
      R"("MulitRowOsdContent":["a","b"],"MulitRowOsdContent2":["l","m","n","o","p","q","r","s","t","u"],)"
      R"("ColorArr":[[0,255,0],[1,2,3],[4,5,6],[7,8,9],[10,11,12]],"DorpDown":false})");
  EXPECT_EQ(osd.TimeStrings()[0], u"AM");
  EXPECT_EQ(osd.TimeStrings()[1], u"PM");
  EXPECT_EQ(osd.MultiRowNum(), 20u);
  EXPECT_EQ(osd.MultiRows()[1], u"b");
  EXPECT_EQ(osd.MultiRows()[2], u"");
  EXPECT_EQ(osd.MultiRows()[11], u"l");
  EXPECT_EQ(osd.MultiRows()[19], u"t");
  EXPECT_EQ(osd.OsdColours()[0], RGB(0, 255, 0));
  EXPECT_EQ(osd.OsdColours()[3], RGB(7, 8, 9));
  EXPECT_FALSE(osd.DropDown());
  // Rows given again replace all eleven of their part.
  SetRule(3, R"({"MulitRowOsdContent":["z"]})");
  EXPECT_EQ(osd.MultiRows()[0], u"z");
  EXPECT_EQ(osd.MultiRows()[1], u"");
  EXPECT_EQ(osd.MultiRows()[11], u"l");
}

// Every value the editor cannot use leaves its part as it was: rows, texts
// and colours that are no list or hold no text, flags, modes, counts and
// positions of another type or negative.
TEST_F(LiveOsdEditor, TextsKeepThroughValuesTheEditorCannotUse) {
  Start();
  ShowEditor(3);
  auto& osd = Editor();
  SetRule(3, R"({"ChnName":"Gate","ChnName2":"Yard","ShowName":true,"ShowTime":false,)"
             R"("ChnName2Enable":true,"ShowChnNameFlag2":true,"ShowMulitRowOsdFlag":true,)"
             R"("DorpDown":false,"DateMode":2,"TimeMode":1,"TypeAlignment":1,"MulitRowNum":3,)"
             R"("TimeStr":["AM","PM"],"MulitRowOsdContent":["one","two","three"],)"
             R"("MulitRowOsdContent2":["twelve"],"ColorArr":[[1,2,3],[4,5,6]]})");
  SetRule(3, kPositions);
  auto state = [&] {
    std::u16string out = osd.ChnName() + u"|" + osd.ChnName2() + u"|" + osd.TimeStrings()[0] +
                         u"|" + osd.TimeStrings()[1];
    for (const std::u16string& row : osd.MultiRows()) out += u"|" + row;
    const uint32_t numbers[] = {osd.ShowName(),     osd.ShowTime(),      osd.ChnName2Enabled(),
                                osd.ShowChnName2(), osd.ShowMultiRow(),  osd.DropDown(),
                                osd.DateMode(),     osd.TimeMode(),      osd.Alignment(),
                                osd.MultiRowNum(),  osd.OsdColours()[0], osd.OsdColours()[1]};
    for (uint32_t n : numbers) {
      for (char c : "|" + std::to_string(n)) out += static_cast<char16_t>(c);
    }
    return out;
  };
  const std::u16string before = state();
  ASSERT_NE(before.find(u"|one|two|three|||||||||twelve|"), std::u16string::npos);
  const char* cases[] = {
      R"({"MulitRowOsdContent":"x"})",
      R"({"MulitRowOsdContent":{"0":"x"}})",
      R"({"MulitRowOsdContent":[{}]})",
      R"({"MulitRowOsdContent":["x",["y"]]})",
      R"({"MulitRowOsdContent2":7})",
      R"({"MulitRowOsdContent2":[[]]})",
      R"({"ChnName":["x"],"ChnName2":{"a":1},"NewNameFlag":165,"NewChName":[1]})",
      R"({"TimeStr":"x"})",
      R"({"TimeStr":[{},[]]})",
      R"({"ColorArr":"x"})",
      R"({"ColorArr":["x",{"r":1}]})",
      R"({"ShowName":"x","ShowTime":[1],"ChnName2Enable":{},"DorpDown":"no"})",
      R"({"DateMode":-1,"TimeMode":"1","TypeAlignment":[1],"MulitRowNum":-3})",
      R"({"ChnNamePos_X":-1,"ChnNamePos_Y":"5","DateTimePos_X":[1],"MulitRowOsdPosY":{}})",
      R"({"ChnNamePosX2":4294967296,"MulitRowOsdPosX":-0.5e10})",
  };
  for (const char* rule : cases) {
    SetRule(3, rule);
    EXPECT_EQ(state(), before) << rule;
    EXPECT_EQ(GetRule(3), Parse(kPositions)) << rule;
  }
}

// The positions the page gave come back unchanged however often the boxes
// are drawn, on a page of the space's size, a wider and a smaller one.
TEST_F(LiveOsdEditor, PositionsReadBackAsGivenOnEveryPageSize) {
  for (SIZE size : {SIZE{704, 576}, SIZE{1280, 720}, SIZE{352, 288}}) {
    Open(size.cx, size.cy);
    SetRule(3, R"({"ShowName":true,"ShowTime":true,"ChnName2Enable":true,)"
               R"("ShowChnNameFlag2":true,"ShowMulitRowOsdFlag":true})");
    SetRule(3, kPositions);
    for (int i = 0; i < 3; ++i) RenderFrame();
    EXPECT_EQ(GetRule(3), Parse(kPositions)) << size.cx;
    // Box 1 lies where its position says.
    EXPECT_EQ(Editor().BoxRects()[0].left, RoundTenths(101.0 * size.cx / 704)) << size.cx;
    EXPECT_EQ(Editor().BoxRects()[0].top, RoundTenths(57.0 * size.cy / 576)) << size.cx;
  }
}

TEST_F(LiveOsdEditor, BoxesFitTheirTextsInTheFontOfThePageWidth) {
  for (SIZE size : {SIZE{704, 576}, SIZE{1408, 576}, SIZE{704, 704}}) {
    Open(size.cx, size.cy);
    SetRule(3,
            R"({"ChnName":"Gate 7","ShowChnNameFlag2":false,"ChnName2Enable":true,)"
            R"("ShowMulitRowOsdFlag":true,"MulitRowNum":3,"TypeAlignment":1,)"
            R"("MulitRowOsdContent":["one","","three row","four"],"DateMode":1,"TimeMode":0,)"
            R"("ChnNamePos_X":10,"ChnNamePos_Y":300,"DateTimePos_X":10,"DateTimePos_Y":10,)"
            R"("ChnNamePosX2":400,"ChnNamePosY2":300,"MulitRowOsdPosX":400,"MulitRowOsdPosY":10})");
    RenderFrame();
    const SIZE name = Extent(u"Gate 7", size.cx);
    const RECT& box1 = Editor().BoxRects()[0];
    EXPECT_EQ(box1.right - box1.left, name.cx) << size.cx;
    EXPECT_EQ(box1.bottom - box1.top, name.cy) << size.cx;
    // The date and time of the picture shown.
    const uint64_t played = VaVediGetCurPlayedTime(Page()->Pane(0)->PlayInstance());
    ASSERT_NE(played, 0u);
    const SIZE time = Extent(OsdDateTimeText(played, 1, 0, u"", u""), size.cx);
    EXPECT_EQ(Editor().BoxRects()[1].right - Editor().BoxRects()[1].left, time.cx) << size.cx;
    // An empty name gets the default box: 20 across per 704, 16 down per
    // 576 for the second name.
    const RECT& box3 = Editor().BoxRects()[2];
    EXPECT_EQ(box3.right - box3.left, RoundTenths(size.cx * 20.0 / 704)) << size.cx;
    EXPECT_EQ(box3.bottom - box3.top, RoundTenths(size.cy * 16.0 / 576)) << size.cx;
    // Three rows, the empty one at the default height.
    const RECT& box4 = Editor().BoxRects()[3];
    EXPECT_EQ(box4.right - box4.left, Extent(u"three row", size.cx).cx) << size.cx;
    EXPECT_EQ(box4.bottom - box4.top,
              2 * Extent(u"one", size.cx).cy + RoundTenths(size.cy * 16.0 / 576))
        << size.cx;
  }
  // An empty first name: 16 down per 704 of the height.
  Open(704, 576);
  SetRule(3, R"({"ChnName":"","ChnNamePos_X":10,"ChnNamePos_Y":300})");
  RenderFrame();
  EXPECT_EQ(RectText(Editor().BoxRects()[0]), "10,300,30,313");
}

class LiveOsdEditorMouse : public LiveOsdEditor, public ::testing::WithParamInterface<SIZE> {};

TEST_P(LiveOsdEditorMouse, DraggedBoxesAnswerTheirNewPositions) {
  const SIZE size = GetParam();
  Open(size.cx, size.cy);
  SetRule(3, R"({"ChnName":"Gate","ChnNamePos_X":100,"ChnNamePos_Y":300,"ShowTime":false})");
  RenderFrame();
  const RECT box = Editor().BoxRects()[0];
  const POINT grab{box.left + 3, box.top + 3};
  Drag(grab, POINT{grab.x + 20, grab.y}, 4);
  EXPECT_EQ(Editor().BoxRects()[0].left, box.left + 20);
  Json::Value rule = GetRule(3);
  EXPECT_EQ(rule["ChnNamePos_X"], RoundTenths((box.left + 20) * 704.0 / size.cx));
  EXPECT_EQ(rule["ChnNamePos_Y"], 300);
  if (size.cx == 704) {
    EXPECT_EQ(rule["ChnNamePos_X"], 120);
  }
  // Drawing again does not move it; the read-back stays.
  RenderFrame();
  EXPECT_EQ(GetRule(3), rule);

  // Far to the right the box stops with its right edge at the page's.
  Drag(POINT{grab.x + 20, grab.y}, POINT{size.cx + 200, grab.y}, 10);
  EXPECT_EQ(Editor().BoxRects()[0].right, size.cx);
  // A press outside every box moves nothing; a hidden box is not grabbed.
  const RECT before = Editor().BoxRects()[0];
  Drag(POINT{5, 5}, POINT{60, 60});
  EXPECT_EQ(RectText(Editor().BoxRects()[0]), RectText(before));
  SetRule(3, R"({"ShowName":false,"ShowTime":true})");
  Drag(POINT{before.left + 2, before.top + 2}, POINT{before.left - 60, before.top + 2});
  EXPECT_EQ(RectText(Editor().BoxRects()[0]), RectText(before));
  EXPECT_FALSE(CursorConfined());
}

TEST_P(LiveOsdEditorMouse, WithoutTheDropDownBoxesStayAboveTheLastQuarter) {
  const SIZE size = GetParam();
  Open(size.cx, size.cy);
  SetRule(3, R"({"ChnName":"Gate","ChnNamePos_X":100,"ChnNamePos_Y":100,"DorpDown":false})");
  RenderFrame();
  const RECT box = Editor().BoxRects()[0];
  const POINT grab{box.left + 3, box.top + 3};
  MoveTo(grab);
  Press(grab);
  EXPECT_TRUE(CursorConfined());
  for (int y = grab.y + 10; y < size.cy - 5; y += 10) MoveTo(POINT{grab.x, y});
  Release(POINT{grab.x, size.cy - 5});
  EXPECT_EQ(Editor().BoxRects()[0].top, box.top + size.cy * 770 / 1024 - grab.y);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LiveOsdEditorMouse,
                         ::testing::Values(SIZE{704, 576}, SIZE{1280, 720}));

class LiveOsdEditorPicture : public LiveOsdEditor, public ::testing::WithParamInterface<SIZE> {};

TEST_P(LiveOsdEditorPicture, BoxesAndTheirColoursLieWhereThePositionsSay) {
  const SIZE size = GetParam();
  Open(size.cx, size.cy);
  SetRule(3, R"({"ChnName":"WWWW","ChnNamePos_X":100,"ChnNamePos_Y":280,"ShowTime":false,)"
             R"("ColorArr":[[0,0,255],[0,255,0],[255,0,255],[0,255,255]]})");
  const kyplat::Pixels pixels = RenderFrame();
  ASSERT_EQ(pixels.width, size.cx);
  const LONG left = RoundTenths(100.0 * size.cx / 704);
  const LONG top = RoundTenths(280.0 * size.cy / 576);
  const SIZE text = Extent(u"WWWW", size.cx);
  // The red outline around the text, and the name in the second colour.
  EXPECT_EQ(pixels.ColorAt(left, top + text.cy / 2), RGB(255, 0, 0));
  EXPECT_EQ(pixels.ColorAt(left + text.cx - 1, top + text.cy / 2), RGB(255, 0, 0));
  EXPECT_EQ(pixels.ColorAt(left + text.cx / 2, top), RGB(255, 0, 0));
  EXPECT_NE(pixels.ColorAt(left - 2, top + text.cy / 2), RGB(255, 0, 0));
  EXPECT_NE(pixels.ColorAt(left + text.cx + 1, top + text.cy / 2), RGB(255, 0, 0));
  int green = 0;
  int other = 0;
  for (LONG y = top + 1; y < top + text.cy - 1; ++y) {
    for (LONG x = left + 1; x < left + text.cx - 1; ++x) {
      const COLORREF c = pixels.ColorAt(x, y);
      green += c == RGB(0, 255, 0);
      other += c == RGB(0, 0, 255) || c == RGB(255, 0, 255);
    }
  }
  EXPECT_GT(green, 20);
  EXPECT_EQ(other, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LiveOsdEditorPicture,
                         ::testing::Values(SIZE{704, 576}, SIZE{1280, 720}));

}  // namespace
