// The pieces the editors share: the reference space, the rubber band, the
// resize zones, the element reader, the cursor clip and the on-screen time.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "analytics/editor_cursor.h"
#include "analytics/editor_json.h"
#include "analytics/live_param_video.h"
#include "analytics/reference_space.h"
#include "analytics/resize_zones.h"
#include "analytics/rubber_band.h"
#include "platform/win/input.h"
#include "tests/analytics/editor_page_fixture.h"

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value root;
  EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
  return root;
}

TEST(ReferenceSpace, ConvertsBothWaysTruncatingAndRefusesWhatCannotBeDivided) {
  const struct {
    ReferenceSpace space;
    SIZE page;
    POINT pixel;
    bool ok;
    POINT ref;
  } cases[] = {
      {{704, 576}, {704, 576}, {100, 50}, true, {100, 50}},
      {{704, 576}, {1280, 720}, {181, 375}, true, {99, 300}},  // 99.55 truncates
      {{704, 576}, {352, 288}, {51, 51}, true, {102, 102}},
      {{1920, 1080}, {640, 360}, {639, 359}, true, {1917, 1077}},
      {{704, 576}, {0, 576}, {10, 10}, false, {}},
      {{0, 1080}, {640, 360}, {10, 10}, false, {}},
      {{1920, -1}, {640, 360}, {10, 10}, false, {}},
  };
  // Each case divides by the page: 181 * 704 / 1280 = 99.55 truncates to 99, and 375 * 576 / 720 =
  // 300; a zero page side, or a zero or negative space side, is refused.
  for (const auto& c : cases) {
    // -7 marks the output so a refused conversion can be seen to leave it unwritten.
    POINT ref{-7, -7};
    EXPECT_EQ(c.space.FromPixels(c.pixel, c.page, &ref), c.ok) << c.space.width;
    if (!c.ok) {
      EXPECT_EQ(ref.x, -7);  // untouched
      continue;
    }
    EXPECT_EQ(ref.x, c.ref.x) << c.page.cx;
    EXPECT_EQ(ref.y, c.ref.y) << c.page.cy;
  }
  // Back to pixels: (100, 300, 400, 330) on 1280 x 720 covers (181, 375) to
  // (727, 412); a large space or value does not overflow.
  const ReferenceSpace space;
  // With 704 x 576 as the space: 400 * 1280 / 704 = 727.3 gives 727 and 330 * 720 / 576 = 412.5
  // gives 412, both truncated.
  EXPECT_EQ(RectText(space.ToPixels(RECT{100, 300, 400, 330}, SIZE{1280, 720})), "181,375,727,412");
  const ReferenceSpace wide{2000000000, 1000000000};
  // 1999999999 * 1920 is far beyond 32 bits; 1919 (1919.99 truncated) comes out only if the
  // product is formed wide.
  EXPECT_EQ(wide.ToPixels(POINT{1999999999, 999999999}, SIZE{1920, 1080}).x, 1919);
  // Pixels beyond LONG's range stay at its ends instead of wrapping.
  EXPECT_EQ(space.ToPixels(POINT{INT32_MAX, INT32_MIN}, SIZE{1408, 1152}).x, INT32_MAX);
  // INT32_MAX * 1408 / 704 is twice INT32_MAX, so x is held at INT32_MAX and y likewise at
  // INT32_MIN.
  EXPECT_EQ(space.ToPixels(POINT{INT32_MAX, INT32_MIN}, SIZE{1408, 1152}).y, INT32_MIN);
  // A dragged rectangle rounds each edge by hundredths.
  EXPECT_EQ(RectText(space.FromPixelsRounded(RECT{201, 201, 301, 301}, SIZE{1408, 1152})),
            "101,101,151,151");
}

TEST(RubberBand, KeepsABandOfThreePixelsEachWayNormalised) {
  const struct {
    POINT from;
    POINT to;
    bool kept;
    const char* band;
  } cases[] = {
      {{10, 10}, {60, 40}, true, "10,10,60,40"},  {{60, 40}, {10, 10}, true, "10,10,60,40"},
      {{10, 10}, {12, 40}, false, "10,10,12,40"}, {{10, 40}, {60, 38}, false, "10,38,60,40"},
      {{10, 10}, {13, 13}, true, "10,10,13,13"},
  };
  // A band is kept only when both width and height reach 3: (10,10) to (12,40) is 2 wide and
  // (10,40) to (60,38) is 2 high, so both are dropped, while 3 by 3 is kept; a reversed drag comes
  // out normalised.
  for (const auto& c : cases) {
    RubberBand band;
    band.Start(c.from);
    EXPECT_EQ(band.m_bPressed, 1);
    band.Follow(c.to);
    RECT kept{};
    EXPECT_EQ(band.Finish(&kept), c.kept) << c.band;
    EXPECT_EQ(band.m_bPressed, 0);
    // A band too small to keep is still shown where it was, until cleared.
    EXPECT_EQ(RectText(band.m_rcDrag), c.band);
    EXPECT_TRUE(band.Shown());
    if (c.kept) {
      EXPECT_EQ(RectText(kept), c.band);
    }
  }
  RubberBand band;
  band.Start(POINT{10, 20});
  band.Follow(POINT{110, 70});
  // OnPicture scales the band from the 704 x 576 page to the 1408 x 1152 picture, doubling (10,
  // 20, 110, 70); the band is read while still pressed, before any Finish.
  EXPECT_EQ(RectText(band.OnPicture(SIZE{1408, 1152}, SIZE{704, 576})), "20,40,220,140");
  band.Clear();
  EXPECT_FALSE(band.Shown());
}

TEST(ResizeZones, CursorAndDragTestTheZonesInTheirOwnOrders) {
  const RECT r{100, 100, 300, 200};
  const struct {
    POINT p;
    ResizeZone zone;
    EditorCursor cursor;
  } cases[] = {
      {{100, 150}, ResizeZone::kLeft, EditorCursor::kSizeWE},
      {{90, 110}, ResizeZone::kLeft, EditorCursor::kSizeWE},  // left and top inclusive
      {{110, 150}, ResizeZone::kNone, EditorCursor::kArrow},  // right exclusive
      {{295, 195}, ResizeZone::kBottomRight, EditorCursor::kSizeNWSE},
      {{305, 95}, ResizeZone::kTopRight, EditorCursor::kSizeNESW},
      {{95, 205}, ResizeZone::kBottomLeft, EditorCursor::kSizeNESW},
      {{200, 92}, ResizeZone::kTop, EditorCursor::kSizeNS},
      {{200, 209}, ResizeZone::kBottom, EditorCursor::kSizeNS},
      {{200, 150}, ResizeZone::kNone, EditorCursor::kArrow},
  };
  for (const auto& c : cases) {
    // With a reach of 10, each edge's zone runs from 10 before it up to but not including 10 after
    // it: for left 100 that is x 90 to 109, so (110, 150) is outside and (90, 110) misses the top
    // zone, which ends at y 109.
    const ResizeZone zone = CursorZoneAt(r, c.p, 10, 10);
    EXPECT_EQ(zone, c.zone) << c.p.x << "," << c.p.y;
    EXPECT_EQ(ZoneCursor(zone), c.cursor) << c.p.x << "," << c.p.y;
  }
  // On a rectangle narrower than two reaches the zones overlap: the cursor
  // finds the corner first, a drag the edge.
  const RECT narrow{100, 100, 110, 200};
  EXPECT_EQ(CursorZoneAt(narrow, POINT{105, 105}, 10, 10), ResizeZone::kTopLeft);
  EXPECT_EQ(DragZoneAt(narrow, POINT{105, 115}, 10, 10), ResizeZone::kLeft);
  EXPECT_EQ(CursorZoneAt(narrow, POINT{105, 115}, 10, 10), ResizeZone::kLeft);
  EXPECT_EQ(DragZoneAt(RECT{0, 0, 0, 0}, POINT{5, 5}, 10, 10), ResizeZone::kTopLeft);
  const ZoneEdges corner = ZoneMoves(ResizeZone::kTopRight);
  EXPECT_TRUE(corner.top && corner.right && !corner.left && !corner.bottom);
  // Edges at the ends of the range do not wrap.
  const RECT far{INT32_MAX - 100, 0, INT32_MAX - 2, 100};
  // The right zone would reach INT32_MAX + 8; INT32_MAX - 3 must still be found in it.
  EXPECT_EQ(CursorZoneAt(far, POINT{INT32_MAX - 3, 50}, 10, 10), ResizeZone::kRight);
}

TEST(EditorJson, ReadsElementsWithinTheModelsRoomAndNeverThrows) {
  const struct {
    const char* json;
    bool ok;
    const char* rect;
  } rects[] = {
      {R"({"x":10,"y":20,"w":30,"h":40})", true, "10,20,40,60"},
      {R"({"x":10})", true, "10,0,10,0"},
      {R"({"x":null,"y":true,"w":2.9,"h":0})", true, "0,1,2,1"},
      {R"({"x":"10","y":20})", false, "7,7,7,7"},
      {R"({"x":-1})", false, "7,7,7,7"},
      {R"({"x":{"a":1}})", false, "7,7,7,7"},
      {R"([1,2])", false, "7,7,7,7"},
      {"5", false, "7,7,7,7"},
  };
  // Missing keys and null read 0, true reads 1, 2.9 truncates to 2, and right and bottom are x + w
  // and y + h; a string, negative or object value, or a root that is not an object, is refused and
  // all four 7s stay.
  for (const auto& c : rects) {
    RECT r{7, 7, 7, 7};
    EXPECT_EQ(ReadRectKeys(Parse(c.json), kXywhKeys, &r), c.ok) << c.json;
    EXPECT_EQ(RectText(r), c.rect) << c.json;
  }
  Json::Value out;
  // Writing turns edges back into sizes: 300 - 100 = 200 wide and 150 - 50 = 100 high.
  WriteRectKeys(RECT{100, 50, 300, 150}, RectKeys{"Rect_x", "Rect_y", "Rect_w", "Rect_h"}, &out);
  EXPECT_EQ(out, Parse(R"({"Rect_x":100,"Rect_y":50,"Rect_w":200,"Rect_h":100})"));

  int seen = 0;
  // Only the first 3 of the 5 elements are visited, each with its index; a root that is not an
  // array visits none.
  ForEachElement(Parse("[1,2,3,4,5]"), 3, [&](Json::ArrayIndex i, const Json::Value& v) {
    EXPECT_EQ(v.asUInt(), i + 1);
    ++seen;
  });
  EXPECT_EQ(seen, 3);
  ForEachElement(Parse(R"({"a":1})"), 3, [&](Json::ArrayIndex, const Json::Value&) { ++seen; });
  EXPECT_EQ(seen, 3);

  COLORREF colour = RGB(1, 1, 1);
  // Components above 255 are held at 255, a non-number reads 0, a fourth element is ignored and
  // missing ones read 0; a root that is not an array leaves the colour as it was.
  EXPECT_TRUE(ReadRgbArray(Parse(R"([255,511,"x",9])"), &colour));
  EXPECT_EQ(colour, RGB(255, 255, 0));
  EXPECT_TRUE(ReadRgbArray(Parse("[7]"), &colour));
  EXPECT_EQ(colour, RGB(7, 0, 0));
  EXPECT_FALSE(ReadRgbArray(Parse(R"({"r":1})"), &colour));
  EXPECT_EQ(colour, RGB(7, 0, 0));
}

TEST(CursorClip, FreesOnlyWhatItConfinedAndWhenItGoes) {
  RECT screen{};
  GetClipCursor(&screen);
  const RECT other{5, 5, 50, 50};
  {
    CursorClip clip;
    clip.Free();  // nothing confined: someone else's clip stays
    ClipCursor(&other);
    clip.Free();
    RECT now{};
    GetClipCursor(&now);
    EXPECT_EQ(RectText(now), RectText(other));
    ClipCursor(nullptr);
    clip.Confine(nullptr);  // no window, no clip
    EXPECT_FALSE(clip.Confined());
  }
  // After the scope, the clip matches the one read at the start, so the object going away set no
  // clip of its own.
  RECT now{};
  GetClipCursor(&now);
  EXPECT_EQ(RectText(now), RectText(screen));
}

TEST(OsdDateTime, DateAndTimeByTheirModes) {
  const uint64_t t = 1709816709000000ull;  // 2024-03-07 13:05:09 UTC
  const struct {
    uint32_t date;
    uint32_t time;
    const char16_t* text;
  } cases[] = {
      {0, 0, u"03/07/2024 13:05:09"},
      {1, 0, u"2024-03-07 13:05:09"},
      {2, 1, u"07/03/2024 01:05:09  PM"},
      {3, 0, u" 13:05:09"},
      {1, 2, u"2024-03-07"},
      {9, 9, u""},
  };
  for (const auto& c : cases) {
    // Date modes 0, 1 and 2 give month/day/year, year-month-day and day/month/year, and 3 drops
    // the date but keeps the separating space; time mode 0 is 24-hour, 1 is 12-hour with the given
    // text after two spaces, and 2 drops the time; unknown modes give empty text.
    EXPECT_EQ(OsdDateTimeText(t, c.date, c.time, u"AM", u"PM"), c.text) << c.date << c.time;
  }
  // Half a second rounds up.
  EXPECT_EQ(OsdDateTimeText(t + 499999, 3, 0, u"", u""), u" 13:05:09");
  EXPECT_EQ(OsdDateTimeText(t + 500000, 3, 0, u"", u""), u" 13:05:10");
  // Half past noon is 00:30 and afternoon; before noon the first text.
  EXPECT_EQ(OsdDateTimeText(1709814600000000ull, 3, 1, u"AM", u"PM"), u" 00:30:00  PM");
  EXPECT_EQ(OsdDateTimeText(1709800200000000ull, 3, 1, u"AM", u"PM"), u" 08:30:00  AM");
  EXPECT_EQ(OsdDateTimeText(0, 0, 0, u"AM", u"PM"), u"");  // no played time yet
  // Time mode 3 leaves the date alone, and 29 February 2000 is kept.
  EXPECT_EQ(OsdDateTimeText(951782400000000ull, 1, 3, u"", u""), u"2000-02-29");
}

}  // namespace
