// Looks at the trees' pictures: what a window's client area shows of its
// tree's picture, each paint of another thread seen whole. Looking makes no
// picture: where a tree holds none, a window shows black.
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_table.h"
#include "platform/gdi/window_surfaces.h"

namespace {

using kyplat::gdi::WindowPlace;

constexpr std::uint32_t kBlack = 0xFF000000u;

// A buffer of the caller's: its first pixel is (area.left, area.top) of the
// window's client area.
struct Target {
  std::uint8_t* pixels;
  RECT area;
  std::size_t stride;  // bytes

  std::uint32_t* Row(LONG y, LONG x) const {
    return reinterpret_cast<std::uint32_t*>(pixels +
                                            static_cast<std::size_t>(y - area.top) * stride +
                                            static_cast<std::size_t>(x - area.left) * 4);
  }
};

void Black(const Target& out, const RECT& r) {
  if (IsRectEmpty(&r)) return;
  for (LONG y = r.top; y < r.bottom; ++y) std::fill_n(out.Row(y, r.left), r.right - r.left, kBlack);
}

// Copies `part` (the window's client coordinates) from the locked image of
// its tree, whose (0, 0) is the window's -origin; black outside the image.
void CopyPart(cairo_surface_t* image, int width, int height, POINT o, const Target& out,
              const RECT& part) {
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const RECT pictured{-o.x, -o.y, width - o.x, height - o.y};
  RECT has;
  if (!IntersectRect(&has, &part, &pictured) || !data) {
    Black(out, part);
    return;
  }
  Black(out, RECT{part.left, part.top, part.right, has.top});
  Black(out, RECT{part.left, has.bottom, part.right, part.bottom});
  Black(out, RECT{part.left, has.top, has.left, has.bottom});
  Black(out, RECT{has.right, has.top, part.right, has.bottom});
  for (LONG y = has.top; y < has.bottom; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        data + static_cast<std::size_t>(y + o.y) * static_cast<std::size_t>(stride));
    std::memcpy(out.Row(y, has.left), row + has.left + o.x,
                static_cast<std::size_t>(has.right - has.left) * 4);
  }
}

// Writes what the window shows inside `part` (its client coordinates, within
// out.area and its client area) into the buffer. Without `painted`, paints
// of other threads under way there are waited for; with it, what they are
// about is left as it was and added to it (in the window's coordinates).
void WritePlace(const WindowPlace& place, const Target& out, const RECT& part,
                std::vector<kyplat::WindowPart>* painted = nullptr) {
  if (IsRectEmpty(&part)) return;
  if (!place.picture) {
    Black(out, part);
    return;
  }
  const POINT o = place.origin;
  RECT inImage = part;
  OffsetRect(&inImage, o.x, o.y);
  if (!painted) {
    place.picture->ReadWhole(inImage, [&](cairo_surface_t* image, int width, int height) {
      CopyPart(image, width, height, o, out, part);
    });
    return;
  }
  place.picture->ReadPainted(inImage, [&](cairo_surface_t* image, int width, int height,
                                          const std::vector<kyplat::WindowPart>& under) {
    kyplat::Region done(part);
    for (kyplat::WindowPart p : under) {
      OffsetRect(&p.part, -o.x, -o.y);
      done.Subtract(p.part);
      painted->push_back(p);
    }
    done.ForEach([&](const RECT& r) { CopyPart(image, width, height, o, out, r); });
  });
}

// Writes the part of the window's picture inside `clip` (within out.area).
bool WriteWindow(HWND hwnd, const Target& out, const RECT& clip,
                 std::vector<kyplat::WindowPart>* painted = nullptr) {
  const LONG width = out.area.right - out.area.left;
  if (!out.pixels || width <= 0 || out.area.bottom <= out.area.top ||
      out.stride < static_cast<std::size_t>(width) * 4) {
    return false;
  }
  const WindowPlace place = kyplat::gdi::PlaceOf(hwnd, false);
  if (!place.window) return false;
  const RECT client{0, 0, place.width, place.height};
  RECT part;
  IntersectRect(&part, &clip, &out.area);
  IntersectRect(&part, &part, &client);
  WritePlace(place, out, part, painted);
  return true;
}

}  // namespace

kyplat::Pixels kyplat::RenderWindowPixels(HWND hwnd) {
  Pixels pixels;
  const WindowPlace place = gdi::PlaceOf(hwnd, false);
  if (!place.window) return pixels;
  pixels.width = place.width;
  pixels.height = place.height;
  pixels.argb.resize(static_cast<std::size_t>(pixels.width) *
                     static_cast<std::size_t>(pixels.height));
  const RECT all{0, 0, pixels.width, pixels.height};
  WritePlace(place,
             Target{reinterpret_cast<std::uint8_t*>(pixels.argb.data()), all,
                    static_cast<std::size_t>(pixels.width) * 4},
             all);
  return pixels;
}

kyplat::Pixels kyplat::ReadDcPixels(HDC hdc) {
  Pixels pixels;
  gdi::DcPtr dc = gdi::FindDc(hdc);
  if (!dc) return pixels;
  if (dc->kind == gdi::DcKind::Window) return RenderWindowPixels(dc->hwnd);
  const gdi::Canvas canvas = gdi::CanvasOf(*dc, false);
  if (!canvas.surface) return pixels;
  canvas.surface->Read([&](cairo_surface_t* image, int width, int height) {
    cairo_surface_flush(image);
    pixels.width = width;
    pixels.height = height;
    pixels.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height && data; ++y)
      std::memcpy(&pixels.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                  data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                  static_cast<std::size_t>(width) * 4);
  });
  return pixels;
}

bool kyplat::RenderWindowInto(HWND hwnd, std::uint32_t* argb, int width, int height, int stride,
                              const RECT* area) {
  const RECT all{0, 0, width, height};
  RECT part = all;
  if (area) IntersectRect(&part, &all, area);
  return stride >= 0 && WriteWindow(hwnd,
                                    Target{reinterpret_cast<std::uint8_t*>(argb), all,
                                           static_cast<std::size_t>(stride)},
                                    part);
}

bool kyplat::RenderWindowPart(HWND hwnd, const RECT& part, std::uint32_t* argb, int stride,
                              std::vector<WindowPart>* painted) {
  return stride >= 0 && !IsRectEmpty(&part) &&
         WriteWindow(
             hwnd,
             Target{reinterpret_cast<std::uint8_t*>(argb), part, static_cast<std::size_t>(stride)},
             part, painted);
}

bool kyplat::RenderWindowToPng(HWND hwnd, const char* path) {
  if (!path) return false;
  const Pixels pixels = RenderWindowPixels(hwnd);
  // A window without area has no PNG: the encoder would fail only after
  // the file was made, leaving it empty.
  if (pixels.width <= 0 || pixels.height <= 0) return false;
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < pixels.height && data; ++y)
    std::memcpy(data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                &pixels.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width)],
                static_cast<std::size_t>(pixels.width) * 4);
  cairo_surface_mark_dirty(image);
  const bool ok = cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}

std::size_t kyplat::PictureLooksWaiting() { return gdi::LooksWaiting(); }
