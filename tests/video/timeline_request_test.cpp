/*
 * Checks how the bar handles requests and loads its style. Every SubType answers "0" to any data
 * shape, and only SubType 92 creates the window. A style with more than 32 record types or colours
 * is refused whole, and record data with more than 86400 segments is refused while the earlier
 * data stays. Colours are read as one byte per component into a COLORREF, and the release request
 * (MainType 4) removes the window and its GDI objects. The TimelineStyle tests call LoadConfig on
 * a bare CTimeline, with no window at all.
 */
#include <gtest/gtest.h>

#include "base/globals.h"
#include "tests/video/timeline_fixture.h"

namespace {

// Data shapes include null, a string, an array and a number, and an object whose keys have wrong
// types. Every answer is checked, and so is the fact that no SubType other than 92 creates the
// window.
TEST_F(TimelineTest, EverySubTypeAndEveryDataShapeAnswersZero) {
  const char* datas[] = {
      "{}",    "null", "\"text\"",
      "[1,2]", "-5",   R"({"chn":"x","date":7,"Zoom":"a","type":[],"color":3,"isSel":{}})"};
  for (int subType : {0, 1, 72, 93, 94, 95, 99, 100, 108, 50000}) {
    for (const char* data : datas) {
      SCOPED_TRACE(std::to_string(subType) + " " + data);
      EXPECT_EQ(Send(subType, data), "0");
    }
  }
  // Requests before the window change state only; none of them created one.
  EXPECT_EQ(BarWindow(), nullptr);
  // Creation answers "0" to the same shapes. After the loop the window exists, whichever shape
  // made it.
  for (const char* data : datas) EXPECT_EQ(Send(92, data), "0");
  EXPECT_NE(BarWindow(), nullptr);
}

// Each request lands in its accessor: 72 sets the selection, 93 the record data, 99 sync and 94/95
// a marker. For 100, Zoom false steps the zoom index up by one and Zoom true steps it back.
TEST_F(TimelineTest, RequestsReachTheirOperations) {
  Create();
  Send(72, R"({"isSel":true,"Channel":2})");
  EXPECT_EQ(Bar().SelectedRow(), 2);
  // With isSel false the selection goes to -1 even though a Channel is given.
  Send(72, R"({"isSel":false,"Channel":2})");
  EXPECT_EQ(Bar().SelectedRow(), -1);
  Send(93, R"({"1":[{"chn":0}]})");
  EXPECT_TRUE(Bar().RecordData().isMember("1"));
  Send(99, R"({"bSync":true})");
  EXPECT_TRUE(Bar().Sync());
  Send(100, R"({"Zoom":false})");
  EXPECT_EQ(Bar().ZoomIndex(), 1);
  Send(100, R"({"Zoom":true})");
  EXPECT_EQ(Bar().ZoomIndex(), 0);
  Send(94, R"({"chn":3,"date":{"hours":6,"minutes":0,"seconds":0}})");
  EXPECT_TRUE(Bar().Markers()[3].visible);
  Send(95, R"({"chn":3})");
  EXPECT_FALSE(Bar().Markers()[3].visible);
}

struct ColourCase {
  const char* json;
  COLORREF expected;
};

// A COLORREF is 0x00BBGGRR, so r 1, g 2, b 3 gives 0x030201. For r 300 only the low byte is kept:
// 300 - 256 = 44 = 0x2C.
TEST(TimelineStyle, ColoursReadInEitherFormAsWindowsColours) {
  const ColourCase cases[] = {
      {R"({"r":1,"g":2,"b":3})", 0x030201},
      {R"({"r":1,"g":2,"b":3,"a":255})", 0x030201},  // alpha of the ARGB form is dropped
      {R"({"g":255})", 0x00FF00},                    // missing parts count 0
      {R"({"r":300,"g":0,"b":0})", 0x00002C},        // one byte per component
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.json);
    Json::Value colour;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    const std::string text = c.json;
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &colour, nullptr));
    // One colour goes under every colour key and as the single type colour, so one case checks
    // each reader. dataTypeArr gets type 4 so the one colour has a type to pair with.
    Json::Value style(Json::objectValue);
    for (const char* key :
         {"wndBgColor", "scaleColor", "borderColor", "curtimecolor", "selColor"}) {
      style[key] = colour;
    }
    style["dataTypeColorArr"].append(colour);
    style["dataTypeArr"].append(4);
    CTimeline bar;
    bar.LoadConfig(style);
    EXPECT_EQ(bar.BackgroundColour(), c.expected);
    EXPECT_EQ(bar.ScaleColour(), c.expected);
    EXPECT_EQ(bar.BorderColour(), c.expected);
    EXPECT_EQ(bar.CurrentTimeColour(), c.expected);
    EXPECT_EQ(bar.SelectionColour(), c.expected);
    ASSERT_EQ(bar.TypeColours().size(), 1u);
    EXPECT_EQ(bar.TypeColours()[0], c.expected);

    // SubType 108 writes the same form into the type's colour.
    Json::Value set(Json::objectValue);
    set["type"] = 4;
    set["color"] = colour;
    // Only blue is replaced. The expected value keeps red and green and sets the blue byte to
    // 0x7F, so 0x030201 becomes 0x7F0201.
    set["color"]["b"] = 0x7F;
    bar.SetTypeColor(set);
    EXPECT_EQ(bar.TypeColours()[0], (c.expected & 0x00FFFF) | 0x7F0000);
  }
}

TEST(TimelineStyle, AbsentKeysKeepTheConstructorsValues) {
  CTimeline bar;
  // An empty object sets nothing, so every value read back is the one the constructor gave.
  bar.LoadConfig(Json::Value(Json::objectValue));
  EXPECT_EQ(bar.BackgroundColour(), 0xFFFFFFu);
  EXPECT_EQ(bar.ScaleColour(), 0u);
  EXPECT_EQ(bar.CurrentTimeColour(), 0x33FFFFu);
  EXPECT_EQ(bar.MarkerColour(), 0xFFu);
  EXPECT_EQ(bar.RowCount(), 4);
  EXPECT_EQ(bar.LeftMargin(), 30.0);
  EXPECT_EQ(bar.RightMargin(), 30.0);
  EXPECT_EQ(bar.MarkerCount(), 4);
  EXPECT_EQ(bar.Markers().size(), 4u);
  EXPECT_FALSE(bar.Hour24Labels());
  EXPECT_TRUE(bar.RecordTypes().empty());
}

TEST(TimelineStyle, KeysTakeTheirValues) {
  Json::Value style(Json::objectValue);
  style["rowNum"] = 2;
  style["DevType"] = 3;
  style["b24Hour"] = true;
  style["blankLeftWidth"] = 40;
  style["blankRightWidth"] = 50;
  style["dataTypeArr"].append(1);
  style["dataTypeArr"].append("bad");  // kept as 0 so the colours stay parallel
  style["dataTypeArr"].append(7);
  CTimeline bar;
  bar.LoadConfig(style);
  EXPECT_EQ(bar.RowCount(), 2);
  EXPECT_EQ(bar.DeviceType(), 3);
  EXPECT_TRUE(bar.Hour24Labels());
  EXPECT_EQ(bar.LeftMargin(), 40.0);
  EXPECT_EQ(bar.RightMargin(), 50.0);
  EXPECT_EQ(bar.RecordTypes(), (std::vector<uint32_t>{1, 0, 7}));
}

// A zero row count is not taken, and the constructor's four rows stay.
TEST(TimelineStyle, RowCountZeroIsIgnored) {
  Json::Value style(Json::objectValue);
  style["rowNum"] = 0;
  CTimeline bar;
  bar.LoadConfig(style);
  EXPECT_EQ(bar.RowCount(), 4);
}

struct MarkerCountCase {
  const char* client;
  int devType;
  int chNum;
  int markers;
};

// In these cases the marker count follows chNum only for the client name "BIRKO" with DevType 6
// and chNum 8 or 16. chNum 12, DevType 3, the lower-case name and "QOR" all keep the default of
// four markers. The name comparison is therefore case sensitive.
TEST(TimelineStyle, MarkerCountFollowsTheChannelCountOnlyForItsClient) {
  const std::u16string saved = g_clientName;
  const MarkerCountCase cases[] = {
      {"BIRKO", 6, 16, 16}, {"BIRKO", 6, 8, 8},  {"BIRKO", 6, 12, 4},
      {"BIRKO", 3, 16, 4},  {"birko", 6, 16, 4}, {"QOR", 6, 16, 4},
  };
  for (const MarkerCountCase& c : cases) {
    SCOPED_TRACE(std::string(c.client) + " " + std::to_string(c.devType) + " " +
                 std::to_string(c.chNum));
    g_clientName = Utf8ToWString(c.client);
    Json::Value style(Json::objectValue);
    style["DevType"] = c.devType;
    style["chNum"] = c.chNum;
    CTimeline bar;
    bar.LoadConfig(style);
    EXPECT_EQ(bar.MarkerCount(), c.markers);
    EXPECT_EQ(bar.Markers().size(), static_cast<size_t>(c.markers));
  }
  // Restores the global client name so later tests see the one they started with.
  g_clientName = saved;
}

// count record types (or colours) under key, as a style.
std::string StyleWith(const char* key, int count, const char* element) {
  // StyleWith("dataTypeArr", 2, "1") gives {"rowNum":2,"dataTypeArr":[1,1]}. rowNum is there to
  // show whether any of the style was taken.
  std::string style = std::string(R"({"rowNum":2,")") + key + "\":[";
  for (int i = 0; i < count; ++i) style += std::string(i ? "," : "") + element;
  return style + "]}";
}

// 33 entries in either array refuse the whole style, even 100000 of them. The window is not
// created and rowNum stays 4, while 32 entries are accepted.
TEST_F(TimelineTest, StyleWithMoreRecordTypesThanExistIsRefused) {
  struct Case {
    const char* key;
    int count;
    const char* element;
  };
  for (const Case& c : {Case{"dataTypeArr", 33, "1"}, Case{"dataTypeArr", 100000, "1"},
                        Case{"dataTypeColorArr", 33, R"({"r":1})"}}) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.count));
    // A refused style still answers "0". Refusal shows only in the missing window.
    EXPECT_EQ(Send(92, StyleWith(c.key, c.count, c.element)), "0");
    EXPECT_EQ(BarWindow(), nullptr);
    EXPECT_EQ(Bar().RowCount(), 4);  // nothing of the style was taken
  }
  Create(StyleWith("dataTypeArr", 32, "1"));
  EXPECT_NE(BarWindow(), nullptr);
  EXPECT_EQ(Bar().RowCount(), 2);
  EXPECT_EQ(Bar().RecordTypes().size(), 32u);
}

// Segment arrays of the given lengths under record types "1", "2", ...; the
// segments are empty objects, as only their number matters here.
std::string RecordData(std::initializer_list<int> lengths) {
  // RecordData({2, 1}) gives {"1":[{},{}],"2":[{}]}. Types are numbered from 1 in the order of the
  // lengths.
  const std::string segment = "{}";
  std::string data = "{";
  int type = 0;
  for (int length : lengths) {
    data += type ? ",\"" : "\"";
    data += std::to_string(++type) + "\":[";
    for (int i = 0; i < length; ++i) data += (i ? "," : "") + segment;
    data += "]";
  }
  return data + "}";
}

// The limit counts segments across all types together. 86000 + 401 = 86401 is refused and 86000 +
// 400 = 86400 is taken, one segment per second of a day.
TEST_F(TimelineTest, RecordDataWithMoreSegmentsThanADayHoldsIsRefused) {
  Create(R"({"dataTypeArr":[1,2],"dataTypeColorArr":[{"r":255},{"g":255}]})");
  Send(93, RecordData({3}));
  for (auto lengths : {std::initializer_list<int>{86401}, {86000, 401}, {200000}}) {
    EXPECT_EQ(Send(93, RecordData(lengths)), "0");
    // After each refused request the three segments sent first are still there.
    EXPECT_EQ(Bar().RecordData()["1"].size(), 3u);  // kept what it showed
  }
  Send(93, RecordData({86000, 400}));
  EXPECT_EQ(Bar().RecordData()["1"].size(), 86000u);
  EXPECT_EQ(Bar().RecordData()["2"].size(), 400u);
}

// A second 92 makes no new window and applies none of its style. Both rowNum and the background
// colour keep the first creation's values.
TEST_F(TimelineTest, SecondCreationChangesNothing) {
  Create(R"({"wndBgColor":{"r":0,"g":0,"b":255},"rowNum":2})");
  HWND first = BarWindow();
  const size_t windows = kyplat::WindowCount();
  EXPECT_EQ(Send(92, R"({"wndBgColor":{"r":255,"g":0,"b":0},"rowNum":3})"), "0");
  EXPECT_EQ(BarWindow(), first);
  EXPECT_EQ(kyplat::WindowCount(), windows);
  EXPECT_EQ(Bar().RowCount(), 2);
  EXPECT_EQ(Bar().BackgroundColour(), RGB(0, 0, 255));
  // Pixel (5, 140) is in the left margin below the rows, so it shows only the background colour.
  EXPECT_EQ(Render().ColorAt(5, 140), RGB(0, 0, 255));
}

// The unit is the usable width over 12. 780 - 30 - 30 = 720 gives 60, and after the resize 1020 -
// 60 = 960 gives 80.
TEST_F(TimelineTest, BarIsAVisibleChildCoveringTheControlAndFollowsItsSize) {
  Create();
  EXPECT_EQ(GetParent(BarWindow()), tc_->GetSafeHwnd());
  EXPECT_TRUE(IsWindowVisible(BarWindow()));
  RECT rc;
  GetClientRect(BarWindow(), &rc);
  EXPECT_EQ(rc.right, kWidth);
  EXPECT_EQ(rc.bottom, kHeight);
  EXPECT_DOUBLE_EQ(Bar().Unit(), 60.0);

  MoveWindow(tc_->GetSafeHwnd(), 0, 0, 1020, 430, TRUE);
  kyplat::PumpUntilIdle();
  GetClientRect(BarWindow(), &rc);
  EXPECT_EQ(rc.right, 1020);
  EXPECT_EQ(rc.bottom, 430);
  EXPECT_DOUBLE_EQ(Bar().UsableWidth(), 960.0);
  EXPECT_DOUBLE_EQ(Bar().Unit(), 80.0);
  // Row height is the client height minus 20 above and 10 below, shared over four rows.
  EXPECT_DOUBLE_EQ(Bar().RowHeight(), 100.0);  // (430 - 20 - 10) / 4
  EXPECT_EQ(Render().width, 1020);
}

// The GDI object count is taken before creation and must return to it after release. That shows
// that painting the bar leaves no objects behind.
TEST_F(TimelineTest, ReleaseDeletesTheBarAndLaterRequestsAreHarmless) {
  const size_t objects = kyplat::GdiObjectCount();
  Create();
  Send(93, R"({"1":[]})");
  Render();
  HWND bar = BarWindow();
  // MainType 4 releases the bar. Afterwards the control holds no timeline and the window is gone.
  EXPECT_EQ(tc_.Send(R"({"MainType":4,"SubType":0,"Data":{}})"), "0");
  EXPECT_EQ(tc_->Timeline(), nullptr);
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_EQ(kyplat::GdiObjectCount(), objects);
  // With no bar left, later requests still answer "0".
  for (int subType : {92, 93, 94, 100}) EXPECT_EQ(Send(subType, "{}"), "0");
}

}  // namespace
