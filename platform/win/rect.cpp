// Rectangles and regions of rectangles: one set of arithmetic for the
// window tree, the pictures and whatever shows them.
#include <algorithm>
#include <cstdint>

#include "platform/win/region.h"
#include "platform/win/win32.h"

namespace {

// Edges moved past the type's range wrap, as Win32's do.
LONG Moved(LONG edge, int by) {
  // Adding as unsigned 32-bit values keeps overflow defined: with a 32-bit LONG, an edge of
  // 2147483647 moved by 1 wraps to -2147483648.
  return static_cast<LONG>(static_cast<std::uint32_t>(edge) + static_cast<std::uint32_t>(by));
}

}  // namespace

BOOL IsRectEmpty(const RECT* rect) {
  // A null rectangle counts as empty, as does one with zero or negative width or height, so the
  // functions below need no separate null checks.
  return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  // Right and bottom edges are exclusive: for (0, 0, 10, 10) the point (10, 5) lies outside.
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
         point.y < rect->bottom;
}

BOOL SetRectEmpty(RECT* rect) {
  if (!rect) return FALSE;
  *rect = RECT{};
  return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = RECT{Moved(rect->left, dx), Moved(rect->top, dy), Moved(rect->right, dx),
               Moved(rect->bottom, dy)};
  return TRUE;
}

BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest) return FALSE;
  RECT meet{};
  if (!IsRectEmpty(a) && !IsRectEmpty(b)) {
    // Rectangles that do not meet give an inverted box, e.g. (0, 0, 5, 5) and (10, 0, 20, 5) give
    // left 10 and right 5, which the next step turns into a zeroed dest.
    meet = RECT{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                std::min(a->bottom, b->bottom)};
  }
  *dest = IsRectEmpty(&meet) ? RECT{} : meet;
  return !IsRectEmpty(dest);
}

BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest) return FALSE;
  const bool noA = IsRectEmpty(a);
  const bool noB = IsRectEmpty(b);
  if (noA || noB) {
    *dest = noA && noB ? RECT{} : noA ? *b : *a;
    return !(noA && noB);
  }
  *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
               std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a) return FALSE;
  RECT rest = *a;
  RECT cut;
  // A null or non-meeting b makes IntersectRect fail, leaving the result equal to a.
  if (!IsRectEmpty(a) && IntersectRect(&cut, a, b)) {
    if (EqualRect(&cut, a)) {
      rest = RECT{};
    } else if (cut.top == a->top && cut.bottom == a->bottom) {  // a band across a's rows
      if (cut.left == a->left) rest.left = cut.right;
      if (cut.right == a->right) rest.right = cut.left;
    } else if (cut.left == a->left && cut.right == a->right) {  // across its columns
      if (cut.top == a->top) rest.top = cut.bottom;
      if (cut.bottom == a->bottom) rest.bottom = cut.top;
    }
  }
  *dest = rest;
  return !IsRectEmpty(dest);
}

namespace kyplat {
namespace {

// A non-empty rectangle's size, as pixman takes it.
unsigned Width(const RECT& r) { return static_cast<std::uint32_t>(r.right) - r.left; }
// Subtracting as unsigned gives a non-empty rectangle's true size even past LONG's positive range:
// left -2147483648 and right 2147483647 give width 4294967295.
unsigned Height(const RECT& r) { return static_cast<std::uint32_t>(r.bottom) - r.top; }

// The region of one rectangle, or an empty one.
void InitWith(pixman_region32_t* region, const RECT& rect) {
  // pixman is never handed an empty or inverted box here; an empty rectangle makes an empty
  // region.
  if (IsRectEmpty(&rect)) {
    pixman_region32_init(region);
    return;
  }
  pixman_region32_init_rect(region, rect.left, rect.top, Width(rect), Height(rect));
}

}  // namespace

Region::Region() { pixman_region32_init(&region_); }

Region::Region(const RECT& rect) { InitWith(&region_, rect); }

Region::Region(const Region& other) {
  // pixman_region32_copy writes into an initialised region, so this one is initialised first.
  pixman_region32_init(&region_);
  pixman_region32_copy(&region_, other.Pixman());
}

// The struct is copied bitwise, taking over other's rectangle storage; re-initialising other lets
// its destructor run without freeing what this region now holds.
Region::Region(Region&& other) noexcept : region_(other.region_) {
  pixman_region32_init(&other.region_);  // the rectangles are ours now
}

Region& Region::operator=(const Region& other) {
  if (this != &other) pixman_region32_copy(&region_, other.Pixman());
  return *this;
}

Region& Region::operator=(Region&& other) noexcept {
  if (this != &other) {
    // The old rectangles are freed before this region takes over other's storage, which is then
    // reset as in the move constructor.
    pixman_region32_fini(&region_);
    region_ = other.region_;
    pixman_region32_init(&other.region_);
  }
  return *this;
}

Region::~Region() { pixman_region32_fini(&region_); }

int Region::Intersect(const RECT& rect) {
  // Intersecting with an empty rectangle clears the region instead of passing pixman a zero or
  // negative size.
  if (IsRectEmpty(&rect)) {
    pixman_region32_clear(&region_);
  } else {
    pixman_region32_intersect_rect(&region_, &region_, rect.left, rect.top, Width(rect),
                                   Height(rect));
  }
  return Kind();
}

int Region::Intersect(const Region& other) {
  pixman_region32_intersect(&region_, &region_, other.Pixman());
  return Kind();
}

int Region::Union(const RECT& rect) {
  // A union with an empty rectangle leaves the region unchanged.
  if (!IsRectEmpty(&rect)) {
    pixman_region32_union_rect(&region_, &region_, rect.left, rect.top, Width(rect), Height(rect));
  }
  return Kind();
}

int Region::Union(const Region& other) {
  pixman_region32_union(&region_, &region_, other.Pixman());
  return Kind();
}

int Region::Subtract(const RECT& rect) {
  // A rectangle that misses the region would change nothing, so the temporary hole region is
  // neither built nor freed.
  if (!IsRectEmpty(&rect) && Overlaps(rect)) {
    pixman_region32_t hole;
    InitWith(&hole, rect);
    pixman_region32_subtract(&region_, &region_, &hole);
    pixman_region32_fini(&hole);
  }
  return Kind();
}

int Region::Subtract(const Region& other) {
  pixman_region32_subtract(&region_, &region_, other.Pixman());
  return Kind();
}

int Region::Offset(int dx, int dy) {
  pixman_region32_translate(&region_, dx, dy);
  return Kind();
}

int Region::Box(RECT* box) const {
  if (box) *box = Bounds();
  return Kind();
}

RECT Region::Bounds() const {
  // An empty region answers (0, 0, 0, 0) whatever extents pixman keeps for it.
  if (IsEmpty()) return RECT{};
  const pixman_box32_t* b = pixman_region32_extents(Pixman());
  return RECT{b->x1, b->y1, b->x2, b->y2};
}

int Region::Kind() const {
  const int count = pixman_region32_n_rects(Pixman());
  // The kind follows the rectangle count: 0 is NULLREGION, 1 is SIMPLEREGION, and 2 or more is
  // COMPLEXREGION.
  return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::IsEmpty() const { return !pixman_region32_not_empty(Pixman()); }

bool Region::Contains(POINT point) const {
  return pixman_region32_contains_point(Pixman(), point.x, point.y, nullptr);
}

bool Region::Overlaps(const RECT& rect) const {
  if (IsRectEmpty(&rect)) return false;
  const pixman_box32_t box{rect.left, rect.top, rect.right, rect.bottom};
  // The check answers IN, OUT or PART; anything but OUT means at least one pixel is shared.
  return pixman_region32_contains_rectangle(Pixman(), &box) != PIXMAN_REGION_OUT;
}

bool Region::operator==(const Region& other) const {
  return pixman_region32_equal(Pixman(), other.Pixman());
}

std::size_t Region::Count() const {
  return static_cast<std::size_t>(pixman_region32_n_rects(Pixman()));
}

std::vector<RECT> Region::Rects() const {
  std::vector<RECT> rects;
  rects.reserve(Count());
  ForEach([&](const RECT& r) { rects.push_back(r); });
  return rects;
}

}  // namespace kyplat
