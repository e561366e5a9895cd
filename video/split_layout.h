// Geometry of the split layouts shared by the live-preview grid and the
// playback dialog: the show-mode table, the pane rectangles of one page and the
// greatest common divisor used for page counts. Pure functions, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/win/win32.h"

// Room a caller keeps for the rectangles of one page (largest show mode).
inline constexpr int kMaxPanesPerPage = 36;
inline constexpr int kShowModeCount = 15;

struct ShowModeLayout {
  std::uint8_t panesPerPage = 0;
  // Selects the second arrangement of the 10- and 13-pane layouts.
  std::uint8_t layoutKind = 0;
};

// Show modes 0 to 14; anything else is not a layout (callers keep the old one).
std::optional<ShowModeLayout> LookupShowMode(std::int64_t showMode);

// Writes rows x columns equal cells of `area`, row by row, with `gap` pixels
// between cells (none at the outer edges); the last column and row take the
// remainder so the outer cells end on the area's right and bottom edges.
// Returns the number of cells written; 0 (nothing written) for a non-positive
// row or column count or when `out` has too little room.
int ComputeGridCells(const RECT& area, int rows, int columns, int gap, std::span<RECT> out);

// Writes the rectangles of the pane slots of one page for the pane counts 1,
// 4, 6, 8, 9, 10, 12, 13, 14, 16, 20, 25, 36, 49 and 64. `sixChannelFlag` 6
// (owner configured for six channels) makes the 6-pane layout a plain 2 x 3
// grid. Returns the number of slots written; any other count, a layout kind
// other than 0 or 1 for 10 or 13 panes, or an `out` shorter than the count
// leaves `out` untouched and returns 0.
int ComputeSplitLayout(std::span<RECT> out, int layoutKind, const RECT& area, int paneCount,
                       int gap, int sixChannelFlag);

// Euclid's algorithm; Gcd(a, 0) is a, so Gcd(0, 0) is 0 and a caller that
// divides by the result must check it.
int Gcd(int a, int b);
