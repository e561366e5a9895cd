#include "platform/gdi/window_surfaces.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/gdi/gdi_table.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/destroy_hook.h"
#include "platform/win/state.h"

namespace kyplat::gdi {
namespace {

struct SurfaceTable {
  std::mutex mutex;
  std::map<std::uintptr_t, SurfacePtr> pictures;  // by top-level window
  // Top-level windows whose trees are shown nowhere.
  std::set<std::uintptr_t> unshown;
  // Moves whenever a picture comes or goes or a tree shows or hides: a
  // context's place made before does not hold. Changed under the lock.
  std::atomic<std::uint64_t> generation{1};
};

void ForgetTree(HWND hwnd);
void ClearLeft(HWND parent, HWND root, const kyplat::Region& part);

SurfaceTable& Trees() {
  static SurfaceTable* table = [] {
    auto* t = new SurfaceTable;  // never destroyed: render threads may outlive statics
    kyplat::AddWindowDestroyHook(ForgetTree);
    kyplat::AddWindowLeaveHook(ClearLeft);
    return t;
  }();
  return *table;
}

std::uintptr_t KeyOf(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

// A window is gone: the picture of its tree, if it was the top-level one,
// and its paints under way (a context never released) go with it.
void ForgetTree(HWND hwnd) {
  SurfacePtr gone;
  std::vector<SurfacePtr> pictures;
  {
    SurfaceTable& t = Trees();
    std::lock_guard lock(t.mutex);
    const bool wasUnshown = t.unshown.erase(KeyOf(hwnd)) > 0;
    auto it = t.pictures.find(KeyOf(hwnd));
    if (it != t.pictures.end()) {
      gone = std::move(it->second);
      t.pictures.erase(it);
    }
    if (gone || wasUnshown) ++t.generation;
    for (const auto& [root, picture] : t.pictures) pictures.push_back(picture);
  }
  for (const SurfacePtr& picture : pictures) picture->EndPaintsOf(hwnd);
}

// What a window left of its tree shows the background (black) until the
// windows there paint it anew: no picture of a window stays behind it.
void ClearLeft(HWND parent, HWND root, const kyplat::Region& part) {
  SurfacePtr picture;
  {
    SurfaceTable& t = Trees();
    std::lock_guard lock(t.mutex);
    auto it = t.pictures.find(KeyOf(root));
    if (it == t.pictures.end()) return;
    picture = it->second;
  }
  picture->With([&](cairo_surface_t* image, int, int) {
    part.ForEach([&](const RECT& r) { FillSolid(image, r.left, r.top, r.right, r.bottom, 0); });
  });
  RunPaintHooks(parent);
}

// The window and every window below it.
void CollectTree(HWND hwnd, std::vector<HWND>* out) {
  out->push_back(hwnd);
  std::vector<HWND> children(GetChildWindows(hwnd, nullptr, 0));
  children.resize(GetChildWindows(hwnd, children.data(), children.size()));
  for (HWND child : children) CollectTree(child, out);
}

// What the window layer says of the window's place, read under its lock.
struct Shape {
  HWND root = nullptr;
  int rootWidth = 0;
  int rootHeight = 0;
  std::vector<HWND> below;  // the window and its ancestors below the top-level window
};

// Computes everything of the place but the picture, and the tree's shape.
bool ShapeOf(HWND hwnd, WindowPlace* place, Shape* shape) {
  using namespace kyplat::detail;
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w) return false;
  place->window = true;
  place->layout = s.layoutVersion;
  place->width = w->width;
  place->height = w->height;
  place->region =
      ShownRegionLocked(*w, Cut::kAsStyled, Cut::kAsStyled, &place->origin, &place->root);
  place->owned = ShownRegionLocked(*w, Cut::kAlways, Cut::kAlways);
  const Window* top = FindWindowLocked(place->root);
  shape->root = place->root;
  shape->rootWidth = top->width;
  shape->rootHeight = top->height;
  for (const Window* a = w; a != top; a = FindWindowLocked(a->parent))
    shape->below.push_back(a->hwnd);
  return true;
}

}  // namespace

WindowPlace PlaceOf(HWND hwnd, bool make) {
  WindowPlace place;
  Shape shape;
  if (!hwnd || !ShapeOf(hwnd, &place, &shape)) return place;
  SurfaceTable& t = Trees();
  std::vector<SurfacePtr> gone;  // freed after the lock is released
  {
    std::lock_guard lock(t.mutex);
    // Windows that were top-level windows once (a full screen view given
    // back) let their trees' pictures go.
    for (HWND below : shape.below) {
      auto it = t.pictures.find(KeyOf(below));
      if (it != t.pictures.end()) {
        gone.push_back(std::move(it->second));
        t.pictures.erase(it);
        ++t.generation;
      }
      if (t.unshown.erase(KeyOf(below))) ++t.generation;
    }
    if (t.unshown.count(KeyOf(shape.root))) {
      place.shownNowhere = true;
    } else {
      auto it = t.pictures.find(KeyOf(shape.root));
      if (it != t.pictures.end()) {
        place.picture = it->second;
      } else if (make && !place.region.IsEmpty()) {
        place.picture = std::make_shared<Surface>(shape.rootWidth, shape.rootHeight);
        t.pictures.emplace(KeyOf(shape.root), place.picture);
        ++t.generation;
      }
    }
    place.pictures = t.generation;
  }
  // A new size keeps the old pixels at the top left, new ones black.
  if (place.picture) place.picture->Resize(shape.rootWidth, shape.rootHeight);
  return place;
}

std::size_t WindowSurfaceCount() {
  SurfaceTable& t = Trees();
  std::lock_guard lock(t.mutex);
  return t.pictures.size();
}

bool PlaceHolds(const WindowPlace& place) { return PlaceHolds(place.layout, place.pictures); }

bool PlaceHolds(std::uint64_t layout, std::uint64_t pictures) {
  return pictures == Trees().generation.load() && layout == kyplat::WindowLayoutVersion();
}

}  // namespace kyplat::gdi

void kyplat::ShowWindowPictures(HWND root, bool shown) {
  using namespace kyplat::gdi;
  if (!root || GetAncestor(root, GA_ROOT) != root) return;
  SurfaceTable& t = Trees();
  SurfacePtr gone;  // freed after the lock is released
  bool bare = false;
  {
    std::lock_guard lock(t.mutex);
    if (shown) {
      if (t.unshown.erase(KeyOf(root))) ++t.generation;
      bare = t.pictures.count(KeyOf(root)) == 0;
    } else {
      if (t.unshown.insert(KeyOf(root)).second) ++t.generation;
      auto it = t.pictures.find(KeyOf(root));
      if (it != t.pictures.end()) {
        gone = std::move(it->second);
        t.pictures.erase(it);
        ++t.generation;
      }
    }
  }
  if (!bare) return;
  // A tree that shows and holds no picture paints it anew, every window.
  std::vector<HWND> tree;
  CollectTree(root, &tree);
  for (HWND hwnd : tree) InvalidateRect(hwnd, nullptr, TRUE);
}

bool kyplat::WindowPicturesShown(HWND hwnd) {
  using namespace kyplat::gdi;
  SurfaceTable& t = Trees();
  const std::uintptr_t root = KeyOf(GetAncestor(hwnd, GA_ROOT));
  std::lock_guard lock(t.mutex);
  return t.unshown.count(root) == 0;
}

std::uint64_t kyplat::WindowPictureBytes() {
  using namespace kyplat::gdi;
  std::vector<SurfacePtr> pictures;
  {
    SurfaceTable& t = Trees();
    std::lock_guard lock(t.mutex);
    for (const auto& [key, picture] : t.pictures) pictures.push_back(picture);
  }
  std::uint64_t bytes = 0;
  for (const SurfacePtr& p : pictures) {
    bytes += static_cast<std::uint64_t>(p->Width()) * static_cast<std::uint64_t>(p->Height()) * 4;
  }
  return bytes;
}
