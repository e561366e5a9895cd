// Copies, stretches and blends between contexts. A plain copy between two
// images draws the source straight into the destination with both locks
// taken together (a picture window's paint from a bitmap, a frame's texture).
// Otherwise the source rectangle is copied out under the source's lock first
// and drawn under the destination's lock afterwards, so a context may copy
// onto itself, or a window onto another of its tree.
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/gdi/gdi_table.h"

using namespace kyplat::gdi;

namespace {

// What the source shows of its own area, in its image's pixels: a window
// context's client area within its tree's picture, a bitmap whole.
RECT SourceArea(const Canvas& c) {
  const RECT image{0, 0, c.surface->Width(), c.surface->Height()};
  RECT area;
  IntersectRect(&area, &c.area, &image);
  return area;
}

// A copy of the source rectangle owned by the caller, transparent outside
// the source's own area (a window whose tree holds no picture is black);
// null for a stale context.
cairo_surface_t* CopyOut(HDC src, int x, int y, int width, int height) {
  DcPtr dc = FindDc(src);
  if (!dc) return nullptr;
  const Canvas c = CanvasOf(*dc, false);
  if (!c.ok) return nullptr;
  if (!c.surface) {
    cairo_surface_t* black =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
    cairo_t* cr = cairo_create(black);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return black;
  }
  return c.surface->Snapshot(x + c.origin.x, y + c.origin.y, width, height, SourceArea(c));
}

// The same pixels with alpha ignored, as GDI reads a source without AC_SRC_ALPHA.
cairo_surface_t* Opaque(cairo_surface_t* image) {
  const int w = cairo_image_surface_get_width(image);
  const int h = cairo_image_surface_get_height(image);
  cairo_surface_t* opaque = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(opaque);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  return opaque;
}

// Draws an image of srcW x srcH into the destination rectangle.
bool PaintInto(HDC dest, int x, int y, int width, int height, cairo_surface_t* image, int srcW,
               int srcH, cairo_operator_t op, double alpha, bool smooth) {
  return DrawOn(dest, [&](cairo_t* cr, const DcState&) {
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(width) / srcW, static_cast<double>(height) / srcH);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);  // scaled edges stay inside the picture
    cairo_set_operator(cr, op);
    if (alpha >= 1.0)
      cairo_paint(cr);
    else
      cairo_paint_with_alpha(cr, alpha);
  });
}

bool Fill(HDC dest, int x, int y, int width, int height, bool useBrush, COLORREF color) {
  return DrawOn(dest, [&](cairo_t* cr, const DcState& s) {
    if (useBrush) {
      if (!s.brush || s.brush->hollow) return;
      color = s.brush->color;
    }
    SetSourceColor(cr, color);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
  });
}

// A copy of the same size from one image into another, without a copy in
// between. Source pixels outside the source's own area come out
// transparent, as from a snapshot. Null when it does not apply (one image,
// a source without a picture, a stale context).
std::optional<BOOL> CopyDirect(const DcPtr& d, int x, int y, int width, int height, HDC src,
                               int xSrc, int ySrc) {
  DcPtr s = FindDc(src);
  if (!s) return FALSE;
  // As DrawLocked: the destination's canvas must still hold when drawn on.
  bool drawn = false;
  for (int i = 0; i < kDrawTries && !drawn; ++i) {
    const Canvas from = CanvasOf(*s, false);
    const Canvas to = CanvasOf(*d, true);
    if (!from.ok || !to.ok) return FALSE;
    if (!to.Draws()) return TRUE;
    if (!from.surface || from.surface == to.surface) return std::nullopt;
    const RECT area = SourceArea(from);
    const RECT box = to.ToImage(RECT{x, y, x + width, y + height});
    // Source pixel of destination pixel (0, 0) of the image.
    const long long dx = 1LL * xSrc + from.origin.x - box.left;
    const long long dy = 1LL * ySrc + from.origin.y - box.top;
    Surface::WithPair(*from.surface, *to.surface, [&](cairo_surface_t* in, cairo_surface_t* out) {
      if (!to.Holds()) return;
      drawn = true;
      to.clip.ForEach([&](const RECT& clip) {
        RECT r;
        if (!IntersectRect(&r, &box, &clip)) return;
        CopyPixels(in, area, static_cast<int>(r.left + dx), static_cast<int>(r.top + dy), out,
                   r.left, r.top, r.right - r.left, r.bottom - r.top);
      });
    });
  }
  return TRUE;
}

BOOL Copy(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
          int heightSrc, DWORD rop) {
  if (width <= 0 || height <= 0 || widthSrc <= 0 || heightSrc <= 0) return FALSE;
  switch (rop) {
    case BLACKNESS:
      return Fill(dest, x, y, width, height, false, RGB(0, 0, 0));
    case WHITENESS:
      return Fill(dest, x, y, width, height, false, RGB(255, 255, 255));
    case PATCOPY:
      return Fill(dest, x, y, width, height, true, 0);
    case SRCCOPY:
      break;
    default:
      return FALSE;
  }
  DcPtr d = FindDc(dest);
  if (!d) return FALSE;
  if (width == widthSrc && height == heightSrc)
    if (const std::optional<BOOL> done = CopyDirect(d, x, y, width, height, src, xSrc, ySrc))
      return *done;
  const bool smooth = d->Snapshot().stretchMode == HALFTONE;
  cairo_surface_t* image = CopyOut(src, xSrc, ySrc, widthSrc, heightSrc);
  if (!image) return FALSE;
  const bool ok = PaintInto(dest, x, y, width, height, image, widthSrc, heightSrc,
                            CAIRO_OPERATOR_SOURCE, 1.0, smooth);
  cairo_surface_destroy(image);
  return ok;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  return Copy(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop) {
  return Copy(dest, x, y, width, height, src, xSrc, ySrc, widthSrc, heightSrc, rop);
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, BLENDFUNCTION blend) {
  if (width <= 0 || height <= 0 || widthSrc <= 0 || heightSrc <= 0) return FALSE;
  if (blend.BlendOp != AC_SRC_OVER) return FALSE;
  cairo_surface_t* image = CopyOut(src, xSrc, ySrc, widthSrc, heightSrc);
  if (!image) return FALSE;
  if (!(blend.AlphaFormat & AC_SRC_ALPHA)) image = Opaque(image);
  const bool ok = PaintInto(dest, x, y, width, height, image, widthSrc, heightSrc,
                            CAIRO_OPERATOR_OVER, blend.SourceConstantAlpha / 255.0, true);
  cairo_surface_destroy(image);
  return ok ? TRUE : FALSE;
}

namespace kyplat {

bool DrawPixels(HDC dc, int x, int y, int width, int height, const void* bgrx) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return StretchDIBits(dc, x, y, width, height, 0, 0, width, height, bgrx, &info, DIB_RGB_COLORS,
                       SRCCOPY) != 0;
}

bool WritePixels(HDC hdc, int x, int y, int width, int height, PixelWriter write, void* user) {
  if (width <= 0 || height <= 0 || !write) return false;
  DcPtr dc = FindDc(hdc);
  if (!dc) return false;
  std::optional<bool> written;
  const bool drew = DrawLocked(*dc, nullptr, [&](cairo_surface_t* image, const Canvas& canvas) {
    written = false;
    const RECT box = canvas.ToImage(RECT{x, y, x + width, y + height});
    kyplat::Region cut(box);
    cut.Subtract(canvas.clip);
    if (!cut.IsEmpty() || box.left < 0 || box.top < 0 ||
        box.right > cairo_image_surface_get_width(image) ||
        box.bottom > cairo_image_surface_get_height(image)) {
      return;
    }
    cairo_surface_flush(image);
    const int stride = cairo_image_surface_get_stride(image);
    unsigned char* at = cairo_image_surface_get_data(image) +
                        static_cast<std::ptrdiff_t>(box.top) * stride +
                        static_cast<std::ptrdiff_t>(box.left) * 4;
    written = write(user, at, stride);
    cairo_surface_mark_dirty_rectangle(image, box.left, box.top, width, height);
  });
  // Nothing written where the context draws nowhere.
  return drew && written.value_or(true);
}

}  // namespace kyplat

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int widthSrc,
                  int heightSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0)
    return 0;
  if (width <= 0 || height <= 0 || widthSrc <= 0 || heightSrc <= 0) return 0;
  const int w = h.biWidth;
  const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const bool bottomUp = h.biHeight > 0;
  DcPtr dc = FindDc(hdc);
  const bool smooth = dc && dc->Snapshot().stretchMode == HALFTONE;
  // B, G, R, unused per pixel is cairo's RGB24 on a little-endian machine:
  // a whole top-down picture is drawn from the caller's pixels themselves
  // (a player's picture each frame), without copies.
  if (!bottomUp && xSrc == 0 && ySrc == 0 && widthSrc == w && heightSrc == rows &&
      cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w) == w * 4) {
    cairo_surface_t* whole = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(const_cast<void*>(bits)), CAIRO_FORMAT_RGB24, w, rows, w * 4);
    const bool ok = PaintInto(hdc, x, y, width, height, whole, widthSrc, heightSrc,
                              CAIRO_OPERATOR_SOURCE, 1.0, smooth);
    cairo_surface_destroy(whole);
    return ok ? heightSrc : 0;
  }
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, rows);
  const int stride = cairo_image_surface_get_stride(image);
  unsigned char* out = cairo_image_surface_get_data(image);
  const auto* in = static_cast<const unsigned char*>(bits);
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  for (int r = 0; r < rows; ++r) {
    const int from = bottomUp ? rows - 1 - r : r;
    std::memcpy(out + static_cast<std::size_t>(r) * stride, in + from * rowBytes, rowBytes);
  }
  cairo_surface_mark_dirty(image);
  // A bottom-up picture counts ySrc from its lower edge, as Windows does.
  const int top = bottomUp ? rows - ySrc - heightSrc : ySrc;
  cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, widthSrc, heightSrc);
  cairo_t* crop = cairo_create(part);
  cairo_set_source_surface(crop, image, -xSrc, -top);
  cairo_set_operator(crop, CAIRO_OPERATOR_SOURCE);
  cairo_paint(crop);
  cairo_destroy(crop);
  const bool ok = PaintInto(hdc, x, y, width, height, part, widthSrc, heightSrc,
                            CAIRO_OPERATOR_SOURCE, 1.0, smooth);
  cairo_surface_destroy(part);
  cairo_surface_destroy(image);
  return ok ? heightSrc : 0;
}
