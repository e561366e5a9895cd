// The handle table of the drawing layer: GDI objects and device contexts by
// id. Ids are never reused, so a stale handle finds nothing. Objects are
// immutable once made (a bitmap's pixels live in its own Surface); a context
// keeps shared references to what it has selected, so deleting a selected
// object only retires its handle.
#pragma once

#include <cairo.h>

#include <memory>
#include <mutex>

#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/window_surfaces.h"
#include "platform/gdi/wingdi.h"

namespace kyplat::gdi {

enum class ObjectKind { Pen, Brush, Font, Bitmap };

struct GdiObject {
  ObjectKind kind = ObjectKind::Pen;
  bool stock = false;
  int penStyle = PS_SOLID;  // pens
  int penWidth = 1;
  COLORREF color = 0;   // pens and brushes
  bool hollow = false;  // PS_NULL pens and NULL_BRUSH
  LOGFONTW font;        // fonts
  SurfacePtr bitmap;    // bitmaps
};
using ObjectPtr = std::shared_ptr<const GdiObject>;

// What a context has selected and its drawing attributes.
struct DcState {
  HGDIOBJ penHandle = nullptr;
  HGDIOBJ brushHandle = nullptr;
  HGDIOBJ fontHandle = nullptr;
  HGDIOBJ bitmapHandle = nullptr;
  ObjectPtr pen;
  ObjectPtr brush;
  ObjectPtr font;
  ObjectPtr bitmap;  // memory contexts only
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  POINT position;
  // Where the context's (0, 0) lies on its target, and the rectangle drawing
  // is kept to (in the target's pixels, the viewport not applied), if any.
  POINT viewportOrigin{0, 0};
  bool clipped = false;
  RECT clip;
};

enum class DcKind { Window, Memory, Screen };

// What GetDeviceCaps reports for the screen (the host's display).
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

struct Dc {
  Dc() = default;
  ~Dc();  // ends the paint still open, if any
  Dc(const Dc&) = delete;
  Dc& operator=(const Dc&) = delete;

  DcKind kind = DcKind::Screen;
  HWND hwnd = nullptr;  // window contexts
  // Screen contexts: pixels drawn go nowhere.
  SurfacePtr scratch;
  std::mutex mutex;  // guards everything below
  DcState state;
  std::vector<DcState> saved;  // SaveDC
  // Window contexts: where the window lies in its tree's picture, made anew
  // once it no longer holds, and the paint open on that picture from the
  // context's making to its release: looks at the picture see it whole.
  WindowPlace place;
  bool placed = false;
  SurfacePtr paintOn;
  std::uint64_t paint = 0;

  DcState Snapshot() {
    std::lock_guard lock(mutex);
    return state;
  }
};
using DcPtr = std::shared_ptr<Dc>;

// What a drawing call draws on.
struct Canvas {
  bool ok = false;      // false: a stale context, or its window is gone
  SurfacePtr surface;   // null: nothing to draw on
  POINT origin{0, 0};   // the context's (0, 0), viewport applied, in the image's pixels
  kyplat::Region clip;  // where drawing lands, in the image's pixels; empty: nowhere
  int width = 0;        // the context's own size: the window's client area, the bitmap
  int height = 0;
  RECT area{};  // the context's own area in the image's pixels, viewport not applied
  // A window's context: the stamps of the place it was made from.
  bool placed = false;
  std::uint64_t layout = 0;
  std::uint64_t pictures = 0;

  bool Draws() const { return surface && !clip.IsEmpty(); }
  // Whether what it was made from still holds: no window moved, came, went,
  // showed or hid since, and no picture came or went.
  bool Holds() const { return !placed || PlaceHolds(layout, pictures); }
  // The rectangle of the context's coordinates in the image's pixels.
  RECT ToImage(RECT r) const {
    OffsetRect(&r, origin.x, origin.y);
    return r;
  }
};

HGDIOBJ AddObject(std::shared_ptr<GdiObject> object);
ObjectPtr FindObject(HGDIOBJ handle);
bool RemoveObject(HGDIOBJ handle);  // false for stock objects and unknown handles
HGDIOBJ StockHandle(int index);     // null for an unknown index
// The 1 x 1 bitmap a new memory context holds.
HGDIOBJ DefaultBitmapHandle();

// A new context with the default selection (black pen, white brush, system font).
DcPtr NewDc(DcKind kind, HWND hwnd);
HDC AddDc(DcPtr dc);
DcPtr FindDc(HDC hdc);
DcPtr RemoveDc(HDC hdc);

std::size_t LiveDcCount();
std::size_t LiveObjectCount();

// A window context's place now (made anew when it no longer holds; with
// make, the tree's picture is made when missing); its paint follows it.
WindowPlace PlaceNow(Dc& dc, bool make);
// What the context draws on: the part of its window's tree picture the
// window may draw on, or its bitmap, with its viewport origin and clip
// rectangle applied. For a drawing (draw), a tree that shows and holds no
// picture gets one; a look makes none.
Canvas CanvasOf(Dc& dc, const DcState& state, bool draw);
// The same without a copy of the whole state, for calls that need nothing
// else of it (a copy counts every selected object again, and the stock
// objects are shared by every context of every thread).
Canvas CanvasOf(Dc& dc, bool draw);
// Sets a point of the context's state (its pen position, its viewport
// origin), answering the one before in *previous; FALSE for a stale context.
BOOL SetStatePoint(HDC hdc, POINT DcState::*field, POINT to, POINT* previous);
// Ends the context's open paint (its release).
void EndPaintOf(Dc& dc);
// Tells the window paint hooks (AddWindowPaintHook) that the window's part
// of its tree's picture changed.
void RunPaintHooks(HWND hwnd);

// A cairo context on the locked image, clipped to the canvas, with the
// context's (0, 0) at its origin; shapes are not antialiased, as in GDI.
cairo_t* CairoOn(cairo_surface_t* image, const Canvas& canvas);

// Runs fn(cairo_surface_t* image, const Canvas&) for a drawing, with the
// canvas's image locked and the canvas still holding: one made before a
// window moved, showed or hid is made anew, so no drawing lands where its
// window was (the part it left is cleared once, after the change, and stays
// clear). `state` is the context's, or null for CanvasOf's own. False for a
// stale context or a window that is gone; true, with nothing drawn, when it
// draws nowhere.
// A tree whose windows never stop changing is painted anew anyway.
constexpr int kDrawTries = 8;
template <typename Fn>
bool DrawLocked(Dc& dc, const DcState* state, Fn&& fn) {
  for (int i = 0; i < kDrawTries; ++i) {
    const Canvas canvas = state ? CanvasOf(dc, *state, true) : CanvasOf(dc, true);
    if (!canvas.ok) return false;
    if (!canvas.Draws()) return true;
    const bool drawn = canvas.surface->With([&](cairo_surface_t* image, int, int) {
      if (!canvas.Holds()) return false;
      fn(image, canvas);
      return true;
    });
    if (drawn) break;
  }
  return true;
}

// Runs fn(cairo_t*, const DcState&) on the context's target with the target
// locked, as DrawLocked. False when hdc is stale.
template <typename Fn>
bool DrawOn(HDC hdc, Fn&& fn) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return false;
  const DcState state = dc->Snapshot();
  return DrawLocked(*dc, &state, [&](cairo_surface_t* image, const Canvas& canvas) {
    cairo_t* cr = CairoOn(image, canvas);
    fn(cr, state);
    cairo_destroy(cr);
  });
}

// Colour helpers.
void SetSourceColor(cairo_t* cr, COLORREF color);

}  // namespace kyplat::gdi
