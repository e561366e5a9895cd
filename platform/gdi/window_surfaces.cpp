#include "platform/gdi/window_surfaces.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/win/destroy_hook.h"

namespace kyplat::gdi {
namespace {

struct Table {
  std::mutex mutex;
  std::map<std::uintptr_t, SurfacePtr> surfaces;
  // Top-level windows whose trees are shown nowhere.
  std::set<std::uintptr_t> unshown;
  // Read without the lock: most processes show every tree, and every
  // drawing call looks.
  std::atomic<bool> anyUnshown{false};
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

std::uintptr_t KeyOf(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

void ForgetSurface(HWND hwnd) {
  SurfacePtr gone;  // freed after the lock is released
  Table& t = Surfaces();
  std::lock_guard lock(t.mutex);
  if (t.unshown.erase(KeyOf(hwnd)) && t.unshown.empty()) t.anyUnshown = false;
  auto it = t.surfaces.find(KeyOf(hwnd));
  if (it == t.surfaces.end()) return;
  gone = std::move(it->second);
  t.surfaces.erase(it);
}

// The window and every window below it.
void CollectTree(HWND hwnd, std::vector<HWND>* out) {
  out->push_back(hwnd);
  std::vector<HWND> children(GetChildWindows(hwnd, nullptr, 0));
  children.resize(GetChildWindows(hwnd, children.data(), children.size()));
  for (HWND child : children) CollectTree(child, out);
}

}  // namespace

SurfacePtr WindowSurface(HWND hwnd, bool* shownNowhere) {
  if (shownNowhere) *shownNowhere = false;
  RECT client;
  if (!hwnd || !GetClientRect(hwnd, &client)) return nullptr;
  Table& t = Surfaces();
  const auto key = KeyOf(hwnd);
  const std::uintptr_t root = t.anyUnshown ? KeyOf(GetAncestor(hwnd, GA_ROOT)) : 0;
  SurfacePtr surface;
  bool made = false;
  bool nowhere = false;
  {
    std::lock_guard lock(t.mutex);
    if (root && t.unshown.count(root)) {
      nowhere = true;
      // A window that joined an unshown tree lets its picture go too.
      auto it = t.surfaces.find(key);
      if (it != t.surfaces.end()) {
        surface = std::move(it->second);
        t.surfaces.erase(it);
      }
    } else {
      SurfacePtr& slot = t.surfaces[key];
      if (!slot) {
        slot = std::make_shared<Surface>(client.right, client.bottom);
        made = true;
      }
      surface = slot;
    }
  }
  if (nowhere) {
    if (shownNowhere) *shownNowhere = true;
    return nullptr;  // the image let go is freed here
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

SurfacePtr WindowImage(HWND hwnd) {
  RECT client;
  if (!hwnd || !GetClientRect(hwnd, &client)) return nullptr;
  Table& t = Surfaces();
  SurfacePtr surface;
  {
    std::lock_guard lock(t.mutex);
    auto it = t.surfaces.find(KeyOf(hwnd));
    if (it == t.surfaces.end()) return nullptr;
    surface = it->second;
  }
  surface->Resize(client.right, client.bottom);
  return surface;
}

std::size_t WindowSurfaceCount() {
  Table& t = Surfaces();
  std::lock_guard lock(t.mutex);
  return t.surfaces.size();
}

}  // namespace kyplat::gdi

void kyplat::ShowWindowPictures(HWND root, bool shown) {
  using namespace kyplat::gdi;
  if (!root || GetAncestor(root, GA_ROOT) != root) return;
  std::vector<HWND> tree;
  CollectTree(root, &tree);
  Table& t = Surfaces();
  std::vector<SurfacePtr> gone;  // freed after the lock is released
  std::vector<HWND> bare;        // windows that hold no picture
  {
    std::lock_guard lock(t.mutex);
    if (shown) {
      t.unshown.erase(KeyOf(root));
      for (HWND hwnd : tree) {
        if (!t.surfaces.count(KeyOf(hwnd))) bare.push_back(hwnd);
      }
    } else {
      t.unshown.insert(KeyOf(root));
      for (HWND hwnd : tree) {
        auto it = t.surfaces.find(KeyOf(hwnd));
        if (it == t.surfaces.end()) continue;
        gone.push_back(std::move(it->second));
        t.surfaces.erase(it);
      }
    }
    t.anyUnshown = !t.unshown.empty();
  }
  // Shown: every window that holds no picture paints it anew.
  for (HWND hwnd : bare) InvalidateRect(hwnd, nullptr, TRUE);
}

bool kyplat::WindowPicturesShown(HWND hwnd) {
  using namespace kyplat::gdi;
  Table& t = Surfaces();
  if (!t.anyUnshown) return true;
  const std::uintptr_t root = KeyOf(GetAncestor(hwnd, GA_ROOT));
  std::lock_guard lock(t.mutex);
  return t.unshown.count(root) == 0;
}

std::uint64_t kyplat::WindowPictureBytes() {
  using namespace kyplat::gdi;
  std::vector<SurfacePtr> surfaces;
  {
    Table& t = Surfaces();
    std::lock_guard lock(t.mutex);
    for (const auto& [key, surface] : t.surfaces) surfaces.push_back(surface);
  }
  std::uint64_t bytes = 0;
  for (const SurfacePtr& s : surfaces) {
    bytes += static_cast<std::uint64_t>(s->Width()) * static_cast<std::uint64_t>(s->Height()) * 4;
  }
  return bytes;
}
