#include "platform/gdi/window_surfaces.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace kyplat::gdi {
namespace {

struct Table {
  std::mutex mutex;
  std::map<std::uintptr_t, SurfacePtr> surfaces;
};

Table& Surfaces() {
  static Table* table = new Table;  // never destroyed: render threads may outlive statics
  return *table;
}

// Called without our lock: IsWindow takes the window layer's lock.
void DropDeadSurfaces() {
  Table& t = Surfaces();
  std::vector<std::uintptr_t> keys;
  {
    std::lock_guard lock(t.mutex);
    for (const auto& entry : t.surfaces) keys.push_back(entry.first);
  }
  std::vector<std::uintptr_t> dead;
  for (std::uintptr_t key : keys)
    if (!IsWindow(reinterpret_cast<HWND>(key))) dead.push_back(key);
  std::lock_guard lock(t.mutex);
  for (std::uintptr_t key : dead) t.surfaces.erase(key);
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
  if (made)
    DropDeadSurfaces();
  else
    surface->Resize(client.right, client.bottom);
  return surface;
}

}  // namespace kyplat::gdi
