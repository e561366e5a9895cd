// An image that device contexts draw into: a window tree's picture or a
// bitmap. Its own lock makes each drawing call atomic, so render threads and
// the windows' owner may draw into it at the same time.
#pragma once

#include <cairo.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/region.h"
#include "platform/win/win32.h"

namespace kyplat::gdi {

// Looks waiting for paints of other threads to end (tests check that a look
// waits).
std::size_t LooksWaiting();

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
    return fn(image_, width_, height_);
  }
  // The same for a look at the pixels that changes nothing.
  template <typename Fn>
  auto Read(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(image_, width_, height_);
  }

  // Runs fn(cairo_surface_t* from, cairo_surface_t* to) with both locks
  // held, taken together so that two copies in opposite directions cannot
  // deadlock, as a drawing into to. from and to must be different surfaces.
  // The source is flushed.
  template <typename Fn>
  static void WithPair(Surface& from, Surface& to, Fn&& fn) {
    std::scoped_lock lock(from.mutex_, to.mutex_);
    cairo_surface_flush(from.image_);
    fn(from.image_, to.image_);
  }

  // Paints under way on the image (window contexts not released yet), each
  // of a window, about what that window shows of the image (as if it
  // clipped its children and the siblings above: the pixels that are its
  // own), by the thread that opened it. A look that must see each paint
  // whole leaves out, or waits for, what paints of other threads are about.
  std::uint64_t OpenPaint(HWND window, const kyplat::Region& shows);
  void MovePaint(std::uint64_t id, const kyplat::Region& shows);
  void ClosePaint(std::uint64_t id);
  // The window is gone: its paints are over.
  void EndPaintsOf(HWND window);
  // Runs fn(cairo_surface_t*, width, height) with the lock held once no
  // paint of another thread is under way over `part`, for a look at whole
  // paints. A paint that never ends is waited for kLongestPaint at most; the
  // look then takes the image as it stands.
  static constexpr std::chrono::seconds kLongestPaint{5};
  template <typename Fn>
  auto ReadWhole(const RECT& part, Fn&& fn) {
    std::unique_lock lock(mutex_);
    if (PaintedByOthersLocked(part)) {
      WaitLocked(lock, part);
    }
    return fn(image_, width_, height_);
  }
  // Runs fn(cairo_surface_t*, width, height, const std::vector<WindowPart>&
  // painted) with the lock held at once, painted being what paints of other
  // threads under way are about of `part`: a look that leaves those parts
  // and takes them once the paints end never waits.
  template <typename Fn>
  auto ReadPainted(const RECT& part, Fn&& fn) {
    std::lock_guard lock(mutex_);
    std::vector<kyplat::WindowPart> painted;
    const std::thread::id self = std::this_thread::get_id();
    for (const Paint& p : paints_) {
      if (p.thread == self || !p.shows.Overlaps(part)) continue;
      kyplat::Region cut = p.shows;
      cut.Intersect(part);
      cut.ForEach([&](const RECT& r) { painted.push_back(kyplat::WindowPart{p.window, r}); });
    }
    return fn(image_, width_, height_, painted);
  }

  // New size; the old pixels stay at the top left, new ones are black.
  void Resize(int width, int height);
  int Width();
  int Height();
  // A copy of the rectangle (clipped to the image and to `within`; outside
  // is transparent), as an ARGB32 image owned by the caller.
  cairo_surface_t* Snapshot(int x, int y, int width, int height);
  cairo_surface_t* Snapshot(int x, int y, int width, int height, const RECT& within);

 private:
  struct Paint {
    std::uint64_t id;
    std::thread::id thread;
    HWND window;
    kyplat::Region shows;
  };

  bool PaintedByOthersLocked(const RECT& part) const;
  void WaitLocked(std::unique_lock<std::mutex>& lock, const RECT& part);

  std::mutex mutex_;
  std::condition_variable paintEnded_;
  std::vector<Paint> paints_;
  std::uint64_t nextPaint_ = 1;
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
// pixels from outside the source's `area` (or the source) come out
// transparent.
void CopyPixels(cairo_surface_t* from, const RECT& area, int xSrc, int ySrc, cairo_surface_t* to,
                int x, int y, int width, int height);

}  // namespace kyplat::gdi
