/*
 * Computes the rectangles of the panes of one split-screen page. LookupShowMode turns a show-mode
 * index into a pane count and layout kind. ComputeSplitLayout maps that count and kind to an
 * arrangement: a base grid plus an optional list of blocks that merge grid cells. It fills the
 * whole base grid with ComputeGridCells, then either copies the cells in reading order or joins
 * the corner cells of each block into one slot. Gcd stands apart from the rest.
 */
#include "video/split_layout.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace {

// Indexed by show mode; each entry is {panes per page, layout kind}. No entry asks for 49 or 64
// panes, which only direct callers of ComputeSplitLayout use.
constexpr std::array<ShowModeLayout, kShowModeCount> kShowModes = {{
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

// Largest base grid (64 panes).
constexpr int kMaxCells = 64;

// A pane slot covering rows row0..row1 and columns col0..col1 of the base grid.
struct Block {
  // Bounds are inclusive cell indices. The slot takes its left and top from cell (row0, col0) and
  // its right and bottom from cell (row1, col1).
  int row0, col0, row1, col1;
};
constexpr Block Cell(int row, int col) { return {row, col, row, col}; }

// On a 3 x 3 grid: one pane over the top-left 2 x 2 cells, then the five remaining cells in
// reading order.
constexpr Block kSix[] = {{0, 0, 1, 1}, Cell(0, 2), Cell(1, 2), Cell(2, 0), Cell(2, 1), Cell(2, 2)};
constexpr Block kEight[] = {{0, 0, 2, 2}, Cell(0, 3), Cell(1, 3), Cell(2, 3),
                            Cell(3, 0),   Cell(3, 1), Cell(3, 2), Cell(3, 3)};
constexpr Block kTenKind0[] = {{0, 0, 3, 3}, Cell(0, 4), Cell(1, 4), Cell(2, 4), Cell(3, 4),
                               Cell(4, 0),   Cell(4, 1), Cell(4, 2), Cell(4, 3), Cell(4, 4)};
// On a 4 x 4 grid: two 2 x 2 panes across the top half, then the eight cells of the lower two
// rows.
constexpr Block kTenKind1[] = {{0, 0, 1, 1}, {0, 2, 1, 3}, Cell(2, 0), Cell(2, 1), Cell(2, 2),
                               Cell(2, 3),   Cell(3, 0),   Cell(3, 1), Cell(3, 2), Cell(3, 3)};
constexpr Block kThirteenKind0[] = {
    {0, 0, 1, 1}, {0, 2, 1, 3}, Cell(0, 4), Cell(1, 4), {2, 0, 3, 1}, {2, 2, 3, 3}, Cell(2, 4),
    Cell(3, 4),   Cell(4, 0),   Cell(4, 1), Cell(4, 2), Cell(4, 3),   Cell(4, 4)};
// The big pane sits in the centre, so it is slot 5 in reading order.
constexpr Block kThirteenKind1[] = {Cell(0, 0),   Cell(0, 1), Cell(0, 2), Cell(0, 3), Cell(1, 0),
                                    {1, 1, 2, 2}, Cell(1, 3), Cell(2, 0), Cell(2, 3), Cell(3, 0),
                                    Cell(3, 1),   Cell(3, 2), Cell(3, 3)};
constexpr Block kFourteen[] = {{0, 0, 2, 2}, {0, 3, 1, 4}, Cell(2, 3), Cell(2, 4), Cell(3, 0),
                               Cell(3, 1),   Cell(3, 2),   Cell(3, 3), Cell(3, 4), Cell(4, 0),
                               Cell(4, 1),   Cell(4, 2),   Cell(4, 3), Cell(4, 4)};

// ComputeSplitLayout reads blocks[k] for every k below the pane count, so each table must hold
// exactly that many slots.
static_assert(std::size(kSix) == 6 && std::size(kEight) == 8);
static_assert(std::size(kTenKind0) == 10 && std::size(kTenKind1) == 10);
static_assert(std::size(kThirteenKind0) == 13 && std::size(kThirteenKind1) == 13);
static_assert(std::size(kFourteen) == 14);

struct Arrangement {
  int rows = 0;
  int columns = 0;
  std::span<const Block> blocks;  // empty: slot k is cell k
};

// Gives the base grid and block table for a pane count. The layout kind matters only for 10 and 13
// panes, and the six-channel flag only for 6. Where blocks is empty, rows times columns equals the
// pane count, so cell k is slot k.
std::optional<Arrangement> ArrangementFor(int paneCount, int layoutKind, int sixChannelFlag) {
  switch (paneCount) {
    case 1:
      return Arrangement{1, 1, {}};
    case 4:
      return Arrangement{2, 2, {}};
    case 6:
      if (sixChannelFlag == 6) return Arrangement{2, 3, {}};
      return Arrangement{3, 3, kSix};
    case 8:
      return Arrangement{4, 4, kEight};
    case 9:
      return Arrangement{3, 3, {}};
    case 10:
      if (layoutKind == 0) return Arrangement{5, 5, kTenKind0};
      if (layoutKind == 1) return Arrangement{4, 4, kTenKind1};
      return std::nullopt;
    case 12:
      return Arrangement{3, 4, {}};
    case 13:
      if (layoutKind == 0) return Arrangement{5, 5, kThirteenKind0};
      if (layoutKind == 1) return Arrangement{4, 4, kThirteenKind1};
      return std::nullopt;
    case 14:
      return Arrangement{5, 5, kFourteen};
    case 16:
      return Arrangement{4, 4, {}};
    case 20:
      return Arrangement{4, 5, {}};
    case 25:
      return Arrangement{5, 5, {}};
    case 36:
      return Arrangement{6, 6, {}};
    case 49:
      return Arrangement{7, 7, {}};
    case 64:
      return Arrangement{8, 8, {}};
    default:
      return std::nullopt;
  }
}

}  // namespace

// Compared as a 64-bit signed value before the cast, so a negative mode cannot wrap into a huge
// index.
std::optional<ShowModeLayout> LookupShowMode(std::int64_t showMode) {
  if (showMode < 0 || showMode >= kShowModeCount) return std::nullopt;
  return kShowModes[static_cast<std::size_t>(showMode)];
}

// Example: left 0, right 101, 3 columns and gap 2 give spanX 97, w 32 and rw 1, so the cells run 0
// to 32, 34 to 66 and 68 to 101.
int ComputeGridCells(const RECT& area, int rows, int columns, int gap, std::span<RECT> out) {
  // Both counts must be positive: a product of two negatives is positive but
  // would place cells at negative rows and columns.
  if (rows <= 0 || columns <= 0) return 0;
  const std::int64_t count = std::int64_t{rows} * columns;
  if (count > static_cast<std::int64_t>(out.size())) return 0;

  // 64-bit so that extreme rectangles or gaps cannot overflow; division
  // truncates toward zero as the layout expects.
  const std::int64_t spanX = std::int64_t{area.right} - area.left - std::int64_t{columns - 1} * gap;
  const std::int64_t spanY = std::int64_t{area.bottom} - area.top - std::int64_t{rows - 1} * gap;
  const std::int64_t w = spanX / columns, rw = spanX % columns;
  const std::int64_t h = spanY / rows, rh = spanY % rows;

  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t r = i / columns, c = i % columns;
    const std::int64_t left = area.left + c * (w + gap);
    const std::int64_t top = area.top + r * (h + gap);
    RECT& cell = out[static_cast<std::size_t>(i)];
    cell.left = static_cast<LONG>(left);
    cell.top = static_cast<LONG>(top);
    // Only the last column and the last row get the remainder, so the last cell ends exactly on
    // the area's edge.
    cell.right = static_cast<LONG>(left + w + (c == columns - 1 ? rw : 0));
    cell.bottom = static_cast<LONG>(top + h + (r == rows - 1 ? rh : 0));
  }
  return static_cast<int>(count);
}

int ComputeSplitLayout(std::span<RECT> out, int layoutKind, const RECT& area, int paneCount,
                       int gap, int sixChannelFlag) {
  const auto arrangement = ArrangementFor(paneCount, layoutKind, sixChannelFlag);
  // Callers keep room for 36; 49 and 64 must not run past a shorter array.
  if (!arrangement || out.size() < static_cast<std::size_t>(paneCount)) return 0;

  // 64 cells cover the largest grid (8 x 8), so the room check in ComputeGridCells passes for
  // every arrangement and its return value needs no check.
  std::array<RECT, kMaxCells> cells;
  ComputeGridCells(area, arrangement->rows, arrangement->columns, gap, cells);

  if (arrangement->blocks.empty()) {
    for (int k = 0; k < paneCount; ++k) out[k] = cells[k];
    return paneCount;
  }
  const int columns = arrangement->columns;
  for (int k = 0; k < paneCount; ++k) {
    const Block& b = arrangement->blocks[k];
    // Example: the first kSix slot {0, 0, 1, 1} on 3 columns joins cells[0] and cells[4], so it
    // spans two cells each way plus the gaps between them.
    const RECT& first = cells[b.row0 * columns + b.col0];
    const RECT& last = cells[b.row1 * columns + b.col1];
    out[k] = RECT{first.left, first.top, last.right, last.bottom};
  }
  return paneCount;
}

// Example: Gcd(36, 16) takes 36 % 16 = 4, then 16 % 4 = 0, and returns 4. Because % keeps the sign
// of the dividend, a negative input can give a negative result: Gcd(4, -6) ends with -2.
int Gcd(int a, int b) {
  // 64-bit: INT_MIN % -1 would overflow in int.
  std::int64_t x = a, y = b;
  while (y != 0) {
    const std::int64_t t = x % y;
    x = y;
    y = t;
  }
  return static_cast<int>(x);
}
