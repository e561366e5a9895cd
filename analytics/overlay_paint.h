// What the area editors paint over the picture: translucent fills and hollow
// outlines. Each call makes its pens, brushes and bitmaps and releases them
// before it returns (render thread).
#pragma once

#include "platform/gdi/wingdi.h"

// A colour blended over the rectangle with a constant alpha (of 255; a memory
// bitmap filled with the colour, blended at the rectangle's smaller corner),
// on a picture of `picture` pixels. Only the part on the picture is painted:
// a rectangle the page gave may reach far beyond it. An empty rectangle
// paints nothing.
void PaintTranslucent(HDC dc, const RECT& r, SIZE picture, COLORREF colour, BYTE alpha);
// A hollow rectangle (null brush) with a solid pen.
void PaintOutline(HDC dc, const RECT& r, COLORREF colour, int penWidth);
