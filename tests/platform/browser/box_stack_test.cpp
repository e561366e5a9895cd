// How the windows of a page's controls lie over one another: which boxes
// overlap, what the ones above leave of each, and painting order keys.
#include "platform/browser/webext/box_stack.h"

#include <gtest/gtest.h>

namespace {

using kywebext::OverlappingBoxes;
using kywebext::PaintKey;
using kywebext::PaintsBefore;
using kywebext::UncoveredParts;

// Compares all four edges.
bool Equal(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Edges that only touch are no overlap, and an empty box overlaps nothing. A box is listed when it
// overlaps any other, as boxes 0 and 2 of the chain are through box 1. Indices come back in
// ascending order.
TEST(BoxStack, OnlyBoxesThatOverlapAnotherNeedAnOrder) {
  const struct {
    const char* name;
    std::vector<RECT> visible;
    std::vector<std::size_t> overlapping;
  } cases[] = {
      {"side by side, touching", {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 10, 20}}, {}},
      {"one over another", {{0, 0, 10, 10}, {5, 5, 15, 15}, {30, 0, 40, 10}}, {0, 1}},
      {"a chain of three", {{0, 0, 10, 10}, {8, 0, 18, 10}, {16, 0, 26, 10}}, {0, 1, 2}},
      {"far apart in width, overlapping in height", {{0, 0, 100, 10}, {90, 50, 95, 60}}, {}},
      {"an empty one inside another", {{0, 0, 10, 10}, {5, 5, 5, 5}}, {}},
      {"one wide box over many narrow ones",
       {{0, 0, 1000, 5}, {100, 0, 110, 10}, {500, 0, 510, 10}},
       {0, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(OverlappingBoxes(c.visible), c.overlapping) << c.name;
}

// Each result is the bounding box of what the boxes later in the list leave visible, or an empty
// RECT when nothing is left. A ring left around a smaller box above gives the whole box as its
// bounds.
TEST(BoxStack, WhatTheBoxesAboveLeaveOfEach) {
  const RECT none{};
  const struct {
    const char* name;
    std::vector<RECT> lowestFirst;
    std::vector<RECT> uncovered;
  } cases[] = {
      {"a small box whole under a large one",
       {{10, 10, 50, 50}, {0, 0, 100, 100}},
       {none, {0, 0, 100, 100}}},
      {"a large box partly under a small one",
       {{0, 0, 100, 100}, {10, 10, 50, 50}},
       {{0, 0, 100, 100}, {10, 10, 50, 50}}},
      {"a strip left on the right",
       {{0, 0, 100, 100}, {0, 0, 80, 100}},
       {{80, 0, 100, 100}, {0, 0, 80, 100}}},
      {"covered by two together",
       {{0, 0, 100, 100}, {0, 0, 50, 100}, {50, 0, 100, 100}},
       {none, {0, 0, 50, 100}, {50, 0, 100, 100}}},
      {"an L left: its bounds",
       {{0, 0, 100, 100}, {0, 0, 60, 60}, {0, 60, 60, 100}},
       {{60, 0, 100, 100}, {0, 0, 60, 60}, {0, 60, 60, 100}}},
      {"many stacked at one place",
       {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}},
       {none, none, {0, 0, 10, 10}}},
  };
  for (const auto& c : cases) {
    const std::vector<RECT> uncovered = UncoveredParts(c.lowestFirst);
    ASSERT_EQ(uncovered.size(), c.uncovered.size()) << c.name;
    for (std::size_t i = 0; i < uncovered.size(); ++i) {
      EXPECT_TRUE(Equal(uncovered[i], c.uncovered[i])) << c.name << ", box " << i;
    }
  }
}

// Keys are steps of [layer, z-index, tree path..., -1]: an ancestor's path
// comes before its descendants', the layer before the z-index before the
// order in the document.
TEST(BoxStack, PaintKeysCompareStepByStep) {
  const struct {
    const char* name;
    PaintKey lower;
    PaintKey upper;
  } cases[] = {
      {"a later sibling", {3, 0, 0, 1, -1}, {3, 0, 0, 2, -1}},
      {"an ancestor's path before its descendant's", {4, 0, 0, 1, -1}, {4, 0, 0, 1, 0, -1}},
      {"a higher layer whatever the order", {3, 0, 0, 5, -1}, {4, 0, 0, 1, -1}},
      {"a higher z-index in one layer", {5, 2, 0, 5, -1}, {5, 10, 0, 1, -1}},
      {"negative z-index below the flow", {0, -1, 0, 9, -1}, {1, 0, 0, 1, -1}},
      {"inside a stacking context that paints higher",
       {5, 1, 0, 1, -1, 4, 0, 0, 1, 0, -1},
       {5, 2, 0, 0, -1, 1, 0, 0, 0, 0, -1}},
  };
  // Keys compare element by element until one differs. {4,0,0,1,-1} paints before {4,0,0,1,0,-1}
  // because at the fifth step -1 is below 0. In the last case the z-index step, 1 against 2,
  // decides before any later step is looked at. Each pair is checked both ways, so equal keys
  // would fail.
  for (const auto& c : cases) {
    EXPECT_TRUE(PaintsBefore(c.lower, c.upper)) << c.name;
    EXPECT_FALSE(PaintsBefore(c.upper, c.lower)) << c.name;
  }
}

}  // namespace
