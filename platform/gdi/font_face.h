// Fonts on cairo. Every face name is drawn with DejaVu Sans (regular, bold,
// oblique): the faces the system asks for ("Arial", "Terminal", "MS Shell
// Dlg 2") are not on this machine, and one fixed face keeps text widths the
// same from run to run.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/gdi/wingdi.h"

namespace kyplat::gdi {

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int height = 0;  // ascent + descent: one line
};

// Selects the face at an em size in pixels and returns its whole-pixel metrics.
FontMetrics SelectFace(cairo_t* cr, double emPixels, bool bold, bool italic);
// The em size in pixels of a LOGFONTW height (negative: em, positive: cell).
double EmPixels(const LOGFONTW& font);
FontMetrics SelectLogFont(cairo_t* cr, const LOGFONTW& font);
// Advance width in whole pixels.
int TextWidth(cairo_t* cr, const std::string& utf8);
// A context on a private 1 x 1 image, for measuring without a target.
cairo_t* NewMeasuringContext();

}  // namespace kyplat::gdi
