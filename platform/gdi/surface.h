// An image that device contexts draw into: a window's client area or a
// bitmap. Its own lock makes each drawing call atomic, so a render thread and
// the window's owner may draw into it at the same time.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace kyplat::gdi {

class Surface {
 public:
  // Opaque black, ARGB32; sizes below 1 become 1 (cairo needs pixels).
  Surface(int width, int height);
  // Takes the image over (converted to ARGB32 when needed).
  explicit Surface(cairo_surface_t* image);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Runs fn(cairo_surface_t*, width, height) with the lock held; fn must not
  // take another surface's lock.
  template <typename Fn>
  auto With(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(image_, width_, height_);
  }

  // Runs fn(cairo_surface_t* from, cairo_surface_t* to) with both locks held,
  // taken together so that two copies in opposite directions cannot
  // deadlock; from and to must be different surfaces. The source is flushed.
  template <typename Fn>
  static auto WithPair(Surface& from, Surface& to, Fn&& fn) {
    std::scoped_lock lock(from.mutex_, to.mutex_);
    cairo_surface_flush(from.image_);
    return fn(from.image_, to.image_);
  }

  // New size; the old pixels stay at the top left, new ones are black.
  void Resize(int width, int height);
  int Width();
  int Height();
  // A copy of the rectangle (clipped to the image; outside is transparent),
  // as an ARGB32 image owned by the caller.
  cairo_surface_t* Snapshot(int x, int y, int width, int height);

 private:
  std::mutex mutex_;
  cairo_surface_t* image_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

using SurfacePtr = std::shared_ptr<Surface>;

// Straight on the pixels of ARGB32 images the caller holds locked (from With
// or WithPair), without a cairo context: the hot paths of painting.
// Fills the rectangle (clipped to the image) with an opaque colour
// (0x00BBGGRR), as a cairo fill of the same rectangle does.
void FillSolid(cairo_surface_t* image, int left, int top, int right, int bottom,
               std::uint32_t colour);
// Copies width x height pixels from (xSrc, ySrc) of one image to (x, y) of
// another, as a cairo SOURCE paint clipped to the destination rectangle:
// pixels from outside the source come out transparent.
void CopyPixels(cairo_surface_t* from, int xSrc, int ySrc, cairo_surface_t* to, int x, int y,
                int width, int height);

}  // namespace kyplat::gdi
