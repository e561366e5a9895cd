// How the windows of a page's controls lie over one another: stacked as the
// page paints their boxes, and what of each the ones above leave to be seen.
// Only boxes whose visible parts overlap need an order at all; those are the
// only ones whose place in the page's painting is looked up.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win/win32.h"

namespace kywebext {

// Where a box comes in the page's painting, as the bridge writes it: steps
// from the top document down, compared number by number (a later box paints
// over an earlier one).
using PaintKey = std::vector<double>;
bool PaintsBefore(const PaintKey& a, const PaintKey& b);

// The boxes (by index) whose visible part overlaps another's.
std::vector<std::size_t> OverlappingBoxes(const std::vector<RECT>& visible);

// For boxes in painting order (the lowest first): the bounds of what the
// boxes after each leave of it to be seen; empty when they cover it whole.
std::vector<RECT> UncoveredParts(const std::vector<RECT>& lowestFirst);

}  // namespace kywebext
