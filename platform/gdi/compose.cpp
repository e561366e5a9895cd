// Composes a window tree into one picture: the window's image, then each
// child carrying WS_VISIBLE at its position, in creation order, clipped to
// its parent's client area.
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_table.h"
#include "platform/gdi/window_surfaces.h"
#include "platform/win/state.h"

namespace {

struct Node {
  HWND hwnd = nullptr;
  RECT rect;  // in the parent's client area
  std::vector<Node> children;
};

// Copies the tree under the window layer's lock so it is consistent.
void CopyTreeLocked(HWND hwnd, Node& node) {
  using namespace kyplat::detail;
  Window* w = FindWindowLocked(hwnd);
  if (!w) return;
  node.hwnd = hwnd;
  node.rect = RECT{w->x, w->y, w->x + w->width, w->y + w->height};
  for (HWND c : w->children) {
    Window* cw = FindWindowLocked(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    node.children.emplace_back();
    CopyTreeLocked(c, node.children.back());
  }
}

// Draws the node with its client origin at (x, y) inside the current clip.
void Draw(cairo_t* out, const Node& node, int x, int y) {
  kyplat::gdi::SurfacePtr surface = kyplat::gdi::WindowSurface(node.hwnd);
  if (!surface) return;  // destroyed since the tree was copied
  const int width = node.rect.right - node.rect.left;
  const int height = node.rect.bottom - node.rect.top;
  cairo_save(out);
  cairo_rectangle(out, x, y, width, height);
  cairo_clip(out);
  // Children replace what lies under them: a window that one child covers
  // whole need not be drawn (video fills nested windows many times a second).
  const bool covered = std::any_of(node.children.begin(), node.children.end(), [&](const Node& c) {
    return c.rect.left <= 0 && c.rect.top <= 0 && c.rect.right >= width && c.rect.bottom >= height;
  });
  if (!covered) {
    surface->Read([&](cairo_surface_t* image, int, int) {
      cairo_set_source_surface(out, image, x, y);
      cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
      cairo_paint(out);
    });
  }
  for (const Node& child : node.children) Draw(out, child, x + child.rect.left, y + child.rect.top);
  cairo_restore(out);
}

bool CopyTree(HWND hwnd, Node* root) {
  using namespace kyplat::detail;
  State& s = GlobalState();
  Lock lock(s.mutex);
  CopyTreeLocked(hwnd, *root);
  return root->hwnd != nullptr;
}

// The composed picture, or null for a handle that is not a window.
cairo_surface_t* Compose(HWND hwnd) {
  Node root;
  if (!CopyTree(hwnd, &root)) return nullptr;
  const int width = root.rect.right - root.rect.left;
  const int height = root.rect.bottom - root.rect.top;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(image);
  Draw(cr, root, 0, 0);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  return image;
}

}  // namespace

kyplat::Pixels kyplat::RenderWindowPixels(HWND hwnd) {
  Pixels pixels;
  cairo_surface_t* image = Compose(hwnd);
  if (!image) return pixels;
  pixels.width = cairo_image_surface_get_width(image);
  pixels.height = cairo_image_surface_get_height(image);
  pixels.argb.resize(static_cast<std::size_t>(pixels.width) *
                     static_cast<std::size_t>(pixels.height));
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < pixels.height && data; ++y)
    std::memcpy(&pixels.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width)],
                data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                static_cast<std::size_t>(pixels.width) * 4);
  cairo_surface_destroy(image);
  return pixels;
}

kyplat::Pixels kyplat::ReadDcPixels(HDC hdc) {
  Pixels pixels;
  gdi::DcPtr dc = gdi::FindDc(hdc);
  if (!dc) return pixels;
  gdi::SurfacePtr target = gdi::TargetOf(*dc);
  if (!target) return pixels;
  target->Read([&](cairo_surface_t* image, int width, int height) {
    cairo_surface_flush(image);
    pixels.width = width;
    pixels.height = height;
    pixels.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height && data; ++y)
      std::memcpy(&pixels.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                  data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                  static_cast<std::size_t>(width) * 4);
  });
  return pixels;
}

bool kyplat::RenderWindowInto(HWND hwnd, std::uint32_t* argb, int width, int height, int stride) {
  Node root;
  if (!argb || width <= 0 || height <= 0 || stride < width * 4 || !CopyTree(hwnd, &root)) {
    return false;
  }
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(argb), CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = cairo_create(image);
  Draw(cr, root, 0, 0);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  cairo_surface_destroy(image);
  return true;
}

bool kyplat::RenderWindowToPng(HWND hwnd, const char* path) {
  if (!path) return false;
  cairo_surface_t* image = Compose(hwnd);
  if (!image) return false;
  const bool ok = cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}
