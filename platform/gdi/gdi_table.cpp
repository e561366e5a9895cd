#include "platform/gdi/gdi_table.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/gdi/window_surfaces.h"

namespace kyplat::gdi {
namespace {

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

struct Table {
  // Shared by objects and contexts: an id names one thing.
  std::atomic<std::uintptr_t> next{0x1000};
  Shard shards[kShards];
  HGDIOBJ stock[kStockCount] = {};
  HGDIOBJ defaultBitmap = nullptr;
  std::size_t stockCount = 0;

  Shard& Of(std::uintptr_t id) { return shards[id % kShards]; }
};

void CopyFace(LOGFONTW& font, const char16_t* face) {
  for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) font.lfFaceName[i] = face[i];
}

HGDIOBJ AddLocked(Table& t, std::shared_ptr<GdiObject> object) {
  const std::uintptr_t id = t.next++;
  Shard& shard = t.Of(id);
  std::lock_guard lock(shard.mutex);
  shard.objects.emplace(id, std::move(object));
  return reinterpret_cast<HGDIOBJ>(id);
}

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

GdiObject Pen(COLORREF color, bool hollow = false) {
  GdiObject o;
  o.kind = ObjectKind::Pen;
  o.color = color;
  o.hollow = hollow;
  o.penStyle = hollow ? PS_NULL : PS_SOLID;
  return o;
}

GdiObject Font(LONG height, LONG weight, const char16_t* face) {
  GdiObject o;
  o.kind = ObjectKind::Font;
  o.font.lfHeight = height;
  o.font.lfWeight = weight;
  CopyFace(o.font, face);
  return o;
}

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
    AddStockLocked(*t, SYSTEM_FONT, Font(16, FW_BOLD, u"System"));
    AddStockLocked(*t, DEFAULT_GUI_FONT, Font(-11, FW_NORMAL, u"MS Shell Dlg"));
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
  std::shared_ptr<GdiObject> gone;  // freed after the lock is released
  std::lock_guard lock(shard.mutex);
  auto it = shard.objects.find(id);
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

DcPtr NewDc(DcKind kind, HWND hwnd) {
  auto dc = std::make_shared<Dc>();
  dc->kind = kind;
  dc->hwnd = hwnd;
  if (kind != DcKind::Memory) dc->scratch = std::make_shared<Surface>(1, 1);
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

namespace {

SurfacePtr WindowTarget(const Dc& dc) {
  bool nowhere = false;
  SurfacePtr surface = WindowSurface(dc.hwnd, &nowhere);
  return surface || !nowhere ? surface : dc.scratch;
}

}  // namespace

SurfacePtr TargetOf(const Dc& dc, const DcState& state) {
  switch (dc.kind) {
    case DcKind::Window:
      return WindowTarget(dc);
    case DcKind::Memory:
      return state.bitmap ? state.bitmap->bitmap : nullptr;
    case DcKind::Screen:
      return dc.scratch;
  }
  return nullptr;
}

SurfacePtr TargetOf(Dc& dc) {
  if (dc.kind == DcKind::Window) return WindowTarget(dc);
  if (dc.kind == DcKind::Screen) return dc.scratch;
  std::lock_guard lock(dc.mutex);
  return dc.state.bitmap ? dc.state.bitmap->bitmap : nullptr;
}

void SetSourceColor(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                       GetBValue(color) / 255.0);
}

}  // namespace kyplat::gdi

std::size_t kyplat::GdiDcCount() { return gdi::LiveDcCount(); }
std::size_t kyplat::GdiObjectCount() { return gdi::LiveObjectCount(); }
