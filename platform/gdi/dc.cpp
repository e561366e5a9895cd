// Device contexts: window, paint, screen and memory contexts.
#include "platform/gdi/wingdi.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gdi/gdi_table.h"
#include "platform/gdi/window_surfaces.h"

using namespace kyplat::gdi;

namespace {

// What GetDeviceCaps reports for the screen (the host's display).
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kDpi = 96;

struct PaintHooks {
  std::mutex mutex;
  std::vector<kyplat::WindowPaintHook> list;
  // Read without the lock: most processes have no hook, and every video
  // frame of every pane releases a window context.
  std::atomic<bool> any{false};
};

PaintHooks& ThePaintHooks() {
  static PaintHooks* hooks = new PaintHooks;  // render threads may outlive statics
  return *hooks;
}

void RunPaintHooks(HWND hwnd) {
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

}  // namespace

void kyplat::AddWindowPaintHook(WindowPaintHook hook) {
  if (!hook) return;
  PaintHooks& h = ThePaintHooks();
  std::lock_guard lock(h.mutex);
  h.list.push_back(hook);
  h.any.store(true, std::memory_order_release);
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) return AddDc(NewDc(DcKind::Screen, nullptr));
  bool nowhere = false;
  if (!WindowSurface(hwnd, &nowhere) && !nowhere) return nullptr;
  return AddDc(NewDc(DcKind::Window, hwnd));
}

int ReleaseDC(HWND, HDC hdc) {
  DcPtr dc = FindDc(hdc);
  if (!dc || dc->kind == DcKind::Memory) return 0;  // memory contexts go through DeleteDC
  if (!RemoveDc(hdc)) return 0;
  if (dc->kind == DcKind::Window) RunPaintHooks(dc->hwnd);
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  RECT client;
  if (!GetClientRect(hwnd, &client)) return nullptr;
  ValidateRect(hwnd, nullptr);
  HDC hdc = GetDC(hwnd);
  if (!hdc) return nullptr;
  ps->hdc = hdc;
  ps->rcPaint = client;
  ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  if (DcPtr dc = RemoveDc(ps->hdc); dc && dc->kind == DcKind::Window) RunPaintHooks(dc->hwnd);
  return TRUE;
}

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
    case HORZRES:
    case VERTRES: {
      if (dc->kind == DcKind::Screen) return index == HORZRES ? kScreenWidth : kScreenHeight;
      SurfacePtr target = TargetOf(*dc);
      if (!target) return 0;
      return index == HORZRES ? target->Width() : target->Height();
    }
    default:
      return 0;
  }
}

int GetClipBox(HDC hdc, RECT* rect) {
  DcPtr dc = FindDc(hdc);
  if (!dc || !rect) return ERROR;
  if (dc->kind == DcKind::Window) {
    bool nowhere = false;
    SurfacePtr image = WindowSurface(dc->hwnd, &nowhere);
    if (nowhere) {
      *rect = RECT{};
      return NULLREGION;
    }
    if (!image) return ERROR;
    *rect = RECT{0, 0, image->Width(), image->Height()};
    return SIMPLEREGION;
  }
  SurfacePtr target = TargetOf(*dc);
  if (!target) return ERROR;
  *rect = RECT{0, 0, target->Width(), target->Height()};
  return SIMPLEREGION;
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t p = product < 0 ? -product : product;
  const std::int64_t d = denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator;
  std::int64_t q = (p + d / 2) / d;  // half away from zero, as Windows rounds
  if ((product < 0) != (denominator < 0)) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}
