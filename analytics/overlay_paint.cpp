#include "analytics/overlay_paint.h"

#include "analytics/rubber_band.h"

void PaintTranslucent(HDC dc, const RECT& r, COLORREF colour, BYTE alpha) {
  const RECT n = NormalisedRect(r);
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
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}
