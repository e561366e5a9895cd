/*
 * GDI helpers that the area editors call from the render thread to paint over the picture. Each
 * call creates the pens, brushes or bitmaps it needs, and deletes them after putting back the
 * objects that the device context held before.
 */
#include "analytics/overlay_paint.h"

#include <algorithm>

#include "analytics/rubber_band.h"

void PaintTranslucent(HDC dc, const RECT& r, SIZE picture, COLORREF colour, BYTE alpha) {
  RECT n = NormalisedRect(r);
  // Clipping example: a rectangle (-10,-10)-(50,40) on a 40 x 30 picture becomes (0,0)-(40,30), a
  // 40 x 30 blend. A rectangle wholly off the picture ends with w or h of at most 0 and paints
  // nothing.
  n.left = std::max<LONG>(n.left, 0);
  n.top = std::max<LONG>(n.top, 0);
  n.right = std::min<LONG>(n.right, picture.cx);
  n.bottom = std::min<LONG>(n.bottom, picture.cy);
  const int w = n.right - n.left;
  const int h = n.bottom - n.top;
  if (w <= 0 || h <= 0) return;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = mem ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  if (bitmap) {
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, w, h};
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = alpha;
    AlphaBlend(dc, n.left, n.top, w, h, mem, 0, 0, w, h, blend);
    // The bitmap is selected out before it is deleted, because GDI does not delete a bitmap that
    // is still selected into a DC.
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
  }
  if (mem) DeleteDC(mem);
}

void PaintOutline(HDC dc, const RECT& r, COLORREF colour, int penWidth) {
  HPEN pen = CreatePen(PS_SOLID, penWidth, colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // The old brush and pen go back into the DC before the pen is deleted, so the DC never keeps a
  // deleted pen.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}
