/*
 * Keeps one process-wide table that maps handle ids to GDI objects and device contexts, and holds
 * the stock objects made when the table is first used. Objects and contexts take their ids from
 * one atomic counter, and each id picks one of 16 shards by remainder, each shard under its own
 * mutex. Lookups hand out shared pointers, so a removed handle's object or context lives on while
 * a caller still holds it. CanvasOf turns a context into what it draws on: an image, an origin and
 * a clip. For window contexts, PlaceNow keeps the open paint on the window's picture in step with
 * where the window draws now.
 */
#include "platform/gdi/gdi_table.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/gdi/window_surfaces.h"

namespace kyplat::gdi {
namespace {

// Indexed by the stock constants up to DEFAULT_GUI_FONT; an index with no stock object made for it
// stays null.
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;

// Handles spread over shards by id, each with its own lock: every drawing
// call finds its context and objects, and the render threads of a full grid
// draw at the same time.
constexpr std::size_t kShards = 16;

struct Shard {
  std::mutex mutex;
  std::map<std::uintptr_t, std::shared_ptr<GdiObject>> objects;
  std::map<std::uintptr_t, DcPtr> dcs;
};

// stockCount counts every object made with the table, the default bitmap included, so
// LiveObjectCount reports only objects made by callers.
struct Table {
  // Shared by objects and contexts: an id names one thing.
  std::atomic<std::uintptr_t> next{0x1000};
  Shard shards[kShards];
  HGDIOBJ stock[kStockCount] = {};
  HGDIOBJ defaultBitmap = nullptr;
  std::size_t stockCount = 0;

  // Consecutive ids go round the shards; the first id, 0x1000, lands in shard 0, since 0x1000 % 16
  // is 0.
  Shard& Of(std::uintptr_t id) { return shards[id % kShards]; }
};

// Copies at most LF_FACESIZE - 1 characters and stops at the first zero; it writes no terminator
// of its own.
void CopyFace(LOGFONTW& font, const char16_t* face) {
  for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) font.lfFaceName[i] = face[i];
}

// The counter only grows, so an id is never handed out twice; only the chosen shard is locked.
HGDIOBJ AddLocked(Table& t, std::shared_ptr<GdiObject> object) {
  const std::uintptr_t id = t.next++;
  Shard& shard = t.Of(id);
  std::lock_guard lock(shard.mutex);
  shard.objects.emplace(id, std::move(object));
  return reinterpret_cast<HGDIOBJ>(id);
}

// Marked stock, so RemoveObject refuses to delete it.
void AddStockLocked(Table& t, int index, GdiObject object) {
  object.stock = true;
  t.stock[index] = AddLocked(t, std::make_shared<GdiObject>(std::move(object)));
  ++t.stockCount;
}

GdiObject Brush(COLORREF color, bool hollow = false) {
  GdiObject o;
  o.kind = ObjectKind::Brush;
  o.color = color;
  o.hollow = hollow;
  return o;
}

// A hollow pen gets PS_NULL, any other gets PS_SOLID.
GdiObject Pen(COLORREF color, bool hollow = false) {
  GdiObject o;
  o.kind = ObjectKind::Pen;
  o.color = color;
  o.hollow = hollow;
  o.penStyle = hollow ? PS_NULL : PS_SOLID;
  return o;
}

GdiObject StockFont(LONG height, LONG weight, const char16_t* face) {
  GdiObject o;
  o.kind = ObjectKind::Font;
  o.font.lfHeight = height;
  o.font.lfWeight = weight;
  CopyFace(o.font, face);
  return o;
}

// The stock objects are made in this order before any caller can add one, so they take the first
// ids from 0x1000 on.
Table& Objects() {
  static Table* table = [] {
    auto* t = new Table;  // never destroyed: render threads may outlive statics
    AddStockLocked(*t, WHITE_BRUSH, Brush(RGB(255, 255, 255)));
    AddStockLocked(*t, LTGRAY_BRUSH, Brush(RGB(192, 192, 192)));
    AddStockLocked(*t, GRAY_BRUSH, Brush(RGB(128, 128, 128)));
    AddStockLocked(*t, DKGRAY_BRUSH, Brush(RGB(64, 64, 64)));
    AddStockLocked(*t, BLACK_BRUSH, Brush(RGB(0, 0, 0)));
    AddStockLocked(*t, NULL_BRUSH, Brush(0, true));
    AddStockLocked(*t, WHITE_PEN, Pen(RGB(255, 255, 255)));
    AddStockLocked(*t, BLACK_PEN, Pen(RGB(0, 0, 0)));
    AddStockLocked(*t, NULL_PEN, Pen(0, true));
    AddStockLocked(*t, SYSTEM_FONT, StockFont(16, FW_BOLD, u"System"));
    AddStockLocked(*t, DEFAULT_GUI_FONT, StockFont(-11, FW_NORMAL, u"MS Shell Dlg"));
    GdiObject bitmap;
    bitmap.kind = ObjectKind::Bitmap;
    bitmap.stock = true;
    bitmap.bitmap = std::make_shared<Surface>(1, 1);
    t->defaultBitmap = AddLocked(*t, std::make_shared<GdiObject>(std::move(bitmap)));
    ++t->stockCount;
    return t;
  }();
  return *table;
}

}  // namespace

HGDIOBJ AddObject(std::shared_ptr<GdiObject> object) {
  return AddLocked(Objects(), std::move(object));
}

// An unknown or null handle gives null; a pointer returned before a removal keeps that object
// alive.
ObjectPtr FindObject(HGDIOBJ handle) {
  const auto id = reinterpret_cast<std::uintptr_t>(handle);
  Shard& shard = Objects().Of(id);
  std::lock_guard lock(shard.mutex);
  auto it = shard.objects.find(id);
  return it == shard.objects.end() ? nullptr : it->second;
}

bool RemoveObject(HGDIOBJ handle) {
  const auto id = reinterpret_cast<std::uintptr_t>(handle);
  Shard& shard = Objects().Of(id);
  // Locals are destroyed in reverse order of declaration, so this one outlives the lock_guard
  // below.
  std::shared_ptr<GdiObject> gone;  // freed after the lock is released
  std::lock_guard lock(shard.mutex);
  auto it = shard.objects.find(id);
  // Stock objects stay for the life of the process; deleting one fails.
  if (it == shard.objects.end() || it->second->stock) return false;
  gone = std::move(it->second);
  shard.objects.erase(it);
  return true;
}

HGDIOBJ StockHandle(int index) {
  if (index < 0 || index >= kStockCount) return nullptr;
  return Objects().stock[index];  // written once, when the table is made
}

HGDIOBJ DefaultBitmapHandle() { return Objects().defaultBitmap; }

// A new context starts with the black pen, white brush and system font; a memory context also gets
// the shared 1 x 1 default bitmap, and a screen context a private 1 x 1 scratch surface. It is not
// in the table until AddDc.
DcPtr NewDc(DcKind kind, HWND hwnd) {
  auto dc = std::make_shared<Dc>();
  dc->kind = kind;
  dc->hwnd = hwnd;
  if (kind == DcKind::Screen) dc->scratch = std::make_shared<Surface>(1, 1);
  DcState& s = dc->state;
  s.penHandle = StockHandle(BLACK_PEN);
  s.brushHandle = StockHandle(WHITE_BRUSH);
  s.fontHandle = StockHandle(SYSTEM_FONT);
  s.pen = FindObject(s.penHandle);
  s.brush = FindObject(s.brushHandle);
  s.font = FindObject(s.fontHandle);
  if (kind == DcKind::Memory) {
    s.bitmapHandle = DefaultBitmapHandle();
    s.bitmap = FindObject(s.bitmapHandle);
  }
  return dc;
}

// Ids come from the same counter as objects, so no HDC ever has the value of an object handle.
HDC AddDc(DcPtr dc) {
  Table& t = Objects();
  const std::uintptr_t id = t.next++;
  Shard& shard = t.Of(id);
  std::lock_guard lock(shard.mutex);
  shard.dcs.emplace(id, std::move(dc));
  return reinterpret_cast<HDC>(id);
}

DcPtr FindDc(HDC hdc) {
  const auto id = reinterpret_cast<std::uintptr_t>(hdc);
  Shard& shard = Objects().Of(id);
  std::lock_guard lock(shard.mutex);
  auto it = shard.dcs.find(id);
  return it == shard.dcs.end() ? nullptr : it->second;
}

// Hands the context back so the caller can end its paint; if this was its last reference, ~Dc runs
// when the caller drops it.
DcPtr RemoveDc(HDC hdc) {
  const auto id = reinterpret_cast<std::uintptr_t>(hdc);
  Shard& shard = Objects().Of(id);
  std::lock_guard lock(shard.mutex);
  auto it = shard.dcs.find(id);
  if (it == shard.dcs.end()) return nullptr;
  DcPtr dc = std::move(it->second);
  shard.dcs.erase(it);
  return dc;
}

// Each shard is locked in turn, so with other threads at work the total need not match any single
// moment.
std::size_t LiveDcCount() {
  std::size_t count = 0;
  for (Shard& shard : Objects().shards) {
    std::lock_guard lock(shard.mutex);
    count += shard.dcs.size();
  }
  return count;
}

std::size_t LiveObjectCount() {
  Table& t = Objects();
  std::size_t count = 0;
  for (Shard& shard : t.shards) {
    std::lock_guard lock(shard.mutex);
    count += shard.objects.size();
  }
  return count - t.stockCount;
}

// A context dropped without ReleaseDC or EndPaint, such as one made in GetDC for a window that is
// not found, still closes its paint.
Dc::~Dc() { EndPaintOf(*this); }

namespace {

// Under dc.mutex.
void EndPaintLocked(Dc& dc) {
  // Clearing both fields makes a second call do nothing.
  if (dc.paintOn) dc.paintOn->ClosePaint(dc.paint);
  dc.paintOn = nullptr;
  dc.paint = 0;
}

// Applies the context's viewport origin and clip rectangle to a canvas whose
// origin and clip are the target's own.
void Apply(Canvas& c, const DcState& state) {
  // state.clip already holds the viewport origin (IntersectClipRect adds it), so it is turned into
  // image coordinates before the viewport origin is added; adding it first would shift the clip
  // twice.
  if (state.clipped) c.clip.Intersect(c.ToImage(state.clip));
  c.origin.x += state.viewportOrigin.x;
  c.origin.y += state.viewportOrigin.y;
}

}  // namespace

// The cached place is used again only if it still holds and is settled. A place is settled unless
// a picture is asked for while the window is shown somewhere and has none yet, so a later drawing
// call can make that picture.
WindowPlace PlaceNow(Dc& dc, bool make) {
  std::lock_guard lock(dc.mutex);
  const bool settled =
      dc.place.picture || !make || dc.place.shownNowhere || dc.place.region.IsEmpty();
  if (dc.placed && settled && PlaceHolds(dc.place)) return dc.place;
  dc.place = PlaceOf(dc.hwnd, make);
  dc.placed = true;
  // The paint goes with the window to where it draws now.
  const SurfacePtr& picture = dc.place.region.IsEmpty() ? nullptr : dc.place.picture;
  // On a new picture the old paint is closed first and a new one opened; on the same picture it is
  // only moved, to update what the window owns there.
  if (picture != dc.paintOn) {
    EndPaintLocked(dc);
    if (picture) {
      dc.paint = picture->OpenPaint(dc.hwnd, dc.place.owned);
      dc.paintOn = picture;
    }
  } else if (picture) {
    picture->MovePaint(dc.paint, dc.place.owned);
  }
  return dc.place;
}

BOOL SetStatePoint(HDC hdc, POINT DcState::*field, POINT to, POINT* previous) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard lock(dc->mutex);
  if (previous) *previous = dc->state.*field;
  dc->state.*field = to;
  return TRUE;
}

void EndPaintOf(Dc& dc) {
  std::lock_guard lock(dc.mutex);
  EndPaintLocked(dc);
}

// A window context whose window is gone, or a memory context without a bitmap, gives a canvas that
// is not ok. A window's clip is set only when its tree holds a picture. A screen context draws on
// its 1 x 1 scratch surface but reports the screen's size.
Canvas CanvasOf(Dc& dc, const DcState& state, bool draw) {
  Canvas c;
  switch (dc.kind) {
    case DcKind::Window: {
      const WindowPlace place = PlaceNow(dc, draw);
      if (!place.window) return c;
      c.ok = true;
      c.placed = true;
      c.layout = place.layout;
      c.pictures = place.pictures;
      c.surface = place.picture;
      c.origin = place.origin;
      c.width = place.width;
      c.height = place.height;
      c.area = RECT{place.origin.x, place.origin.y, place.origin.x + place.width,
                    place.origin.y + place.height};
      if (c.surface) c.clip = place.region;
      break;
    }
    case DcKind::Memory: {
      if (!state.bitmap || !state.bitmap->bitmap) return c;
      c.ok = true;
      c.surface = state.bitmap->bitmap;
      c.width = c.surface->Width();
      c.height = c.surface->Height();
      c.area = RECT{0, 0, c.width, c.height};
      c.clip = kyplat::Region(c.area);
      break;
    }
    case DcKind::Screen:
      c.ok = true;
      c.surface = dc.scratch;
      c.width = kScreenWidth;
      c.height = kScreenHeight;
      c.area = RECT{0, 0, 1, 1};
      c.clip = kyplat::Region(c.area);
      break;
  }
  Apply(c, state);
  return c;
}

// Only the fields the other overload reads are copied under the lock; it runs unlocked because
// PlaceNow takes dc.mutex itself, and a std::mutex taken twice by one thread deadlocks.
Canvas CanvasOf(Dc& dc, bool draw) {
  DcState state;
  {
    std::lock_guard lock(dc.mutex);
    state.bitmap = dc.state.bitmap;
    state.viewportOrigin = dc.state.viewportOrigin;
    state.clipped = dc.state.clipped;
    state.clip = dc.state.clip;
  }
  return CanvasOf(dc, state, draw);
}

// The clip is skipped when it is one rectangle covering the whole image. After the translation,
// drawing is in the context's coordinates. The caller destroys the returned context.
cairo_t* CairoOn(cairo_surface_t* image, const Canvas& canvas) {
  cairo_t* cr = cairo_create(image);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  RECT b;
  const bool whole = canvas.clip.Box(&b) == SIMPLEREGION && b.left <= 0 && b.top <= 0 &&
                     b.right >= cairo_image_surface_get_width(image) &&
                     b.bottom >= cairo_image_surface_get_height(image);
  if (!whole) {
    canvas.clip.ForEach([&](const RECT& r) {
      cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    });
    cairo_clip(cr);
  }
  cairo_translate(cr, canvas.origin.x, canvas.origin.y);
  return cr;
}

void SetSourceColor(cairo_t* cr, COLORREF color) {
  // Each channel is scaled to 0..1, so RGB(255, 128, 0) becomes 1.0, about 0.502 and 0.0.
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                       GetBValue(color) / 255.0);
}

}  // namespace kyplat::gdi

std::size_t kyplat::GdiDcCount() { return gdi::LiveDcCount(); }
std::size_t kyplat::GdiObjectCount() { return gdi::LiveObjectCount(); }

// Counts 4 bytes per pixel for each bitmap object, the 1 x 1 default bitmap included; a surface
// held by two objects is counted twice.
std::uint64_t kyplat::GdiBitmapBytes() {
  std::vector<gdi::SurfacePtr> bitmaps;
  for (gdi::Shard& shard : gdi::Objects().shards) {
    std::lock_guard lock(shard.mutex);
    for (const auto& [id, object] : shard.objects)
      if (object->kind == gdi::ObjectKind::Bitmap && object->bitmap)
        bitmaps.push_back(object->bitmap);
  }
  // Sized without the table's locks: a surface's lock is taken while drawing.
  std::uint64_t bytes = 0;
  for (const gdi::SurfacePtr& b : bitmaps)
    bytes += static_cast<std::uint64_t>(b->Width()) * static_cast<std::uint64_t>(b->Height()) * 4;
  return bytes;
}
