#include "platform/gdi/window_surfaces.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/win/destroy_hook.h"

namespace kyplat::gdi {
namespace {

struct Table {
  std::mutex mutex;
  std::map<std::uintptr_t, SurfacePtr> surfaces;
};

void ForgetSurface(HWND hwnd);

Table& Surfaces() {
  static Table* table = [] {
    auto* t = new Table;  // never destroyed: render threads may outlive statics
    kyplat::AddWindowDestroyHook(ForgetSurface);
    return t;
  }();
  return *table;
}

void ForgetSurface(HWND hwnd) {
  SurfacePtr gone;  // freed after the lock is released
  Table& t = Surfaces();
  std::lock_guard lock(t.mutex);
  auto it = t.surfaces.find(reinterpret_cast<std::uintptr_t>(hwnd));
  if (it == t.surfaces.end()) return;
  gone = std::move(it->second);
  t.surfaces.erase(it);
}

}  // namespace

SurfacePtr WindowSurface(HWND hwnd) {
  RECT client;
  if (!hwnd || !GetClientRect(hwnd, &client)) return nullptr;
  Table& t = Surfaces();
  const auto key = reinterpret_cast<std::uintptr_t>(hwnd);
  SurfacePtr surface;
  bool made = false;
  {
    std::lock_guard lock(t.mutex);
    SurfacePtr& slot = t.surfaces[key];
    if (!slot) {
      slot = std::make_shared<Surface>(client.right, client.bottom);
      made = true;
    }
    surface = slot;
  }
  if (made) {
    // The window may have gone (on its own thread) between GetClientRect and
    // the insertion; its hook then ran before the image existed. Asked after
    // the insertion, IsWindow either sees it gone or the hook is still to come.
    if (!IsWindow(hwnd)) {
      ForgetSurface(hwnd);
      return nullptr;
    }
  } else {
    surface->Resize(client.right, client.bottom);
  }
  return surface;
}

std::size_t WindowSurfaceCount() {
  Table& t = Surfaces();
  std::lock_guard lock(t.mutex);
  return t.surfaces.size();
}

}  // namespace kyplat::gdi
