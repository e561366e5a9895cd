// The handle table of the drawing layer: GDI objects and device contexts by
// id. Ids are never reused, so a stale handle finds nothing. Objects are
// immutable once made (a bitmap's pixels live in its own Surface); a context
// keeps shared references to what it has selected, so deleting a selected
// object only retires its handle.
#pragma once

#include <cairo.h>

#include <memory>
#include <mutex>

#include "platform/gdi/surface.h"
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
};

enum class DcKind { Window, Memory, Screen };

struct Dc {
  DcKind kind = DcKind::Screen;
  HWND hwnd = nullptr;  // window contexts
  // Screen contexts, and window contexts while their tree is shown nowhere:
  // pixels drawn go nowhere.
  SurfacePtr scratch;
  std::mutex mutex;  // guards state
  DcState state;

  DcState Snapshot() {
    std::lock_guard lock(mutex);
    return state;
  }
};
using DcPtr = std::shared_ptr<Dc>;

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

// The image a context draws into: the window's image (kept at the client
// size; the scratch image while the window's tree is shown nowhere), the
// selected bitmap, or the scratch image; null when the window is gone.
SurfacePtr TargetOf(const Dc& dc, const DcState& state);
// The same without a copy of the whole state, for calls that need nothing
// else of it (a copy counts every selected object again, and the stock
// objects are shared by every context of every thread).
SurfacePtr TargetOf(Dc& dc);

// Runs fn(cairo_t*, const DcState&) on the context's target with the target
// locked; shapes are not antialiased, as in GDI. False when hdc is stale.
template <typename Fn>
bool DrawOn(HDC hdc, Fn&& fn) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return false;
  const DcState state = dc->Snapshot();
  SurfacePtr target = TargetOf(*dc, state);
  if (!target) return false;
  target->With([&](cairo_surface_t* image, int, int) {
    cairo_t* cr = cairo_create(image);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    fn(cr, state);
    cairo_destroy(cr);
  });
  return true;
}

// Colour helpers.
void SetSourceColor(cairo_t* cr, COLORREF color);

}  // namespace kyplat::gdi
