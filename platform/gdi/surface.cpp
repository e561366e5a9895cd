/*
 * Keeps an ARGB32 cairo image behind one mutex so that each drawing call into it runs whole, and
 * keeps a list of paints under way so that a look can wait for, or leave out, what other threads
 * are still painting. OpenPaint, MovePaint, ClosePaint and EndPaintsOf edit that list under the
 * lock and wake waiters on paintEnded_. ReadWhole reaches WaitLocked, which sleeps until
 * PaintedByOthersLocked is false or kLongestPaint passes. Resize and Snapshot copy pixels under
 * the same lock, and FillSolid and CopyPixels write straight into pixel data of images the caller
 * already holds locked.
 */
#include "platform/gdi/surface.h"

#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/sys/diag_log.h"

namespace kyplat::gdi {
namespace {

// Shared by every surface: the number of looks blocked in WaitLocked right now.
std::atomic<std::size_t> g_looksWaiting{0};

// The SOURCE operator writes opaque black over every pixel, whatever the new image held before.
cairo_surface_t* NewBlackImage(int width, int height) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return image;
}

}  // namespace

Surface::Surface(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  image_ = NewBlackImage(width_, height_);
}

// Takes ownership of image: it is either kept as it is or painted into a new ARGB32 image and
// destroyed, so the caller must not use it afterwards.
Surface::Surface(cairo_surface_t* image) {
  width_ = std::max(cairo_image_surface_get_width(image), 1);
  height_ = std::max(cairo_image_surface_get_height(image), 1);
  if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
    image_ = image;
    return;
  }
  image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  cairo_t* cr = cairo_create(image_);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
}

Surface::~Surface() { cairo_surface_destroy(image_); }

// Clamping comes before the comparison, so Resize(0, 0) on a 1x1 surface returns early. Only the
// overlap is copied: going from 100x50 to 80x60 copies 80x50, and rows 50 to 59 stay black.
void Surface::Resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  std::lock_guard lock(mutex_);
  if (width == width_ && height == height_) return;
  cairo_surface_t* image = NewBlackImage(width, height);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_surface(cr, image_, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr, 0, 0, std::min(width, width_), std::min(height, height_));
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image_);
  image_ = image;
  width_ = width;
  height_ = height;
}

std::size_t LooksWaiting() { return g_looksWaiting.load(); }

std::uint64_t Surface::OpenPaint(HWND window, const kyplat::Region& shows) {
  std::lock_guard lock(mutex_);
  // Ids start at 1 and only grow, so within one surface an id names one paint.
  const std::uint64_t id = nextPaint_++;
  paints_.push_back(Paint{id, std::this_thread::get_id(), window, shows});
  return id;
}

void Surface::MovePaint(std::uint64_t id, const kyplat::Region& shows) {
  {
    std::lock_guard lock(mutex_);
    for (Paint& p : paints_)
      if (p.id == id) p.shows = shows;
  }
  // Waiters recheck, because the moved paint may no longer cover a waiting look's part.
  paintEnded_.notify_all();  // it may have left a look's part
}

void Surface::EndPaintsOf(HWND window) {
  {
    std::lock_guard lock(mutex_);
    // Nothing was removed, so no waiter can have been freed and none is woken.
    if (std::erase_if(paints_, [window](const Paint& p) { return p.window == window; }) == 0)
      return;
  }
  paintEnded_.notify_all();
}

void Surface::ClosePaint(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(paints_, [id](const Paint& p) { return p.id == id; });
  }
  paintEnded_.notify_all();
}

// The caller holds mutex_. Paints of the calling thread never count, so a thread that looks during
// its own paint does not wait for itself.
bool Surface::PaintedByOthersLocked(const RECT& part) const {
  const std::thread::id self = std::this_thread::get_id();
  return std::any_of(paints_.begin(), paints_.end(),
                     [&](const Paint& p) { return p.thread != self && p.shows.Overlaps(part); });
}

// wait_for releases the lock while sleeping and rechecks the predicate on each notify. On timeout
// the lock is held again and the caller reads anyway.
void Surface::WaitLocked(std::unique_lock<std::mutex>& lock, const RECT& part) {
  ++g_looksWaiting;
  const bool ended =
      paintEnded_.wait_for(lock, kLongestPaint, [&] { return !PaintedByOthersLocked(part); });
  --g_looksWaiting;
  if (!ended) {
    KY_LOG(kError, "picture", "a paint has not ended for %d s: the picture is taken as it stands",
           static_cast<int>(kLongestPaint.count()));
  }
}

int Surface::Width() {
  std::lock_guard lock(mutex_);
  return width_;
}

int Surface::Height() {
  std::lock_guard lock(mutex_);
  return height_;
}

cairo_surface_t* Surface::Snapshot(int x, int y, int width, int height) {
  // The widest RECT, so only the image's own bounds clip the copy.
  return Snapshot(x, y, width, height, RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
}

cairo_surface_t* Surface::Snapshot(int x, int y, int width, int height, const RECT& within) {
  // The copy is allocated before the lock is taken, keeping that work outside the locked section.
  cairo_surface_t* copy =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
  std::lock_guard lock(mutex_);
  CopyPixels(image_, within, x, y, copy, 0, 0, width, height);
  return copy;
}

}  // namespace kyplat::gdi

namespace kyplat::gdi {

void FillSolid(cairo_surface_t* image, int left, int top, int right, int bottom,
               std::uint32_t colour) {
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width);
  bottom = std::min(bottom, height);
  if (left >= right || top >= bottom) return;
  // Flushing first makes cairo's pending drawing land before raw pixels are written.
  cairo_surface_flush(image);
  // COLORREF is 0x00BBGGRR, a pixel 0xAARRGGBB.
  const std::uint32_t pixel =
      0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  // For example, colour 0x00332211 gives pixel 0xFF112233.
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  pixman_fill(reinterpret_cast<std::uint32_t*>(data), stride / 4, 32, left, top, right - left,
              bottom - top, pixel);
  // Marking dirty tells cairo the pixels changed behind its back.
  cairo_surface_mark_dirty_rectangle(image, left, top, right - left, bottom - top);
}

void CopyPixels(cairo_surface_t* from, const RECT& area, int xSrc, int ySrc, cairo_surface_t* to,
                int x, int y, int width, int height) {
  const int toW = cairo_image_surface_get_width(to);
  const int toH = cairo_image_surface_get_height(to);
  // The source pixels that count.
  const long long areaLeft = std::max<long long>(area.left, 0);
  const long long areaTop = std::max<long long>(area.top, 0);
  const long long areaRight = std::min<long long>(area.right, cairo_image_surface_get_width(from));
  const long long areaBottom =
      std::min<long long>(area.bottom, cairo_image_surface_get_height(from));
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = static_cast<int>(std::min<long long>(1LL * x + width, toW));
  const int bottom = static_cast<int>(std::min<long long>(1LL * y + height, toH));
  if (left >= right || top >= bottom) return;
  cairo_surface_flush(from);
  cairo_surface_flush(to);
  const unsigned char* in = cairo_image_surface_get_data(from);
  unsigned char* out = cairo_image_surface_get_data(to);
  const int inStride = cairo_image_surface_get_stride(from);
  const int outStride = cairo_image_surface_get_stride(to);
  // For example, xSrc 10 and x 2 give dx 8, so destination column 5 reads source column 13.
  const long long dx = 1LL * xSrc - x;  // source column of a destination column
  const long long dy = 1LL * ySrc - y;
  // The destination columns that have a source column.
  const int inLeft = static_cast<int>(std::clamp<long long>(areaLeft - dx, left, right));
  const int inRight = static_cast<int>(std::clamp<long long>(areaRight - dx, inLeft, right));
  // The rows that have a source row, and the columns that have a source
  // column, in one block copy; transparent around it.
  int inTop = static_cast<int>(std::clamp<long long>(areaTop - dy, top, bottom));
  int inBottom = static_cast<int>(std::clamp<long long>(areaBottom - dy, inTop, bottom));
  auto* o = reinterpret_cast<std::uint32_t*>(out);
  const int os = outStride / 4;
  if (inLeft < inRight && inTop < inBottom) {
    // When pixman_blt reports failure, rows are copied one at a time with memmove, which also
    // copes with overlapping memory.
    if (!pixman_blt(reinterpret_cast<std::uint32_t*>(const_cast<unsigned char*>(in)), o,
                    inStride / 4, os, 32, 32, static_cast<int>(inLeft + dx),
                    static_cast<int>(inTop + dy), inLeft, inTop, inRight - inLeft,
                    inBottom - inTop)) {
      for (int row = inTop; row < inBottom; ++row)
        std::memmove(
            o + static_cast<std::ptrdiff_t>(row) * os + inLeft,
            reinterpret_cast<const std::uint32_t*>(in + (row + dy) * inStride) + (inLeft + dx),
            static_cast<std::size_t>(inRight - inLeft) * 4);
    }
  } else {
    // With no source pixels, collapsing inTop and inBottom to top makes the first clear cover the
    // whole destination and leaves the other three empty.
    inTop = inBottom = top;
  }
  auto clear = [&](int l, int t, int r, int b) {
    if (l < r && t < b) pixman_fill(o, os, 32, l, t, r - l, b - t, 0);
  };
  // Four bands around the copied block, above, below, left and right, are filled with 0, which is
  // transparent.
  clear(left, top, right, inTop);
  clear(left, inBottom, right, bottom);
  clear(left, inTop, inLeft, inBottom);
  clear(inRight, inTop, right, inBottom);
  // The whole destination rectangle is marked, covering both the copied and the cleared pixels.
  cairo_surface_mark_dirty_rectangle(to, left, top, right - left, bottom - top);
}

}  // namespace kyplat::gdi
