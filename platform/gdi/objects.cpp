// Pens, brushes, fonts and bitmaps; selecting them into contexts.
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gdi/gdi_table.h"

using namespace kyplat::gdi;

namespace {

// Registers the object in the handle table and returns the new handle.
HGDIOBJ Add(GdiObject object) { return AddObject(std::make_shared<GdiObject>(std::move(object))); }

// Reads a PNG through cairo's stream reader.
struct PictureReader {
  // Read cursor into the caller's PNG bytes.
  const unsigned char* data;
  // Bytes not yet read.
  std::size_t left;
};

// Cairo asks for exact lengths. A request longer than what remains fails the read instead of
// returning a short chunk: 10 bytes left and 16 asked gives a read error.
cairo_status_t ReadPictureChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PictureReader*>(closure);
  if (length > r->left) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data, length);
  r->data += length;
  r->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

// Takes the image: a surface that failed to load is destroyed here and gives null, and a good one
// is wrapped in a Surface bitmap object.
HBITMAP BitmapFromImage(cairo_surface_t* image) {
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  GdiObject o;
  o.kind = ObjectKind::Bitmap;
  o.bitmap = std::make_shared<Surface>(image);
  return static_cast<HBITMAP>(Add(std::move(o)));
}

}  // namespace

// Any style outside the five listed gives a null pen.
HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_DASHDOT &&
      style != PS_NULL)
    return nullptr;
  GdiObject o;
  o.kind = ObjectKind::Pen;
  o.penStyle = style;
  o.penWidth = std::max(width, 1);  // 0 is the one-pixel cosmetic pen
  // Only the low 24 bits are kept, so the top byte of a COLORREF never reaches drawing.
  o.color = color & 0xFFFFFF;
  o.hollow = style == PS_NULL;
  return static_cast<HPEN>(Add(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  GdiObject o;
  o.kind = ObjectKind::Brush;
  o.color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(Add(std::move(o)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // Copies at most LF_FACESIZE - 1 characters, stopping at the terminator. A null name copies
  // none.
  for (int i = 0; faceName && i < LF_FACESIZE - 1 && faceName[i]; ++i)
    lf.lfFaceName[i] = faceName[i];
  return CreateFontIndirectW(&lf);
}

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  if (!logFont) return nullptr;
  GdiObject o;
  o.kind = ObjectKind::Font;
  o.font = *logFont;
  o.font.lfFaceName[LF_FACESIZE - 1] = 0;  // a face name without its terminator stays inside
  return static_cast<HFONT>(Add(std::move(o)));
}

// The context is ignored. A width or height of zero or less gives null.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  GdiObject o;
  o.kind = ObjectKind::Bitmap;
  o.bitmap = std::make_shared<Surface>(width, height);
  return static_cast<HBITMAP>(Add(std::move(o)));
}

HGDIOBJ GetStockObject(int index) { return StockHandle(index); }

// Returns the handle previously selected of the same kind, or null for an unknown context or
// object. The context keeps the looked-up object in its slot alongside the handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DcPtr dc = FindDc(hdc);
  ObjectPtr o = FindObject(object);
  if (!dc || !o) return nullptr;
  std::lock_guard lock(dc->mutex);
  DcState& s = dc->state;
  auto swap = [&](HGDIOBJ& handle, ObjectPtr& slot) {
    HGDIOBJ old = handle;
    handle = object;
    slot = o;
    return old;
  };
  switch (o->kind) {
    case ObjectKind::Pen:
      return swap(s.penHandle, s.pen);
    case ObjectKind::Brush:
      return swap(s.brushHandle, s.brush);
    case ObjectKind::Font:
      return swap(s.fontHandle, s.font);
    case ObjectKind::Bitmap:
      if (dc->kind != DcKind::Memory) return nullptr;  // only memory contexts hold bitmaps
      return swap(s.bitmapHandle, s.bitmap);
  }
  return nullptr;
}

// An unknown handle gives FALSE. A stock object, which stays in the table, still gives TRUE.
BOOL DeleteObject(HGDIOBJ object) {
  if (RemoveObject(object)) return TRUE;
  ObjectPtr o = FindObject(object);
  return o && o->stock ? TRUE : FALSE;  // deleting a stock object is harmless
}

// With a null buffer it returns the size needed. A buffer too small gives 0, and only bitmaps and
// fonts are described, so pens and brushes give 0.
int GetObjectW(HGDIOBJ object, int size, void* out) {
  ObjectPtr o = FindObject(object);
  if (!o) return 0;
  if (o->kind == ObjectKind::Bitmap) {
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm;
    bm.bmWidth = o->bitmap->Width();
    bm.bmHeight = o->bitmap->Height();
    // Four bytes per pixel: a bitmap 100 wide reports 400 bytes per row.
    bm.bmWidthBytes = bm.bmWidth * 4;
    std::memcpy(out, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  if (o->kind == ObjectKind::Font) {
    if (!out) return sizeof(LOGFONTW);
    if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
    std::memcpy(out, &o->font, sizeof(LOGFONTW));
    return sizeof(LOGFONTW);
  }
  return 0;
}

namespace {

// Runs fn on the context's state under its mutex. An unknown handle returns failed without calling
// fn.
template <typename T, typename Fn>
T Exchange(HDC hdc, T failed, Fn&& fn) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return failed;
  std::lock_guard lock(dc->mutex);
  return fn(dc->state);
}

}  // namespace

// Returns the previous colour, or CLR_INVALID for an unknown context. The stored colour is masked
// to 24 bits.
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return Exchange(hdc, CLR_INVALID,
                  [&](DcState& s) { return std::exchange(s.textColor, color & 0xFFFFFF); });
}

COLORREF GetTextColor(HDC hdc) {
  return Exchange(hdc, CLR_INVALID, [](DcState& s) { return s.textColor; });
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return Exchange(hdc, CLR_INVALID,
                  [&](DcState& s) { return std::exchange(s.bkColor, color & 0xFFFFFF); });
}

// Any other mode gives 0, the same result as an unknown context.
int SetBkMode(HDC hdc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return Exchange(hdc, 0, [&](DcState& s) { return std::exchange(s.bkMode, mode); });
}

int SetStretchBltMode(HDC hdc, int mode) {
  // Accepts the inclusive range from BLACKONWHITE to HALFTONE.
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return Exchange(hdc, 0, [&](DcState& s) { return std::exchange(s.stretchMode, mode); });
}

HBITMAP kyplat::LoadImagePng(const char* path) {
  if (!path) return nullptr;
  // A missing or unreadable file gives an error surface, which BitmapFromImage turns into null.
  return BitmapFromImage(cairo_image_surface_create_from_png(path));
}

HBITMAP kyplat::LoadImagePngFromMemory(const void* data, std::size_t size) {
  if (!data) return nullptr;
  // The reader enforces size, so a truncated buffer fails the decode instead of reading past it.
  PictureReader reader{static_cast<const unsigned char*>(data), size};
  return BitmapFromImage(cairo_image_surface_create_from_png_stream(ReadPictureChunk, &reader));
}
