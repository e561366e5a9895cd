// Lines, rectangles, ellipses, polygons and single pixels.
//
// Pixel rules of GDI: a one-pixel pen runs through pixel centres, LineTo
// leaves out its end point, and fills cover [left, right) x [top, bottom).
// With antialiasing off cairo sets a pixel when its centre is inside the
// shape, so the paths below keep their edges on whole coordinates.
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_table.h"

using namespace kyplat::gdi;

namespace {

// Odd widths centre on pixel centres, even widths on pixel edges.
double Offset(const ObjectPtr& pen) { return pen && pen->penWidth % 2 == 0 ? 0.0 : 0.5; }

bool UsePen(cairo_t* cr, const ObjectPtr& pen) {
  if (!pen || pen->hollow) return false;
  SetSourceColor(cr, pen->color);
  cairo_set_line_width(cr, pen->penWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // Styled pens exist only one pixel wide, as in GDI; wider ones draw solid.
  static const double kDash[] = {18, 6};
  static const double kDot[] = {3, 3};
  static const double kDashDot[] = {9, 6, 3, 6};
  if (pen->penWidth == 1) {
    if (pen->penStyle == PS_DASH) cairo_set_dash(cr, kDash, 2, 0);
    if (pen->penStyle == PS_DOT) cairo_set_dash(cr, kDot, 2, 0);
    if (pen->penStyle == PS_DASHDOT) cairo_set_dash(cr, kDashDot, 4, 0);
  }
  return true;
}

bool UseBrush(cairo_t* cr, const ObjectPtr& brush) {
  if (!brush || brush->hollow) return false;
  SetSourceColor(cr, brush->color);
  return true;
}

// The end of a segment pulled back by o along its direction, so that a
// one-pixel pen covers the start pixel and stops before the end pixel.
std::pair<double, double> Pulled(POINT p, POINT towards, POINT from, double o) {
  const double dx = towards.x - from.x;
  const double dy = towards.y - from.y;
  const double len = std::hypot(dx, dy);
  if (len == 0) return {p.x + o, p.y + o};
  return {p.x + o - o * dx / len, p.y + o - o * dy / len};
}

void StrokeOpen(cairo_t* cr, const DcState& s, const POINT* points, int count) {
  if (count < 2 || !UsePen(cr, s.pen)) return;
  const double o = Offset(s.pen);
  auto [x0, y0] = Pulled(points[0], points[1], points[0], o);
  cairo_move_to(cr, x0, y0);
  for (int i = 1; i < count - 1; ++i) cairo_line_to(cr, points[i].x + o, points[i].y + o);
  auto [x1, y1] = Pulled(points[count - 1], points[count - 1], points[count - 2], o);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

void Normalise(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  return SetStatePoint(hdc, &DcState::position, POINT{x, y}, previous);
}

BOOL LineTo(HDC hdc, int x, int y) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return FALSE;
  POINT from;
  {
    std::lock_guard lock(dc->mutex);
    from = std::exchange(dc->state.position, POINT{x, y});
  }
  const POINT line[2] = {from, POINT{x, y}};
  return DrawOn(hdc, [&](cairo_t* cr, const DcState& s) { StrokeOpen(cr, s, line, 2); });
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  return DrawOn(hdc, [&](cairo_t* cr, const DcState& s) { StrokeOpen(cr, s, points, count); });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Normalise(left, right);
  Normalise(top, bottom);
  return DrawOn(hdc, [&](cairo_t* cr, const DcState& s) {
    const bool outline = s.pen && !s.pen->hollow;
    // Without an outline GDI fills one pixel less on the right and bottom.
    const int shrink = outline ? 0 : 1;
    if (UseBrush(cr, s.brush)) {
      cairo_rectangle(cr, left, top, right - left - shrink, bottom - top - shrink);
      cairo_fill(cr);
    }
    if (UsePen(cr, s.pen)) {
      const double o = Offset(s.pen);
      cairo_rectangle(cr, left + o, top + o, right - left - 2 * o, bottom - top - 2 * o);
      cairo_stroke(cr);
    }
  });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Normalise(left, right);
  Normalise(top, bottom);
  return DrawOn(hdc, [&](cairo_t* cr, const DcState& s) {
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    auto path = [&](double rx, double ry) {
      if (rx <= 0 || ry <= 0) return false;
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_new_path(cr);
      cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
      cairo_restore(cr);  // the stroke keeps its width in pixels
      return true;
    };
    if (UseBrush(cr, s.brush) && path((right - left) / 2.0, (bottom - top) / 2.0)) cairo_fill(cr);
    const double o = Offset(s.pen);
    if (UsePen(cr, s.pen) && path((right - left) / 2.0 - o, (bottom - top) / 2.0 - o))
      cairo_stroke(cr);
  });
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  return DrawOn(hdc, [&](cairo_t* cr, const DcState& s) {
    const double o = Offset(s.pen);
    auto path = [&] {
      cairo_new_path(cr);
      for (int i = 0; i < count; ++i) cairo_line_to(cr, points[i].x + o, points[i].y + o);
      cairo_close_path(cr);
    };
    if (UseBrush(cr, s.brush)) {
      path();
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    }
    if (UsePen(cr, s.pen)) {
      path();
      cairo_stroke(cr);
    }
  });
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  ObjectPtr b = FindObject(brush);
  if (!rect || !b || b->kind != ObjectKind::Brush) return 0;
  DcPtr dc = FindDc(hdc);
  if (!dc) return 0;
  if (b->hollow) return CanvasOf(*dc, false).ok ? 1 : 0;
  // Straight on the pixels: the card of every video frame is mostly fills.
  return DrawLocked(*dc, nullptr,
                    [&](cairo_surface_t* image, const Canvas& canvas) {
                      const RECT box = canvas.ToImage(*rect);
                      canvas.clip.ForEach([&](const RECT& c) {
                        RECT r;
                        if (IntersectRect(&r, &box, &c))
                          FillSolid(image, r.left, r.top, r.right, r.bottom, b->color);
                      });
                    })
             ? 1
             : 0;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  ObjectPtr b = FindObject(brush);
  if (!rect || !b || b->kind != ObjectKind::Brush) return 0;
  return DrawOn(hdc, [&](cairo_t* cr, const DcState&) {
    const int w = rect->right - rect->left;
    const int h = rect->bottom - rect->top;
    if (!UseBrush(cr, b) || w <= 0 || h <= 0) return;
    cairo_rectangle(cr, rect->left, rect->top, w, h);
    if (w > 2 && h > 2) cairo_rectangle(cr, rect->left + 1, rect->top + 1, w - 2, h - 2);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  color &= 0xFFFFFF;
  const bool drawn = DrawOn(hdc, [&](cairo_t* cr, const DcState&) {
    SetSourceColor(cr, color);
    cairo_rectangle(cr, x, y, 1, 1);
    cairo_fill(cr);
  });
  return drawn ? color : CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  const DcState state = dc->Snapshot();
  const Canvas canvas = CanvasOf(*dc, state, false);
  if (!canvas.ok) return CLR_INVALID;
  // Only inside the context's own area and clip rectangle.
  const POINT at{x + state.viewportOrigin.x, y + state.viewportOrigin.y};
  if (at.x < 0 || at.y < 0 || at.x >= canvas.width || at.y >= canvas.height) return CLR_INVALID;
  if (state.clipped && (at.x < state.clip.left || at.y < state.clip.top ||
                        at.x >= state.clip.right || at.y >= state.clip.bottom))
    return CLR_INVALID;
  if (!canvas.surface) return RGB(0, 0, 0);  // a tree that holds no picture shows black
  const int px = x + canvas.origin.x;
  const int py = y + canvas.origin.y;
  return canvas.surface->Read([&](cairo_surface_t* image, int width, int height) -> COLORREF {
    if (px < 0 || py < 0 || px >= width || py >= height) return CLR_INVALID;
    cairo_surface_flush(image);
    const unsigned char* row =
        cairo_image_surface_get_data(image) + py * cairo_image_surface_get_stride(image);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[px];
    const unsigned a = p >> 24;
    auto channel = [a](unsigned v) {  // undo the premultiplication
      return static_cast<BYTE>(a == 0 ? 0 : (v * 255 + a / 2) / a);
    };
    return RGB(channel((p >> 16) & 0xFF), channel((p >> 8) & 0xFF), channel(p & 0xFF));
  });
}
