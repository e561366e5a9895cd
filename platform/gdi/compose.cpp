// Composes a window tree into one picture: the window's image, then each
// child carrying WS_VISIBLE at its position, in creation order, clipped to
// its parent's client area. Looking makes no image: a window without one
// shows black, as a new image is.
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <cstdint>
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

constexpr std::uint32_t kBlack = 0xFF000000u;

// Draws the node with its client origin at (x, y) inside the current clip.
void Draw(cairo_t* out, const Node& node, int x, int y) {
  if (!IsWindow(node.hwnd)) return;  // destroyed since the tree was copied
  kyplat::gdi::SurfacePtr surface = kyplat::gdi::WindowImage(node.hwnd);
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
  if (!covered && surface) {
    surface->Read([&](cairo_surface_t* image, int, int) {
      cairo_set_source_surface(out, image, x, y);
      cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
      cairo_paint(out);
    });
  } else if (!covered) {
    cairo_set_source_rgb(out, 0, 0, 0);
    cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
    cairo_paint(out);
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

namespace {

// Row by row, without cairo, for callers that show the picture many times a
// second: each window writes only the parts of its rows that none of its
// children covers (the panes of a grid cover most of it), clipped as Draw
// clips and to the part asked for, and put(from, count, to) turns each run
// of the window's pixels into the caller's.
struct Target {
  std::uint8_t* pixels;  // the pixel at (left, top) of the picture
  RECT area;             // what the buffer holds, in the picture's pixels
  std::size_t stride;    // bytes
};

template <class Put>
void WriteRows(const Target& out, const Node& node, int x, int y, RECT clip, Put& put) {
  const int width = node.rect.right - node.rect.left;
  const int height = node.rect.bottom - node.rect.top;
  clip.left = std::max<LONG>(clip.left, x);
  clip.top = std::max<LONG>(clip.top, y);
  clip.right = std::min<LONG>(clip.right, x + width);
  clip.bottom = std::min<LONG>(clip.bottom, y + height);
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  if (!IsWindow(node.hwnd)) return;  // destroyed since the tree was copied
  // The children's boxes in the output, inside the clip.
  std::vector<RECT> covers;
  for (const Node& child : node.children) {
    RECT r{std::max<LONG>(clip.left, x + child.rect.left),
           std::max<LONG>(clip.top, y + child.rect.top),
           std::min<LONG>(clip.right, x + child.rect.right),
           std::min<LONG>(clip.bottom, y + child.rect.bottom)};
    if (r.left < r.right && r.top < r.bottom) covers.push_back(r);
  }
  std::sort(covers.begin(), covers.end(),
            [](const RECT& a, const RECT& b) { return a.left < b.left; });
  // Calls run(row, from, to) for each run of a row that no child covers.
  auto uncovered = [&](auto&& run) {
    for (int row = clip.top; row < clip.bottom; ++row) {
      int at = clip.left;
      for (const RECT& c : covers) {
        if (row < c.top || row >= c.bottom || c.right <= at) continue;
        if (c.left > at) run(row, at, c.left);
        at = c.right;
      }
      if (at < clip.right) run(row, at, clip.right);
    }
  };
  auto destOf = [&](int row, int column) {
    return out.pixels + static_cast<std::size_t>(row - out.area.top) * out.stride +
           static_cast<std::size_t>(column - out.area.left) * 4;
  };
  auto fill = [&](std::uint8_t* dest, int count, std::uint32_t pixel) {
    std::fill_n(reinterpret_cast<std::uint32_t*>(dest), count, pixel);
  };
  kyplat::gdi::SurfacePtr surface = kyplat::gdi::WindowImage(node.hwnd);
  if (!surface) {
    uncovered([&](int row, int from, int to) { fill(destOf(row, from), to - from, kBlack); });
  } else {
    surface->Read([&](cairo_surface_t* image, int imageWidth, int imageHeight) {
      cairo_surface_flush(image);
      const unsigned char* data = cairo_image_surface_get_data(image);
      const int imageStride = cairo_image_surface_get_stride(image);
      // Pixels of the window's box that its image lacks are transparent, as
      // a cairo SOURCE paint leaves them.
      uncovered([&](int row, int from, int to) {
        std::uint8_t* dest = destOf(row, from);
        const int imageRow = row - y;
        const int inside = data && imageRow < imageHeight ? std::min(to, x + imageWidth) : from;
        if (inside > from) {
          const auto* src = reinterpret_cast<const std::uint32_t*>(
              data + static_cast<std::size_t>(imageRow) * imageStride);
          put(src + (from - x), inside - from, dest);
        }
        const int start = std::max(from, inside);
        if (to > start) fill(destOf(row, start), to - start, 0);
      });
    });
  }
  for (const Node& child : node.children) {
    WriteRows(out, child, x + child.rect.left, y + child.rect.top, clip, put);
  }
}

// Writes the part of the window's picture inside `clip` (within out.area).
template <class Put>
bool WriteWindow(HWND hwnd, const Target& out, const RECT& clip, Put put) {
  Node root;
  const LONG width = out.area.right - out.area.left;
  if (!out.pixels || width <= 0 || out.area.bottom <= out.area.top ||
      out.stride < static_cast<std::size_t>(width) * 4 || !CopyTree(hwnd, &root)) {
    return false;
  }
  WriteRows(out, root, 0, 0, clip, put);
  return true;
}

void CopyRun(const std::uint32_t* from, int count, std::uint8_t* to) {
  std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
}

}  // namespace

bool kyplat::RenderWindowInto(HWND hwnd, std::uint32_t* argb, int width, int height, int stride,
                              const RECT* area) {
  const RECT all{0, 0, width, height};
  RECT clip = all;
  if (area) {
    clip.left = std::max(clip.left, area->left);
    clip.top = std::max(clip.top, area->top);
    clip.right = std::min(clip.right, area->right);
    clip.bottom = std::min(clip.bottom, area->bottom);
  }
  return stride >= 0 && WriteWindow(hwnd,
                                    Target{reinterpret_cast<std::uint8_t*>(argb), all,
                                           static_cast<std::size_t>(stride)},
                                    clip, CopyRun);
}

bool kyplat::RenderWindowPart(HWND hwnd, const RECT& part, std::uint32_t* argb, int stride) {
  return stride >= 0 && part.left < part.right && part.top < part.bottom &&
         WriteWindow(
             hwnd,
             Target{reinterpret_cast<std::uint8_t*>(argb), part, static_cast<std::size_t>(stride)},
             part, CopyRun);
}

bool kyplat::RenderWindowToPng(HWND hwnd, const char* path) {
  if (!path) return false;
  cairo_surface_t* image = Compose(hwnd);
  if (!image) return false;
  // A window without area has no PNG: the encoder would fail only after
  // the file was made, leaving it empty.
  const bool ok = cairo_image_surface_get_width(image) > 0 &&
                  cairo_image_surface_get_height(image) > 0 &&
                  cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}
