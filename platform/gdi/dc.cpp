// Device contexts: window, paint, screen and memory contexts.
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gdi/gdi_table.h"
#include "platform/gdi/window_surfaces.h"
#include "platform/win/destroy_hook.h"
#include "platform/win/state.h"

using namespace kyplat::gdi;

namespace {

// GetDeviceCaps returns this for both LOGPIXELSX and LOGPIXELSY.
constexpr int kDpi = 96;

// Hooks are called with a window after one of its window contexts is released or its paint ends,
// and when the window becomes valid again.
struct PaintHooks {
  std::mutex mutex;
  std::vector<kyplat::WindowPaintHook> list;
  // Read without the lock: most processes have no hook, and every video
  // frame of every pane releases a window context.
  std::atomic<bool> any{false};
};

// Made on first use, so RunPaintHooks is registered as a window-valid hook exactly once.
PaintHooks& ThePaintHooks() {
  static PaintHooks* hooks = [] {
    auto* made = new PaintHooks;  // render threads may outlive statics
    // A window valid again without a paint changed what may be shown of it.
    kyplat::AddWindowValidHook(&kyplat::gdi::RunPaintHooks);
    return made;
  }();
  return *hooks;
}

}  // namespace

// The atomic flag skips the lock when no hook was ever added. Hooks run on a copy, outside the
// lock, so a hook may call AddWindowPaintHook without deadlocking on the same mutex.
void kyplat::gdi::RunPaintHooks(HWND hwnd) {
  std::vector<kyplat::WindowPaintHook> hooks;
  {
    PaintHooks& h = ThePaintHooks();
    if (!h.any.load(std::memory_order_acquire)) return;
    std::lock_guard lock(h.mutex);
    if (h.list.empty()) return;
    hooks = h.list;
  }
  for (kyplat::WindowPaintHook hook : hooks) hook(hwnd);
}

// A null hook is ignored. A hook added twice runs twice. The release store pairs with the acquire
// load in RunPaintHooks.
void kyplat::AddWindowPaintHook(WindowPaintHook hook) {
  if (!hook) return;
  PaintHooks& h = ThePaintHooks();
  std::lock_guard lock(h.mutex);
  h.list.push_back(hook);
  h.any.store(true, std::memory_order_release);
}

// A null window gives a screen context. For a window that is not found, the new context is dropped
// and null returned.
HDC GetDC(HWND hwnd) {
  if (!hwnd) return AddDc(NewDc(DcKind::Screen, nullptr));
  DcPtr dc = NewDc(DcKind::Window, hwnd);
  // Its paint is open from here on: a look sees none of it until released.
  if (!PlaceNow(*dc, true).window) return nullptr;
  return AddDc(std::move(dc));
}

// The window argument is ignored. Removing first makes a second release of the same handle return
// 0.
int ReleaseDC(HWND, HDC hdc) {
  DcPtr dc = FindDc(hdc);
  if (!dc || dc->kind == DcKind::Memory) return 0;  // memory contexts go through DeleteDC
  if (!RemoveDc(hdc)) return 0;
  if (dc->kind == DcKind::Window) {
    EndPaintOf(*dc);
    RunPaintHooks(dc->hwnd);
  }
  return 1;
}

// The window is validated before its context is taken. rcPaint is always the whole client area,
// and fErase is TRUE when WM_ERASEBKGND returns zero.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  RECT client;
  if (!GetClientRect(hwnd, &client)) return nullptr;
  kyplat::detail::Validate(hwnd, false);  // its end tells
  HDC hdc = GetDC(hwnd);
  if (!hdc) return nullptr;
  ps->hdc = hdc;
  ps->rcPaint = client;
  ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

// Returns TRUE even for an unknown handle; only a window context ends its paint and runs the
// hooks.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  if (DcPtr dc = RemoveDc(ps->hdc); dc && dc->kind == DcKind::Window) {
    EndPaintOf(*dc);
    RunPaintHooks(dc->hwnd);
  }
  return TRUE;
}

// The argument is ignored.
HDC CreateCompatibleDC(HDC) { return AddDc(NewDc(DcKind::Memory, nullptr)); }

BOOL DeleteDC(HDC hdc) {
  DcPtr dc = FindDc(hdc);
  if (!dc || dc->kind != DcKind::Memory) return FALSE;  // window contexts go through ReleaseDC
  return RemoveDc(hdc) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC hdc, int index) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kDpi;
    case BITSPIXEL:
      return 32;
    // The window's client size, the selected bitmap's size, or kScreenWidth by kScreenHeight for a
    // screen context.
    case HORZRES:
    case VERTRES: {
      const Canvas c = CanvasOf(*dc, false);
      if (!c.ok) return 0;
      return index == HORZRES ? c.width : c.height;
    }
    default:
      return 0;
  }
}

int GetClipBox(HDC hdc, RECT* rect) {
  DcPtr dc = FindDc(hdc);
  if (!dc || !rect) return ERROR;
  const Canvas c = CanvasOf(*dc, false);
  if (!c.ok) return ERROR;
  kyplat::Region region;
  if (dc->kind == DcKind::Window) {
    // Where the window may draw, whether or not its tree holds a picture.
    const WindowPlace place = PlaceNow(*dc, false);
    if (!place.shownNowhere) region = place.region;
    const DcState state = dc->Snapshot();
    if (state.clipped) {
      RECT clip = state.clip;
      OffsetRect(&clip, place.origin.x, place.origin.y);
      region.Intersect(clip);
    }
  } else {
    region = c.clip;
  }
  // This turns image coordinates into the context's own. With the window at origin (10, 20) and
  // viewport origin (5, 0), an image left edge of 10 becomes 10 - 15 = -5.
  region.Offset(-c.origin.x, -c.origin.y);
  return region.Box(rect);
}

int SaveDC(HDC hdc) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return 0;
  std::lock_guard lock(dc->mutex);
  // The return value is the new depth, 1 after the first save.
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard lock(dc->mutex);
  const int count = static_cast<int>(dc->saved.size());
  // A negative level counts back from the latest save: with 3 saved, -1 gives level 3. Restoring
  // drops that save and every later one; 0 fails.
  const int level = saved < 0 ? count + 1 + saved : saved;
  if (level < 1 || level > count) return FALSE;
  dc->state = dc->saved[static_cast<std::size_t>(level - 1)];
  dc->saved.resize(static_cast<std::size_t>(level - 1));
  return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
  return SetStatePoint(hdc, &DcState::viewportOrigin, POINT{x, y}, previous);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  DcPtr dc = FindDc(hdc);
  if (!dc) return ERROR;
  {
    std::lock_guard lock(dc->mutex);
    DcState& s = dc->state;
    // Given in the context's coordinates, kept in its target's.
    const RECT r{left + s.viewportOrigin.x, top + s.viewportOrigin.y, right + s.viewportOrigin.x,
                 bottom + s.viewportOrigin.y};
    // Once clipped, each call can only narrow the clip.
    if (s.clipped) {
      IntersectRect(&s.clip, &s.clip, &r);
    } else {
      s.clip = r;
    }
    s.clipped = true;
  }
  RECT box;
  return GetClipBox(hdc, &box);
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t p = product < 0 ? -product : product;
  const std::int64_t d = denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator;
  // MulDiv(5, 1, 2) gives (5 + 1) / 2 = 3, and MulDiv(-5, 1, 2) gives -3.
  std::int64_t q = (p + d / 2) / d;  // half away from zero, as Windows rounds
  if ((product < 0) != (denominator < 0)) q = -q;
  // An overflow gives -1, just like a zero denominator.
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}
