#include "platform/gdi/surface.h"

#include <algorithm>

namespace kyplat::gdi {
namespace {

cairo_surface_t* NewBlackImage(int width, int height) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return image;
}

}  // namespace

Surface::Surface(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  image_ = NewBlackImage(width_, height_);
}

Surface::Surface(cairo_surface_t* image) {
  width_ = std::max(cairo_image_surface_get_width(image), 1);
  height_ = std::max(cairo_image_surface_get_height(image), 1);
  if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
    image_ = image;
    return;
  }
  image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  cairo_t* cr = cairo_create(image_);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
}

Surface::~Surface() { cairo_surface_destroy(image_); }

void Surface::Resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  std::lock_guard lock(mutex_);
  if (width == width_ && height == height_) return;
  cairo_surface_t* image = NewBlackImage(width, height);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_surface(cr, image_, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr, 0, 0, std::min(width, width_), std::min(height, height_));
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image_);
  image_ = image;
  width_ = width;
  height_ = height;
}

int Surface::Width() {
  std::lock_guard lock(mutex_);
  return width_;
}

int Surface::Height() {
  std::lock_guard lock(mutex_);
  return height_;
}

cairo_surface_t* Surface::Snapshot(int x, int y, int width, int height) {
  cairo_surface_t* copy =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
  std::lock_guard lock(mutex_);
  cairo_surface_flush(image_);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, image_, -x, -y);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

}  // namespace kyplat::gdi
