// Text drawn from glyph images made once per face, size and character and
// kept: the pixels cairo_show_text gives with the layer's font options, but
// without a cairo context per call and without cairo's process-wide glyph
// lock, on which the render threads of a full grid queued. Fonts too large
// to keep their glyphs are left to cairo (Cached returns null).
#pragma once

#include <cairo.h>

#include <memory>
#include <string_view>

#include "platform/gdi/font_face.h"
#include "platform/gdi/wingdi.h"

namespace kyplat::gdi {

class CachedFont {
 public:
  virtual ~CachedFont() = default;
  virtual const FontMetrics& Metrics() const = 0;
  // Advance width in whole pixels, as TextWidth measures it; -1 when a
  // character cannot be kept (the caller measures with cairo).
  virtual int Width(std::u16string_view text) const = 0;
  // Draws the text with its pen starting at (x, baseline) in colour into an
  // ARGB32 image the caller holds locked, only inside clip (null: the whole
  // image). False, with nothing drawn, when a character cannot be kept.
  virtual bool Draw(cairo_surface_t* image, const RECT* clip, int x, int baseline, COLORREF colour,
                    std::u16string_view text) const = 0;
};

// The font a LOGFONTW draws with; null when its size is beyond the cache.
std::shared_ptr<const CachedFont> Cached(const LOGFONTW& font);

}  // namespace kyplat::gdi
