// What the area editors paint over the picture: translucent fills and hollow
// outlines. Each call makes its pens, brushes and bitmaps and releases them
// before it returns (render thread).
#pragma once

#include "platform/gdi/wingdi.h"

// A colour blended over the rectangle with a constant alpha (of 255; a memory
// bitmap filled with the colour, blended at the rectangle's smaller corner);
// an empty rectangle paints nothing.
void PaintTranslucent(HDC dc, const RECT& r, COLORREF colour, BYTE alpha);
// A hollow rectangle (null brush) with a solid pen.
void PaintOutline(HDC dc, const RECT& r, COLORREF colour, int penWidth);
