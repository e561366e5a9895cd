#include "platform/browser/webext/box_stack.h"

#include <algorithm>

namespace kywebext {
namespace {

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The parts of `from` that `cut` leaves: up to four bands around it.
void Subtract(const RECT& from, const RECT& cut, std::vector<RECT>* out) {
  if (!Overlap(from, cut)) {
    out->push_back(from);
    return;
  }
  if (cut.top > from.top) out->push_back(RECT{from.left, from.top, from.right, cut.top});
  if (cut.bottom < from.bottom)
    out->push_back(RECT{from.left, cut.bottom, from.right, from.bottom});
  const LONG top = std::max(from.top, cut.top);
  const LONG bottom = std::min(from.bottom, cut.bottom);
  if (cut.left > from.left) out->push_back(RECT{from.left, top, cut.left, bottom});
  if (cut.right < from.right) out->push_back(RECT{cut.right, top, from.right, bottom});
}

}  // namespace

bool PaintsBefore(const PaintKey& a, const PaintKey& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

std::vector<std::size_t> OverlappingBoxes(const std::vector<RECT>& visible) {
  // Swept from left to right: only boxes that reach each other are compared.
  std::vector<std::size_t> byLeft;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (!Empty(visible[i])) byLeft.push_back(i);
  }
  std::sort(byLeft.begin(), byLeft.end(),
            [&](std::size_t a, std::size_t b) { return visible[a].left < visible[b].left; });
  std::vector<bool> overlaps(visible.size(), false);
  std::vector<std::size_t> open;
  for (const std::size_t i : byLeft) {
    open.erase(std::remove_if(open.begin(), open.end(),
                              [&](std::size_t j) { return visible[j].right <= visible[i].left; }),
               open.end());
    for (const std::size_t j : open) {
      if (Overlap(visible[i], visible[j])) overlaps[i] = overlaps[j] = true;
    }
    open.push_back(i);
  }
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (overlaps[i]) found.push_back(i);
  }
  return found;
}

std::vector<RECT> PartsLeft(const RECT& part, std::span<const RECT> cuts) {
  std::vector<RECT> left;
  std::vector<RECT> next;
  if (!Empty(part)) left.push_back(part);
  for (std::size_t i = 0; i < cuts.size() && !left.empty(); ++i) {
    if (Empty(cuts[i])) continue;
    next.clear();
    for (const RECT& r : left) Subtract(r, cuts[i], &next);
    left.swap(next);
  }
  return left;
}

RECT BoundsOf(const std::vector<RECT>& parts) {
  if (parts.empty()) return RECT{};
  RECT bounds = parts[0];
  for (const RECT& r : parts) {
    bounds = RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                  std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
  }
  return bounds;
}

std::vector<RECT> UncoveredParts(const std::vector<RECT>& lowestFirst) {
  std::vector<RECT> uncovered(lowestFirst.size());
  for (std::size_t i = 0; i < lowestFirst.size(); ++i) {
    const std::span<const RECT> above(lowestFirst.data() + i + 1, lowestFirst.size() - i - 1);
    uncovered[i] = BoundsOf(PartsLeft(lowestFirst[i], above));  // empty when covered whole
  }
  return uncovered;
}

}  // namespace kywebext
