// Win32-shaped drawing layer on cairo: device contexts, pens, brushes, fonts,
// bitmaps, text, blits and alpha blending, and PNG pictures.
//
// Each tree of windows has one picture, its top-level window's client area,
// into which every window of the tree draws its own part, clipped as Windows
// clips: to its ancestors' client areas, not over its visible children when
// it has WS_CLIPCHILDREN, not over the visible siblings above it (created
// after it) when it has WS_CLIPSIBLINGS, and so for each ancestor; a hidden
// window draws nowhere. BeginPaint and GetDC hand out device contexts on it,
// and memory device contexts draw into bitmaps. Handles are ids in a table
// and never dangle: a stale handle finds nothing and the call fails
// harmlessly.
//
// Threads: any thread may draw through a device context (the player's render
// thread draws into a pane while the pane's owner paints another). Each
// picture and bitmap has its own lock, held for one drawing call at a time;
// two device contexts may share a target, one device context is meant for
// one thread at a time (as on Windows). What a window context draws, from
// its making (GetDC, BeginPaint) to its release (ReleaseDC, EndPaint), is one
// paint: the looks below see a paint of another thread whole or not at all,
// so the picture is its windows' back buffer.
//
// Pixels follow GDI where the system relies on it: fills cover [left, right)
// x [top, bottom), LineTo leaves out its end point, shapes are not
// antialiased. Text uses DejaVu Sans for every face (the faces the system asks
// for are not on this machine), so glyphs differ from Windows; sizes follow
// the requested heights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/win32.h"

// ---- types -----------------------------------------------------------------
using COLORREF = DWORD;  // 0x00BBGGRR
using HGDIOBJ = void*;
struct HDC__;
using HDC = HDC__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;  // the whole client area (regions are not modelled)
  BOOL fRestore = FALSE;
  BOOL fIncUpdate = FALSE;
  BYTE rgbReserved[32] = {};
};

constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
  LONG lfHeight = 0;  // < 0: character (em) height; > 0: cell height; 0: default
  LONG lfWidth = 0;   // not modelled: glyphs keep their own proportions
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;  // 700 and above draws bold
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  WCHAR lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICW {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
};

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 32;
  void* bmBits = nullptr;  // always null: pixels are reached through a device context
};

struct BITMAPINFOHEADER {
  DWORD biSize = sizeof(BITMAPINFOHEADER);
  LONG biWidth = 0;
  LONG biHeight = 0;  // > 0 bottom-up rows, < 0 top-down
  WORD biPlanes = 1;
  WORD biBitCount = 32;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  DWORD bmiColors[1] = {};
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

struct BLENDFUNCTION {
  BYTE BlendOp = 0;
  BYTE BlendFlags = 0;
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = 0;  // AC_SRC_ALPHA: the source carries premultiplied alpha
};
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

// ---- constants -------------------------------------------------------------------
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_NULL = 5;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr int BLACKONWHITE = 1;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// A menu's owner-drawn item (WM_DRAWITEM, platform/win/popup_menu.h).
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;  // the menu, for ODT_MENU
  HDC hDC = nullptr;
  RECT rcItem;
  UINT_PTR itemData = 0;
};

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// ---- device contexts ---------------------------------------------------------------
// A device context on the window's image (null: a screen context that only
// measures). Any thread may ask; ReleaseDC ends it.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// Validates the window (as Windows does, so an invalidation made while
// painting brings another WM_PAINT), sends WM_ERASEBKGND with the new context
// (fErase is TRUE when it was not handled, i.e. answered 0) and returns the
// context. Call on the window's thread, inside WM_PAINT.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A memory context holding a 1 x 1 bitmap until one is selected.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);  // 96 dpi; HORZRES/VERTRES: the target's size
// The bounds of what the context can draw on, in its coordinates:
// NULLREGION when nothing (a hidden window, one whose tree shows nowhere,
// one covered whole), SIMPLEREGION for one rectangle, COMPLEXREGION for more
// (a window that clips children or siblings); ERROR for a stale context.
int GetClipBox(HDC hdc, RECT* rect);
// The context's drawing state (selected objects, colours, modes, viewport
// origin, clip rectangle) kept on a stack: SaveDC answers the new depth (0
// on failure); RestoreDC takes a depth, or -1 for the last one saved.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);
// Where the context's (0, 0) lies on its target from now on.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
// Keeps drawing inside the rectangle (the context's coordinates) as well;
// answers what GetClipBox answers then.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);

// ---- objects ------------------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
HFONT CreateFontIndirectW(const LOGFONTW* logFont);
// Opaque black, 32 bits per pixel.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HGDIOBJ GetStockObject(int index);
// Returns the previously selected object of the same kind, or null when the
// context or the object does not exist.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Stock objects are never deleted; an object still selected keeps working in
// that context until replaced (its handle is gone at once).
BOOL DeleteObject(HGDIOBJ object);
// BITMAP for a bitmap, LOGFONTW for a font; returns the bytes written or 0.
int GetObjectW(HGDIOBJ object, int size, void* out);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
int SetStretchBltMode(HDC hdc, int mode);

// ---- lines and shapes (current pen outlines, current brush fills) ---------------------
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Polygon(HDC hdc, const POINT* points, int count);  // alternate fill
BOOL Polyline(HDC hdc, const POINT* points, int count);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);  // CLR_INVALID outside the target

// ---- text (current font, text colour, background mode and colour) ----------------------
// length -1: up to the terminating zero.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length);
// Returns the height of the drawn text (from rect->top). Honours DT_LEFT,
// DT_CENTER, DT_RIGHT, DT_TOP, DT_VCENTER, DT_BOTTOM (single line),
// DT_SINGLELINE, DT_WORDBREAK, DT_END_ELLIPSIS, DT_NOCLIP, DT_NOPREFIX and
// DT_CALCRECT (sets right and bottom, draws nothing); other flags are ignored.
int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);

// ---- bitmaps between contexts ------------------------------------------------------------
// SRCCOPY, PATCOPY (current brush), BLACKNESS and WHITENESS; other codes fail.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop);
// Blends (and scales) the source over the destination with the constant
// alpha; with AC_SRC_ALPHA the source's own alpha applies too, otherwise the
// source counts as opaque.
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, BLENDFUNCTION blend);
// 32-bit BI_RGB pixels only (B, G, R, unused per pixel); returns the number
// of source rows drawn, 0 on failure.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int widthSrc,
                  int heightSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---- kernel32 helper the drawing code uses ------------------------------------------------
int MulDiv(int number, int numerator, int denominator);  // rounded; -1 when denominator is 0

// ---- pictures, rendering and checks for tests and the host ---------------------------------
namespace kyplat {

// Draws width x height 32-bit pixels (B, G, R, unused; rows top-down, no
// padding) at (x, y) of dc, at their own size; false when nothing was drawn.
bool DrawPixels(HDC dc, int x, int y, int width, int height, const void* bgrx);
// The same without a buffer of the caller's: write(user, pixels, stride)
// puts the width x height pixels (B, G, R, 255; rows stride bytes apart)
// straight into the picture dc draws on, with that picture locked, for a
// player that makes a picture each frame (a copy less). Only when the
// whole rectangle lands there, cut by no clip and no other window; false
// otherwise, with write never called (draw with DrawPixels then), or when
// write answered false. True with nothing written when dc draws nowhere.
// write must be quick and must not draw.
using PixelWriter = bool (*)(void* user, std::uint8_t* bgrx, int stride);
bool WritePixels(HDC dc, int x, int y, int width, int height, PixelWriter write, void* user);

// Decodes a PNG file (UTF-8 path) into a bitmap with its alpha; null when the
// file is missing or not a PNG. Draw it with AlphaBlend and AC_SRC_ALPHA.
HBITMAP LoadImagePng(const char* path);
HBITMAP LoadImagePngFromMemory(const void* data, std::size_t size);

// Composed pixels: premultiplied ARGB32, one uint32 per pixel, rows top-down.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  std::uint32_t At(int x, int y) const {
    return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
  // The pixel as a COLORREF (alpha dropped).
  COLORREF ColorAt(int x, int y) const {
    const std::uint32_t p = At(x, y);
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
  }
};

// What the window's client area shows of its tree's picture: the window
// with its visible children, and whatever else lies over it there. Only
// what was painted is shown: pump the window's thread first. Where the tree
// holds no picture (nothing drew yet) it shows black. A paint of another
// thread under way over it is waited for (see kLongestPaint in surface.h).
// Empty for a handle that is not a window.
Pixels RenderWindowPixels(HWND hwnd);
// The pixels of what a device context draws into: a memory context's
// bitmap, or a window context's window as RenderWindowPixels shows it;
// empty for a stale handle.
Pixels ReadDcPixels(HDC hdc);
// The same picture drawn into a buffer of the caller's (premultiplied ARGB32,
// width x height pixels, rows stride bytes apart) from its top left, clipped
// to it, or only the part of it inside `area` (the window's client
// coordinates; the rest of the buffer is left as it was); false for a handle
// that is not a window. For callers that show the picture many times a
// second, keep their buffer and compose only what changed.
bool RenderWindowInto(HWND hwnd, std::uint32_t* argb, int width, int height, int stride,
                      const RECT* area = nullptr);
// The part `part` (the window's client coordinates) of the same picture,
// written into a buffer of the caller's whose first pixel is the part's top
// left corner (rows stride bytes apart); pixels of the part outside the
// window's client area are left as they were. False for a handle that is
// not a window or an empty part. With `painted`, a look that never waits,
// for callers that look again when told (AddWindowPaintHook): what windows
// with a paint of another thread under way show of the part (their own
// pixels) is left as it was and added to *painted, by window, in the
// window's client coordinates; the rest is written.
bool RenderWindowPart(HWND hwnd, const RECT& part, std::uint32_t* argb, int stride,
                      std::vector<WindowPart>* painted = nullptr);
// Writes the same picture as a PNG of the window's client size; false, and
// no file, for a window without area.
bool RenderWindowToPng(HWND hwnd, const char* path);
// Whether the tree under the top-level window `root` holds a picture
// (every tree does once drawn into, until told otherwise). A tree shown
// nowhere (the box of a page that shows it is hidden, out of view or
// covered) holds none: its picture goes, and what is drawn into it goes
// nowhere (the drawing calls still succeed) until it is shown again, when
// every window of it is invalidated to paint it anew.
void ShowWindowPictures(HWND root, bool shown);
// Whether the tree the window lies in holds pictures.
bool WindowPicturesShown(HWND hwnd);
// The bytes the trees' pictures hold.
std::uint64_t WindowPictureBytes();
// Looks (RenderWindow*, ReadDcPixels) waiting now for a paint of another
// thread to end, for tests.
std::size_t PictureLooksWaiting();
// Called after something was drawn into a window: its window context was
// released (ReleaseDC or EndPaint), on the thread that drew (a render
// thread too); also when a window that waited to paint was made valid
// without drawing, and for the parent of a window that left a part of its
// tree (that part was cleared): without any lock of the layers held. For
// hosts that show the windows' pictures elsewhere and must know when to
// look again. Hooks stay for the process's life.
using WindowPaintHook = void (*)(HWND hwnd);
void AddWindowPaintHook(WindowPaintHook hook);
// Number of live device contexts and objects, stock objects excluded (leak checks).
std::size_t GdiDcCount();
std::size_t GdiObjectCount();
// The bytes the live bitmaps hold, the stock one included (buffers kept by
// painters, in tests).
std::uint64_t GdiBitmapBytes();

}  // namespace kyplat
