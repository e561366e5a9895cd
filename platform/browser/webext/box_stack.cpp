/*
 * Decides which of a page's control boxes need stacking and what each then shows: OverlappingBoxes
 * picks the boxes whose visible rectangles meet, a caller orders those with PaintsBefore (lowest
 * painted first), and UncoveredParts clips each by every box after it.
 */
#include "platform/browser/webext/box_stack.h"

#include <algorithm>

#include "platform/win/region.h"

namespace kywebext {

bool PaintsBefore(const PaintKey& a, const PaintKey& b) {
  // Keys compare step by step, and a key that is a prefix of another paints first, e.g. {1,2}
  // before {1,2,0}.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

std::vector<std::size_t> OverlappingBoxes(const std::vector<RECT>& visible) {
  // Swept from left to right: only boxes that reach each other are compared.
  std::vector<std::size_t> byLeft;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (!IsRectEmpty(&visible[i])) byLeft.push_back(i);
  }
  std::sort(byLeft.begin(), byLeft.end(),
            [&](std::size_t a, std::size_t b) { return visible[a].left < visible[b].left; });
  std::vector<bool> overlaps(visible.size(), false);
  std::vector<std::size_t> open;
  for (const std::size_t i : byLeft) {
    // Boxes come by rising left edge, so a box ending at or before this one's left can meet no
    // later box and leaves the open list.
    open.erase(std::remove_if(open.begin(), open.end(),
                              [&](std::size_t j) { return visible[j].right <= visible[i].left; }),
               open.end());
    RECT meet;
    for (const std::size_t j : open) {
      // Touching edges give an empty meet and do not count as overlap.
      if (IntersectRect(&meet, &visible[i], &visible[j])) overlaps[i] = overlaps[j] = true;
    }
    open.push_back(i);
  }
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (overlaps[i]) found.push_back(i);
  }
  return found;
}

std::vector<RECT> UncoveredParts(const std::vector<RECT>& lowestFirst) {
  std::vector<RECT> uncovered(lowestFirst.size());
  for (std::size_t i = 0; i < lowestFirst.size(); ++i) {
    kyplat::Region left(lowestFirst[i]);
    for (std::size_t above = i + 1; above < lowestFirst.size() && !left.IsEmpty(); ++above) {
      left.Subtract(lowestFirst[above]);
    }
    uncovered[i] = left.Bounds();  // covered whole: stays empty
  }
  return uncovered;
}

}  // namespace kywebext
