// Rectangles as Win32 computes them, and regions of rectangles in the one
// form Win32 keeps them in: bands from the top, each from the left, never
// overlapping, merged where they can be.
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "platform/win/region.h"
#include "platform/win/win32.h"

// EXPECT_EQ needs == and << for RECT; equality goes through EqualRect, which compares all four
// edges. Both are at global scope, where argument lookup finds them for the global RECT.
bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }
std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace rect_test {
namespace {

// An all-zero rectangle, which each function under test writes when its result is empty.
constexpr RECT kNone{};

TEST(Rect, IntersectUnionAndSubtractAsWin32) {
  // SubtractRect leaves a minus b only when that is still a rectangle, that is when b spans a
  // whole side of a; otherwise a comes back unchanged. In "b across a's right side" b covers rows
  // -5..20, all of a's 0..10, from x = 6, so {0,0,6,10} is left. UnionRect skips empty inputs, and
  // touching edges share no pixel because right and bottom are exclusive.
  const struct {
    const char* name;
    RECT a, b;
    RECT meet;    // IntersectRect
    RECT bounds;  // UnionRect
    RECT rest;    // SubtractRect
  } cases[] = {
      {"overlapping",
       {0, 0, 10, 10},
       {5, 5, 15, 15},
       {5, 5, 10, 10},
       {0, 0, 15, 15},
       {0, 0, 10, 10}},
      {"touching edges share no pixel",
       {0, 0, 10, 10},
       {10, 0, 20, 10},
       kNone,
       {0, 0, 20, 10},
       {0, 0, 10, 10}},
      {"b inside a", {0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}, {0, 0, 10, 10}, {0, 0, 10, 10}},
      {"a inside b", {2, 2, 4, 4}, {0, 0, 10, 10}, {2, 2, 4, 4}, {0, 0, 10, 10}, kNone},
      {"b across a's right side",
       {0, 0, 10, 10},
       {6, -5, 20, 20},
       {6, 0, 10, 10},
       {0, -5, 20, 20},
       {0, 0, 6, 10}},
      {"b across a's left side",
       {0, 0, 10, 10},
       {-5, -5, 3, 20},
       {0, 0, 3, 10},
       {-5, -5, 10, 20},
       {3, 0, 10, 10}},
      {"b across a's top",
       {0, 0, 10, 10},
       {0, -5, 10, 4},
       {0, 0, 10, 4},
       {0, -5, 10, 10},
       {0, 4, 10, 10}},
      {"b across a's bottom",
       {0, 0, 10, 10},
       {-1, 7, 11, 12},
       {0, 7, 10, 10},
       {-1, 0, 11, 12},
       {0, 0, 10, 7}},
      {"b across a's middle leaves two parts: a",
       {0, 0, 10, 10},
       {4, -1, 6, 11},
       {4, 0, 6, 10},
       {0, -1, 10, 11},
       {0, 0, 10, 10}},
      {"an empty b counts as nothing",
       {0, 0, 10, 10},
       {20, 20, 20, 30},
       kNone,
       {0, 0, 10, 10},
       {0, 0, 10, 10}},
      {"an empty b inside a too",
       {0, 0, 10, 10},
       {5, 5, 5, 5},
       kNone,
       {0, 0, 10, 10},
       {0, 0, 10, 10}},
      {"an inverted a stays a", {10, 10, 0, 0}, {0, 0, 5, 5}, kNone, {0, 0, 5, 5}, {10, 10, 0, 0}},
      {"both empty", {3, 3, 3, 9}, {0, 0, 0, 0}, kNone, kNone, {3, 3, 3, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // r starts with other values, so each call must overwrite it, an empty result included.
    RECT r{1, 2, 3, 4};
    // Each function returns whether the rectangle it wrote is non-empty.
    EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), !IsRectEmpty(&c.meet));
    EXPECT_EQ(r, c.meet);
    EXPECT_EQ(UnionRect(&r, &c.a, &c.b), !IsRectEmpty(&c.bounds));
    EXPECT_EQ(r, c.bounds);
    EXPECT_EQ(SubtractRect(&r, &c.a, &c.b), !IsRectEmpty(&c.rest));
    EXPECT_EQ(r, c.rest);
    // The destination may be a source.
    RECT in = c.a;
    // The destination may also be a source.
    IntersectRect(&in, &in, &c.b);
    EXPECT_EQ(in, c.meet);
  }
}

TEST(Rect, PointsEdgesAndOffsets) {
  const RECT r{10, 20, 30, 40};
  // Left and top are inside and right and bottom outside, so {29,39} is the last point in and
  // {30,39} is out.
  EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
  EXPECT_TRUE(PtInRect(&r, POINT{29, 39}));
  EXPECT_FALSE(PtInRect(&r, POINT{30, 39})) << "the right edge is outside";
  EXPECT_FALSE(PtInRect(&r, POINT{29, 40})) << "the bottom edge is outside";
  EXPECT_FALSE(PtInRect(&r, POINT{9, 25}));
  // Null pointers give false, except IsRectEmpty, which counts null as empty.
  EXPECT_FALSE(PtInRect(nullptr, POINT{}));
  const RECT none{5, 5, 5, 5};
  EXPECT_FALSE(PtInRect(&none, POINT{5, 5}));

  EXPECT_TRUE(IsRectEmpty(nullptr));
  EXPECT_TRUE(IsRectEmpty(&none));
  EXPECT_FALSE(IsRectEmpty(&r));
  const RECT elsewhere{7, 7, 7, 7};
  EXPECT_FALSE(EqualRect(&none, &elsewhere)) << "empty rectangles compare by their edges";
  EXPECT_FALSE(EqualRect(&r, nullptr));

  RECT moved = r;
  // Each edge moves: 10 - 15 = -5, 20 + 5 = 25, 30 - 15 = 15, 40 + 5 = 45.
  EXPECT_TRUE(OffsetRect(&moved, -15, 5));
  EXPECT_EQ(moved, (RECT{-5, 25, 15, 45}));
  EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
  RECT cleared = r;
  EXPECT_TRUE(SetRectEmpty(&cleared));
  EXPECT_EQ(cleared, kNone);
}

std::vector<RECT> RectsOf(const kyplat::Region& region) { return region.Rects(); }

TEST(Region, KeepsOneFormBandsFromTheTopEachFromTheLeft) {
  kyplat::Region frame(RECT{0, 0, 100, 80});
  EXPECT_EQ(frame.Kind(), SIMPLEREGION);
  // A hole in the middle leaves four rectangles in three bands.
  EXPECT_EQ(frame.Subtract(RECT{20, 20, 80, 60}), COMPLEXREGION);
  EXPECT_EQ(
      RectsOf(frame),
      (std::vector<RECT>{{0, 0, 100, 20}, {0, 20, 20, 60}, {80, 20, 100, 60}, {0, 60, 100, 80}}));
  RECT box;
  // Box returns the region's kind and writes its bounds.
  EXPECT_EQ(frame.Box(&box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 100, 80}));
  EXPECT_FALSE(frame.Contains(POINT{50, 40}));
  EXPECT_TRUE(frame.Contains(POINT{10, 40}));
  // This rectangle lies wholly inside the hole.
  EXPECT_FALSE(frame.Overlaps(RECT{30, 30, 70, 50}));
  EXPECT_TRUE(frame.Overlaps(RECT{10, 10, 30, 30}));
  EXPECT_FALSE(frame.Overlaps(RECT{10, 10, 10, 30})) << "an empty rectangle overlaps nothing";

  // Filled again, it is one rectangle again, whatever order made it.
  EXPECT_EQ(frame.Union(RECT{20, 20, 80, 60}), SIMPLEREGION);
  EXPECT_EQ(frame, kyplat::Region(RECT{0, 0, 100, 80}));
  kyplat::Region halves(RECT{0, 0, 50, 80});
  // Two halves sharing the edge x = 50 merge into one rectangle.
  EXPECT_EQ(halves.Union(RECT{50, 0, 100, 80}), SIMPLEREGION);
  EXPECT_EQ(halves, frame);

  // Cut to a rectangle, and to another region.
  kyplat::Region cut = frame;
  // {0,0,100,80} cut to {90,70,200,200} leaves {90,70,100,80}; cutting that to {0,0,10,10} then
  // leaves nothing.
  EXPECT_EQ(cut.Intersect(RECT{90, 70, 200, 200}), SIMPLEREGION);
  EXPECT_EQ(cut.Bounds(), (RECT{90, 70, 100, 80}));
  EXPECT_EQ(cut.Intersect(RECT{0, 0, 10, 10}), NULLREGION);
  EXPECT_TRUE(cut.IsEmpty());
  EXPECT_EQ(cut.Bounds(), kNone);
  kyplat::Region ring(RECT{0, 0, 100, 80});
  // The ring keeps a 10-wide frame around the hole {10,10,90,70}.
  ring.Subtract(RECT{10, 10, 90, 70});
  kyplat::Region left(RECT{0, 0, 50, 80});
  EXPECT_EQ(left.Intersect(ring), COMPLEXREGION);
  // The left half of the ring is whole on top and bottom, but only the left strip is left in the
  // middle band.
  EXPECT_EQ(RectsOf(left), (std::vector<RECT>{{0, 0, 50, 10}, {0, 10, 10, 70}, {0, 70, 50, 80}}));
  EXPECT_EQ(left.Subtract(ring), NULLREGION);

  // Moved whole; an empty rectangle adds and cuts nothing.
  ring.Offset(5, -5);
  // The whole region moves 5 right and 5 up, so the hole is now {15,5,95,65} and (50,40) is still
  // in it.
  EXPECT_EQ(ring.Bounds(), (RECT{5, -5, 105, 75}));
  EXPECT_FALSE(ring.Contains(POINT{50, 40}));
  const kyplat::Region before = ring;
  // An inverted or empty rectangle adds nothing, subtracts nothing, and a region covering
  // everything cuts nothing.
  ring.Union(RECT{500, 500, 400, 600});
  ring.Subtract(RECT{50, 40, 50, 40});
  ring.Intersect(kyplat::Region(RECT{-1000, -1000, 1000, 1000}));
  EXPECT_EQ(ring, before);
  // An inverted rectangle makes an empty region.
  EXPECT_EQ(kyplat::Region(RECT{4, 4, 2, 9}).Kind(), NULLREGION);
}

TEST(Region, CopiesAndMovesHoldTheirOwnRectangles) {
  kyplat::Region a(RECT{0, 0, 10, 10});
  // The hole {2,2,4,4} leaves four rectangles: the top band, two pieces beside the hole, and the
  // bottom band.
  a.Subtract(RECT{2, 2, 4, 4});
  kyplat::Region copy = a;
  // Taking away the top half leaves only {0,5,10,10} in the copy, while a keeps its four
  // rectangles.
  copy.Subtract(RECT{0, 0, 10, 5});
  EXPECT_EQ(a.Count(), 4u) << "a copy is a region of its own";
  kyplat::Region moved = std::move(copy);
  EXPECT_EQ(moved.Bounds(), (RECT{0, 5, 10, 10}));
  // A moved-from region can take a new value.
  copy = a;  // a moved-from region takes a new value
  EXPECT_EQ(copy, a);
  kyplat::Region& self = a;
  // Assigning a region to itself leaves it unchanged.
  a = self;
  EXPECT_EQ(a, copy);
  // A default region is empty.
  a = kyplat::Region();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.Kind(), NULLREGION);
}

}  // namespace
}  // namespace rect_test
