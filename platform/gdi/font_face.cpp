#include "platform/gdi/font_face.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace kyplat::gdi {
namespace {

constexpr double kDefaultEm = 12.0;  // a height of 0 asks for the default size

// Read straight from the files (not through fontconfig), so the machine's font
// configuration cannot change which face is drawn.
constexpr const char* kFaceFiles[4] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
};

// Loaded once and kept for the life of the process: render threads may draw
// text while static objects are being torn down.
cairo_font_face_t* Face(bool bold, bool italic) {
  static cairo_font_face_t** faces = [] {
    auto** loaded = new cairo_font_face_t*[4];
    FT_Library library = nullptr;
    const bool ft = FT_Init_FreeType(&library) == 0;
    for (int i = 0; i < 4; ++i) {
      FT_Face face = nullptr;
      if (ft && FT_New_Face(library, kFaceFiles[i], 0, &face) == 0) {
        loaded[i] = cairo_ft_font_face_create_for_ft_face(face, 0);
      } else {  // the package is missing: let cairo find the face
        loaded[i] = cairo_toy_font_face_create(
            "DejaVu Sans", i >= 2 ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            i % 2 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      }
    }
    return loaded;
  }();
  return faces[(italic ? 2 : 0) + (bold ? 1 : 0)];
}

void UseOptions(cairo_t* cr, cairo_hint_metrics_t metrics) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, metrics);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// Cell height (ascent + descent) per em of the stand-in face.
double CellPerEm() {
  static const double ratio = [] {
    cairo_t* cr = NewMeasuringContext();
    cairo_set_font_face(cr, Face(false, false));
    UseOptions(cr, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_size(cr, 1000);
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    cairo_destroy(cr);
    const double r = (e.ascent + e.descent) / 1000;
    return r > 0.5 ? r : 1.0;
  }();
  return ratio;
}

}  // namespace

cairo_t* NewMeasuringContext() {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(image);
  cairo_surface_destroy(image);  // the context keeps it alive
  return cr;
}

FontMetrics SelectFace(cairo_t* cr, double emPixels, bool bold, bool italic) {
  cairo_set_font_face(cr, Face(bold, italic));
  cairo_set_font_size(cr, emPixels > 0 ? emPixels : kDefaultEm);
  // Exact extents rounded once, so a cell height asked for is the one obtained.
  UseOptions(cr, CAIRO_HINT_METRICS_OFF);
  cairo_font_extents_t e;
  cairo_font_extents(cr, &e);
  FontMetrics m;
  m.ascent = static_cast<int>(std::lround(e.ascent));
  m.descent = static_cast<int>(std::lround(e.descent));
  m.height = m.ascent + m.descent;
  UseOptions(cr, CAIRO_HINT_METRICS_ON);  // whole-pixel advances, as GDI
  return m;
}

double EmPixels(const LOGFONTW& font) {
  if (font.lfHeight < 0) return -static_cast<double>(font.lfHeight);
  if (font.lfHeight > 0) return font.lfHeight / CellPerEm();
  return kDefaultEm;
}

FontMetrics SelectLogFont(cairo_t* cr, const LOGFONTW& font) {
  return SelectFace(cr, EmPixels(font), font.lfWeight >= 600, font.lfItalic != 0);
}

int TextWidth(cairo_t* cr, const std::string& utf8) {
  if (utf8.empty()) return 0;
  cairo_text_extents_t e;
  cairo_text_extents(cr, utf8.c_str(), &e);
  return static_cast<int>(std::lround(e.x_advance));
}

}  // namespace kyplat::gdi
