/*
 * Tests the pane layout code. ComputeSplitLayout places a page's panes of a given kind into an
 * area as rectangles in reading order, LookupShowMode maps a show mode to its pane count and
 * layout kind, ComputeGridCells cuts an area into rows by columns with gaps, and Gcd follows
 * Euclid. Expected layouts come from a table of cell blocks over a base grid. Tiling is proved by
 * pairwise overlap checks plus a sum of areas. Outputs are prefilled with a sentinel, so slots a
 * call must not write, and calls it must reject, can be seen to stay untouched.
 */
#include "video/split_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <ostream>
#include <vector>

// Declared at global scope, where RECT lives, so argument-dependent lookup finds them for gtest's
// EXPECT_EQ and its failure messages.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Rows row0..row1 and columns col0..col1 of the base grid.
struct Block {
  // Bounds are inclusive: row1 and col1 are the last cell covered, so C(r, c) is a single cell and
  // {0, 0, 1, 1} is a 2 by 2 block.
  int row0, col0, row1, col1;
};
constexpr Block C(int row, int col) { return {row, col, row, col}; }

struct LayoutCase {
  int panes;
  int kind;
  // Passed through as the last argument of ComputeSplitLayout. Six panes with 6 here give a plain
  // 2 by 3 grid, while 0 or 4 give a 3 by 3 grid with a 2 by 2 first pane.
  int sixChannelFlag;
  // The expected base grid the layout is cut from; the test area is sized from it.
  int rows;
  int columns;
  std::vector<Block> slots;  // empty: slot k is cell k
};

// Built once on first call. For example, 8 panes of kind 0 use a 4 by 4 base: slot 0 is the
// top-left 3 by 3 block, slots 1 to 3 run down column 3, and slots 4 to 7 run along row 3.
const std::vector<LayoutCase>& LayoutCases() {
  static const std::vector<LayoutCase> cases = {
      {1, 0, 0, 1, 1, {}},
      {4, 1, 0, 2, 2, {}},
      {6, 0, 6, 2, 3, {}},
      {6, 0, 0, 3, 3, {{0, 0, 1, 1}, C(0, 2), C(1, 2), C(2, 0), C(2, 1), C(2, 2)}},
      {6, 0, 4, 3, 3, {{0, 0, 1, 1}, C(0, 2), C(1, 2), C(2, 0), C(2, 1), C(2, 2)}},
      {8,
       0,
       0,
       4,
       4,
       {{0, 0, 2, 2}, C(0, 3), C(1, 3), C(2, 3), C(3, 0), C(3, 1), C(3, 2), C(3, 3)}},
      {9, 0, 0, 3, 3, {}},
      {10,
       0,
       0,
       5,
       5,
       {{0, 0, 3, 3},
        C(0, 4),
        C(1, 4),
        C(2, 4),
        C(3, 4),
        C(4, 0),
        C(4, 1),
        C(4, 2),
        C(4, 3),
        C(4, 4)}},
      {10,
       1,
       0,
       4,
       4,
       {{0, 0, 1, 1},
        {0, 2, 1, 3},
        C(2, 0),
        C(2, 1),
        C(2, 2),
        C(2, 3),
        C(3, 0),
        C(3, 1),
        C(3, 2),
        C(3, 3)}},
      {12, 0, 0, 3, 4, {}},
      {13,
       0,
       0,
       5,
       5,
       {{0, 0, 1, 1},
        {0, 2, 1, 3},
        C(0, 4),
        C(1, 4),
        {2, 0, 3, 1},
        {2, 2, 3, 3},
        C(2, 4),
        C(3, 4),
        C(4, 0),
        C(4, 1),
        C(4, 2),
        C(4, 3),
        C(4, 4)}},
      {13,
       1,
       0,
       4,
       4,
       {C(0, 0),
        C(0, 1),
        C(0, 2),
        C(0, 3),
        C(1, 0),
        {1, 1, 2, 2},
        C(1, 3),
        C(2, 0),
        C(2, 3),
        C(3, 0),
        C(3, 1),
        C(3, 2),
        C(3, 3)}},
      {14,
       0,
       0,
       5,
       5,
       {{0, 0, 2, 2},
        {0, 3, 1, 4},
        C(2, 3),
        C(2, 4),
        C(3, 0),
        C(3, 1),
        C(3, 2),
        C(3, 3),
        C(3, 4),
        C(4, 0),
        C(4, 1),
        C(4, 2),
        C(4, 3),
        C(4, 4)}},
      {16, 0, 0, 4, 4, {}},
      {20, 0, 0, 4, 5, {}},
      {25, 0, 0, 5, 5, {}},
      {36, 0, 0, 6, 6, {}},
      {49, 0, 0, 7, 7, {}},
      {64, 0, 0, 8, 8, {}},
  };
  return cases;
}

// Coordinates no layout here produces, marking output slots that were never written.
constexpr RECT kSentinel{-7, -7, -7, -7};

// Computed in 64 bits so the product of two int spans cannot overflow.
std::int64_t Area(const RECT& r) { return std::int64_t{r.right - r.left} * (r.bottom - r.top); }

// Every layout over an area that divides evenly: each slot is exactly its
// block of cells, and the slots tile the area without overlap.
TEST(SplitLayout, EveryLayoutGivesItsBlocksInReadingOrder) {
  // Whole cells of 30 by 40 with no gap leave no remainder, so each slot must equal its block
  // exactly. The offset checks that the area's corner is honoured.
  constexpr int kLeft = 10, kTop = 20, kCellW = 30, kCellH = 40;
  for (const LayoutCase& lc : LayoutCases()) {
    SCOPED_TRACE(testing::Message()
                 << lc.panes << " panes, kind " << lc.kind << ", flag " << lc.sixChannelFlag);
    const RECT area{kLeft, kTop, kLeft + lc.columns * kCellW, kTop + lc.rows * kCellH};
    std::array<RECT, 64> out;
    out.fill(kSentinel);
    ASSERT_EQ(ComputeSplitLayout(out, lc.kind, area, lc.panes, 0, lc.sixChannelFlag), lc.panes);

    std::int64_t covered = 0;
    for (int k = 0; k < lc.panes; ++k) {
      // A plain layout puts slot k in row k / columns and column k % columns. For 12 panes on 3 by
      // 4, slot 5 is row 1, column 1, which is {40, 60, 70, 100}.
      const Block b = lc.slots.empty() ? C(k / lc.columns, k % lc.columns) : lc.slots[k];
      const RECT want{kLeft + b.col0 * kCellW, kTop + b.row0 * kCellH,
                      kLeft + (b.col1 + 1) * kCellW, kTop + (b.row1 + 1) * kCellH};
      EXPECT_EQ(out[k], want) << "slot " << k;
      covered += Area(out[k]);
      for (int j = 0; j < k; ++j) {
        // Strict comparisons, so slots that only share an edge do not count as overlapping.
        const bool overlap = out[j].left < out[k].right && out[k].left < out[j].right &&
                             out[j].top < out[k].bottom && out[k].top < out[j].bottom;
        EXPECT_FALSE(overlap) << "slots " << j << " and " << k;
      }
    }
    // No overlap together with areas summing to the whole means the slots cover the area exactly.
    EXPECT_EQ(covered, Area(area));
    for (std::size_t k = lc.panes; k < out.size(); ++k) EXPECT_EQ(out[k], kSentinel);
  }
}

// Modes 0 to 14 must match the table and fill a kMaxPanesPerPage array at 1920 by 1080 with gap 2.
// Mode 15 and any out-of-range value, including the int64 and uint32 extremes, give no entry.
TEST(SplitLayout, ShowModeTableAndEveryModeFitsTheCallersRoom) {
  const std::array<ShowModeLayout, kShowModeCount> want = {{
      {1, 0},
      {4, 0},
      {6, 0},
      {8, 0},
      {9, 0},
      {10, 0},
      {10, 1},
      {12, 0},
      {13, 0},
      {13, 1},
      {14, 0},
      {16, 0},
      {20, 0},
      {25, 0},
      {36, 0},
  }};
  const RECT area{0, 0, 1920, 1080};
  for (int mode = 0; mode < kShowModeCount; ++mode) {
    SCOPED_TRACE(mode);
    const auto got = LookupShowMode(mode);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->panesPerPage, want[mode].panesPerPage);
    EXPECT_EQ(got->layoutKind, want[mode].layoutKind);
    std::array<RECT, kMaxPanesPerPage> out;
    EXPECT_EQ(ComputeSplitLayout(out, got->layoutKind, area, got->panesPerPage, 2, 0),
              got->panesPerPage);
  }
  for (std::int64_t bad : {std::int64_t{15}, std::int64_t{20}, std::int64_t{-1},
                           std::int64_t{UINT32_MAX}, std::int64_t{INT64_MIN}}) {
    EXPECT_FALSE(LookupShowMode(bad).has_value()) << bad;
  }
}

TEST(SplitLayout, WorkedExamples) {
  std::array<RECT, kMaxPanesPerPage> out;
  // 600 split into 4 columns is 150 per cell, so the 3 by 3 first pane ends at 450.
  ASSERT_EQ(ComputeSplitLayout(out, 0, RECT{0, 0, 600, 600}, 8, 0, 0), 8);
  const RECT even[] = {{0, 0, 450, 450},     {450, 0, 600, 150},  {450, 150, 600, 300},
                       {450, 300, 600, 450}, {0, 450, 150, 600},  {150, 450, 300, 600},
                       {300, 450, 450, 600}, {450, 450, 600, 600}};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], even[k]) << "slot " << k;

  // Gap 4 and 3 spare pixels across: the big pane covers the inner gaps and
  // the last column takes the remainder.
  ASSERT_EQ(ComputeSplitLayout(out, 0, RECT{0, 0, 607, 604}, 8, 4, 0), 8);
  // Columns are (607 - 3 * 4) / 4 = 148 wide, remainder 3, starting at 0, 152, 304 and 456. The
  // first pane ends at 304 + 148 = 452, and the last column ends at 607, so it is 151 wide. Rows
  // have no remainder: (604 - 12) / 4 = 148.
  EXPECT_EQ(out[0], (RECT{0, 0, 452, 452}));
  EXPECT_EQ(out[1], (RECT{456, 0, 607, 148}));
  EXPECT_EQ(out[4], (RECT{0, 456, 148, 604}));
  EXPECT_EQ(out[7], (RECT{456, 456, 607, 604}));
}

// Every case must return 0 and write nothing: pane counts missing from the table (including 0, 65
// and a negative), kinds 2 and -1 for counts that do have a kind 1 layout, and outputs too short
// for the count.
TEST(SplitLayout, UnknownCountsKindsAndShortOutputLeaveOutputUntouched) {
  struct Case {
    int panes, kind;
    std::size_t room;
  };
  const Case cases[] = {{0, 0, 36},
                        {2, 0, 36},
                        {3, 0, 36},
                        {5, 0, 36},
                        {7, 0, 36},
                        {11, 0, 36},
                        {15, 0, 36},
                        {65, 0, 64},
                        {-4, 0, 36},
                        {10, 2, 36},
                        {13, 2, 36},
                        {10, -1, 36},
                        // 49 and 64 exist but do not fit the callers' 36; 4 in 3.
                        {49, 0, 36},
                        {64, 0, 36},
                        {4, 0, 3}};
  for (const Case& c : cases) {
    std::array<RECT, 64> out;
    out.fill(kSentinel);
    // The span's length sets the room. The array behind it is always 64, so the sentinel check
    // also covers elements past the span.
    EXPECT_EQ(ComputeSplitLayout(std::span<RECT>(out.data(), c.room), c.kind, RECT{0, 0, 100, 100},
                                 c.panes, 0, 0),
              0)
        << c.panes << " panes, kind " << c.kind;
    for (const RECT& r : out) EXPECT_EQ(r, kSentinel) << c.panes << " panes, kind " << c.kind;
  }
}

TEST(SplitLayoutGridCells, RemainderGoesToLastColumnAndRow) {
  std::array<RECT, 6> out;
  // The area starts at (5, 5), so columns begin at 5, 8 and 11 and rows at 5 and 8. The remainder
  // appears only at the far edges.
  ASSERT_EQ(ComputeGridCells(RECT{5, 5, 16, 12}, 2, 3, 0, out), 6);
  // 11 wide in 3 columns: 3, 3, 5; 7 high in 2 rows: 3, 4.
  const RECT want[] = {{5, 5, 8, 8},  {8, 5, 11, 8},  {11, 5, 16, 8},
                       {5, 8, 8, 12}, {8, 8, 11, 12}, {11, 8, 16, 12}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << "cell " << i;
}

TEST(SplitLayoutGridCells, DegenerateAreasAndGapsAreNotClamped) {
  std::array<RECT, 4> out;
  // Empty area: every cell is empty and stays at the area's corner.
  ASSERT_EQ(ComputeGridCells(RECT{3, 4, 3, 4}, 2, 2, 0, out), 4);
  for (const RECT& r : out) EXPECT_EQ(r, (RECT{3, 4, 3, 4}));
  // Smaller than the grid: only the last column and row get the pixel.
  ASSERT_EQ(ComputeGridCells(RECT{0, 0, 1, 1}, 2, 2, 0, out), 4);
  EXPECT_EQ(out[0], (RECT{0, 0, 0, 0}));
  EXPECT_EQ(out[3], (RECT{0, 0, 1, 1}));
  // Gap wider than the area: (10 - 21) / 2 = -5 remainder -1, truncating.
  ASSERT_EQ(ComputeGridCells(RECT{0, 0, 10, 10}, 2, 2, 21, out), 4);
  // Cell 1 starts at -5 + 21 = 16 while the area ends at 10, so the last cell has right below left
  // and is kept as is.
  EXPECT_EQ(out[0], (RECT{0, 0, -5, -5}));
  EXPECT_EQ(out[3], (RECT{16, 16, 10, 10}));
}

// Zero or negative counts, a 3 by 3 grid in room for 8, and INT_MAX by INT_MAX must all return 0
// and leave every element as the sentinel.
TEST(SplitLayoutGridCells, BadCountsWriteNothing) {
  struct Case {
    int rows, columns;
    std::size_t room;
  };
  const Case cases[] = {{0, 3, 9},   {3, 0, 9}, {-1, 3, 9},
                        {-3, -3, 9}, {3, 3, 8}, {INT_MAX, INT_MAX, 9}};
  for (const Case& c : cases) {
    std::array<RECT, 9> out;
    out.fill(kSentinel);
    EXPECT_EQ(ComputeGridCells(RECT{0, 0, 90, 90}, c.rows, c.columns, 0,
                               std::span<RECT>(out.data(), c.room)),
              0)
        << c.rows << " x " << c.columns;
    for (const RECT& r : out) EXPECT_EQ(r, kSentinel);
  }
}

TEST(SplitLayoutGridCells, ExtremeAreaEndsOnItsEdges) {
  // The area spans 2^32 - 1 units, more than an int holds, yet the split lands at -1 and the last
  // cells end exactly on INT32_MAX.
  const RECT area{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  std::array<RECT, 4> out;
  ASSERT_EQ(ComputeGridCells(area, 2, 2, 0, out), 4);
  EXPECT_EQ(out[0], (RECT{INT32_MIN, INT32_MIN, -1, -1}));
  EXPECT_EQ(out[3], (RECT{-1, -1, INT32_MAX, INT32_MAX}));
}

TEST(SplitLayoutGcd, Euclid) {
  struct Case {
    int a, b, want;
  };
  // Argument order does not change the result, Gcd(a, 0) is a, and Gcd(0, 0) is 0.
  const Case cases[] = {{12, 8, 4}, {8, 12, 4}, {10, 0, 10}, {0, 7, 7},
                        {0, 0, 0},  {16, 4, 4}, {9, 4, 1},   {INT_MIN, -1, -1}};
  for (const Case& c : cases) EXPECT_EQ(Gcd(c.a, c.b), c.want) << c.a << ", " << c.b;
}

}  // namespace
