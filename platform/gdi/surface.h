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

  // Runs fn(cairo_surface_t*, width, height) with the lock held, as a
  // drawing into the image; fn must not take another surface's lock.
  template <typename Fn>
  auto With(Fn&& fn) {
    std::lock_guard lock(mutex_);
    ++version_;
    return fn(image_, width_, height_);
  }
  // The same for a look at the pixels that changes nothing.
  template <typename Fn>
  auto Read(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(image_, width_, height_);
  }

  // Runs fn(cairo_surface_t* from, cairo_surface_t* to, std::uint64_t
  // before) with both locks held, taken together so that two copies in
  // opposite directions cannot deadlock, as a drawing into to; before is to's
  // version until then. from and to must be different surfaces. The source
  // is flushed. Returns to's version after the call.
  template <typename Fn>
  static std::uint64_t WithPair(Surface& from, Surface& to, Fn&& fn) {
    std::scoped_lock lock(from.mutex_, to.mutex_);
    cairo_surface_flush(from.image_);
    fn(from.image_, to.image_, to.version_);
    return ++to.version_;
  }

  std::uint64_t Version() {
    std::lock_guard lock(mutex_);
    return version_;
  }

  // New size; the old pixels stay at the top left, new ones are black.
  void Resize(int width, int height);
  int Width();
  int Height();
  // A copy of the rectangle (clipped to the image; outside is transparent),
  // as an ARGB32 image owned by the caller.
  cairo_surface_t* Snapshot(int x, int y, int width, int height);

 private:
  static std::uint64_t NewVersion();

  std::mutex mutex_;
  // Changes with every drawing into the image (and a resize), and is never
  // the same for two images: what was drawn last is known to be still there.
  std::uint64_t version_ = NewVersion();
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
