#include "platform/gdi/glyph_cache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kyplat::gdi {
namespace {

// Above this em size glyph images get large; such text is rare and cairo draws it.
constexpr double kMaxCachedEm = 160;
constexpr std::size_t kMaxFonts = 48;
// Characters below this are found without a lock; the others under the font's lock.
constexpr char32_t kDirect = 0x250;
constexpr std::size_t kMaxOtherGlyphs = 4096;

// cairo's fixed point: 24.8.
std::int32_t Fixed(double v) { return static_cast<std::int32_t>(std::lround(v * 256)); }

struct Glyph {
  unsigned long index = 0;
  double advance = 0;
  // The ink box relative to the pen in cairo's fixed point: cairo composites
  // through a mask only when a glyph's box reaches into the boxes before it.
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Coverage, A8 rows of stride bytes; empty for a glyph without ink.
  std::vector<std::uint8_t> mask;
  const std::uint8_t* data = nullptr;
  int stride = 0;
  int maskX = 0;  // the mask's top left relative to the pen
  int maskY = 0;
  int maskW = 0;
  int maskH = 0;
};

// Each byte of x times a / 255, rounded as pixman rounds it, two bytes at a time.
std::uint32_t Mul4(std::uint32_t x, std::uint32_t a) {
  std::uint32_t lo = (x & 0xFF00FFu) * a + 0x800080u;
  lo = ((lo + ((lo >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  std::uint32_t hi = ((x >> 8) & 0xFF00FFu) * a + 0x800080u;
  hi = (hi + ((hi >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return lo | hi;
}

// Byte by byte x + y, saturated.
std::uint32_t Add4(std::uint32_t x, std::uint32_t y) {
  std::uint32_t lo = (x & 0xFF00FFu) + (y & 0xFF00FFu);
  lo = (lo | (0x1000100u - ((lo >> 8) & 0xFF00FFu))) & 0xFF00FFu;
  std::uint32_t hi = ((x >> 8) & 0xFF00FFu) + ((y >> 8) & 0xFF00FFu);
  hi = (hi | (0x1000100u - ((hi >> 8) & 0xFF00FFu))) & 0xFF00FFu;
  return lo | (hi << 8);
}

// A pixel under coverage m of an opaque colour, as pixman composites a solid
// source OVER through an A8 mask (premultiplied).
inline void Blend(std::uint32_t& d, std::uint32_t src, std::uint32_t m) {
  if (m == 0) return;
  if (m == 255) {
    d = src;
    return;
  }
  d = Add4(Mul4(src, m), Mul4(d, 255 - m));
}

// One face at one size, with the options SelectFace gives a context.
class GlyphFont final : public CachedFont {
 public:
  GlyphFont(double em, bool bold, bool italic) {
    cairo_t* cr = NewMeasuringContext();
    metrics_ = SelectFace(cr, em, bold, italic);
    scaled_ = cairo_scaled_font_reference(cairo_get_scaled_font(cr));
    cairo_destroy(cr);
    for (auto& g : direct_) g.store(nullptr, std::memory_order_relaxed);
  }
  ~GlyphFont() override { cairo_scaled_font_destroy(scaled_); }

  bool ok() const { return cairo_scaled_font_status(scaled_) == CAIRO_STATUS_SUCCESS; }

  const FontMetrics& Metrics() const override { return metrics_; }

  int Width(std::u16string_view text) const override {
    double x = 0;
    const bool kept = ForEachGlyph(text, [&](const Glyph& g) { x += g.advance; });
    return kept ? static_cast<int>(std::lround(x)) : -1;
  }

  bool Draw(cairo_surface_t* image, const RECT* clip, int x, int baseline, COLORREF colour,
            std::u16string_view text) const override {
    struct Placed {
      const Glyph* glyph;
      int x;
    };
    std::vector<Placed> placed;
    placed.reserve(text.size());
    bool overlap = false;
    std::int32_t bx1 = INT32_MAX, by1 = INT32_MAX, bx2 = INT32_MIN, by2 = INT32_MIN;
    double pen = x;
    const bool kept = ForEachGlyph(text, [&](const Glyph& g) {
      const int gx = static_cast<int>(std::lround(pen));
      pen += g.advance;
      // The test cairo makes before compositing glyphs one by one.
      const std::int32_t x1 = gx * 256 + g.x1, x2 = gx * 256 + g.x2;
      const std::int32_t y1 = baseline * 256 + g.y1, y2 = baseline * 256 + g.y2;
      if (!overlap && x1 != x2 && y1 != y2) overlap = x2 > bx1 && x1 < bx2 && y2 > by1 && y1 < by2;
      bx1 = std::min(bx1, x1);
      bx2 = std::max(bx2, x2);
      by1 = std::min(by1, y1);
      by2 = std::max(by2, y2);
      if (g.data) placed.push_back({&g, gx});
    });
    if (!kept) return false;
    if (placed.empty()) return true;

    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    RECT area{0, 0, width, height};
    if (clip && !IntersectRect(&area, &area, clip)) return true;
    if (IsRectEmpty(&area)) return true;
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const std::uint32_t src = 0xFF000000u | (std::uint32_t{GetRValue(colour)} << 16) |
                              (std::uint32_t{GetGValue(colour)} << 8) | GetBValue(colour);
    // Runs fn(destination row, mask row, first x, end x, mask's x) over the
    // part of a mask of w x h at (x0, y0) inside the area.
    auto under = [&](int x0, int y0, int w, int h, const std::uint8_t* mask, int maskStride,
                     auto&& fn) {
      const int left = std::max<int>(x0, area.left);
      const int right = std::min<int>(x0 + w, area.right);
      const int top = std::max<int>(y0, area.top);
      const int bottom = std::min<int>(y0 + h, area.bottom);
      for (int y = top; y < bottom; ++y)
        fn(reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride),
           mask + static_cast<std::ptrdiff_t>(y - y0) * maskStride, left, right, x0);
    };
    auto blend = [&](std::uint32_t* row, const std::uint8_t* mask, int left, int right, int x0) {
      for (int x = left; x < right; ++x) Blend(row[x], src, mask[x - x0]);
    };
    if (!overlap) {
      for (const Placed& p : placed) {
        const Glyph& g = *p.glyph;
        under(p.x + g.maskX, baseline + g.maskY, g.maskW, g.maskH, g.data, g.stride, blend);
      }
    } else {
      // Overlapping glyphs add up in one mask first, as cairo draws them.
      RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (const Placed& p : placed) {
        const Glyph& g = *p.glyph;
        box.left = std::min<LONG>(box.left, p.x + g.maskX);
        box.top = std::min<LONG>(box.top, baseline + g.maskY);
        box.right = std::max<LONG>(box.right, p.x + g.maskX + g.maskW);
        box.bottom = std::max<LONG>(box.bottom, baseline + g.maskY + g.maskH);
      }
      const int w = box.right - box.left;
      const int h = box.bottom - box.top;
      std::vector<std::uint8_t> sum(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
      for (const Placed& p : placed) {
        const Glyph& g = *p.glyph;
        for (int y = 0; y < g.maskH; ++y) {
          std::uint8_t* to = sum.data() +
                             static_cast<std::size_t>(baseline + g.maskY - box.top + y) * w +
                             (p.x + g.maskX - box.left);
          const std::uint8_t* from = g.data + static_cast<std::ptrdiff_t>(y) * g.stride;
          for (int x = 0; x < g.maskW; ++x)
            to[x] = static_cast<std::uint8_t>(std::min(255, to[x] + from[x]));
        }
      }
      under(box.left, box.top, w, h, sum.data(), w, blend);
    }
    cairo_surface_mark_dirty_rectangle(image, area.left, area.top, area.right - area.left,
                                       area.bottom - area.top);
    return true;
  }

 private:
  // The glyph of each character as cairo_show_text gets them through UTF-8:
  // a bad surrogate is U+FFFD and the text ends at a U+0000. False, at the
  // first character that cannot be kept.
  template <typename Fn>
  bool ForEachGlyph(std::u16string_view text, Fn&& fn) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c == 0) return true;
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;
      }
      const Glyph* g = Find(c);
      if (!g) return false;
      fn(*g);
    }
    return true;
  }

  const Glyph* Find(char32_t c) const {
    if (c < kDirect) {
      if (const Glyph* g = direct_[c].load(std::memory_order_acquire)) return g;
    }
    std::lock_guard lock(mu_);
    if (c < kDirect) {
      if (const Glyph* g = direct_[c].load(std::memory_order_relaxed)) return g;
      const Glyph* g = Make(c);
      if (g) direct_[c].store(g, std::memory_order_release);
      return g;
    }
    auto it = others_.find(c);
    if (it != others_.end()) return it->second;
    if (others_.size() >= kMaxOtherGlyphs) return nullptr;
    const Glyph* g = Make(c);
    if (g) others_.emplace(c, g);
    return g;
  }

  // mu_ held.
  const Glyph* Make(char32_t c) const {
    char utf8[4];
    int length = 0;
    if (c < 0x80) {
      utf8[length++] = static_cast<char>(c);
    } else if (c < 0x800) {
      utf8[length++] = static_cast<char>(0xC0 | (c >> 6));
      utf8[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8[length++] = static_cast<char>(0xE0 | (c >> 12));
      utf8[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8[length++] = static_cast<char>(0xF0 | (c >> 18));
      utf8[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8[length++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled_, 0, 0, utf8, length, &glyphs, &count, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS ||
        count != 1) {
      cairo_glyph_free(glyphs);
      return nullptr;
    }
    auto glyph = std::make_unique<Glyph>();
    glyph->index = glyphs[0].index;
    cairo_glyph_free(glyphs);
    cairo_glyph_t one{glyph->index, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(scaled_, &one, 1, &e);
    if (cairo_scaled_font_status(scaled_) != CAIRO_STATUS_SUCCESS) return nullptr;
    glyph->advance = e.x_advance;
    glyph->x1 = Fixed(e.x_bearing);
    glyph->y1 = Fixed(e.y_bearing);
    glyph->x2 = Fixed(e.x_bearing + e.width);
    glyph->y2 = Fixed(e.y_bearing + e.height);
    if (e.width > 0 && e.height > 0) {
      // The glyph alone, opaque, on a clear A8 image a pixel larger than its
      // ink on every side: its coverage, as cairo's own glyph image holds it.
      glyph->maskX = static_cast<int>(std::floor(e.x_bearing)) - 1;
      glyph->maskY = static_cast<int>(std::floor(e.y_bearing)) - 1;
      glyph->maskW = static_cast<int>(std::ceil(e.x_bearing + e.width)) + 1 - glyph->maskX;
      glyph->maskH = static_cast<int>(std::ceil(e.y_bearing + e.height)) + 1 - glyph->maskY;
      glyph->stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, glyph->maskW);
      glyph->mask.assign(static_cast<std::size_t>(glyph->stride) * glyph->maskH, 0);
      glyph->data = glyph->mask.data();
      cairo_surface_t* surface = cairo_image_surface_create_for_data(
          glyph->mask.data(), CAIRO_FORMAT_A8, glyph->maskW, glyph->maskH, glyph->stride);
      cairo_t* cr = cairo_create(surface);
      cairo_set_scaled_font(cr, scaled_);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      cairo_glyph_t at{glyph->index, static_cast<double>(-glyph->maskX),
                       static_cast<double>(-glyph->maskY)};
      cairo_show_glyphs(cr, &at, 1);
      const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(cr);
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
      if (!drawn) return nullptr;
      Trim(*glyph);
    }
    owned_.push_back(std::move(glyph));
    return owned_.back().get();
  }

  // Keeps only the rows and columns with coverage: drawing walks every
  // pixel of the mask.
  static void Trim(Glyph& g) {
    int top = g.maskH, bottom = 0, left = g.maskW, right = 0;
    for (int y = 0; y < g.maskH; ++y)
      for (int x = 0; x < g.maskW; ++x)
        if (g.mask[static_cast<std::size_t>(y) * g.stride + x]) {
          top = std::min(top, y);
          bottom = std::max(bottom, y + 1);
          left = std::min(left, x);
          right = std::max(right, x + 1);
        }
    if (top >= bottom) {
      g.mask.clear();
      g.data = nullptr;
      return;
    }
    const int w = right - left;
    std::vector<std::uint8_t> tight(static_cast<std::size_t>(w) * (bottom - top));
    for (int y = top; y < bottom; ++y)
      std::memcpy(tight.data() + static_cast<std::size_t>(y - top) * w,
                  g.mask.data() + static_cast<std::size_t>(y) * g.stride + left,
                  static_cast<std::size_t>(w));
    g.mask = std::move(tight);
    g.data = g.mask.data();
    g.stride = w;
    g.maskX += left;
    g.maskY += top;
    g.maskW = w;
    g.maskH = bottom - top;
  }

  FontMetrics metrics_;
  cairo_scaled_font_t* scaled_ = nullptr;
  mutable std::array<std::atomic<const Glyph*>, kDirect> direct_;
  mutable std::mutex mu_;
  mutable std::unordered_map<char32_t, const Glyph*> others_;
  mutable std::vector<std::unique_ptr<Glyph>> owned_;
};

struct Key {
  double em = 0;
  bool bold = false;
  bool italic = false;
  bool operator==(const Key& o) const { return em == o.em && bold == o.bold && italic == o.italic; }
};

struct Fonts {
  std::mutex mu;
  std::deque<std::pair<Key, std::shared_ptr<const GlyphFont>>> list;  // oldest first
};

Fonts& TheFonts() {
  static Fonts* fonts = new Fonts;  // never destroyed: render threads may outlive statics
  return *fonts;
}

std::shared_ptr<const GlyphFont> Lookup(const Key& key) {
  Fonts& f = TheFonts();
  std::lock_guard lock(f.mu);
  for (const auto& [k, font] : f.list)
    if (k == key) return font;
  auto font = std::make_shared<GlyphFont>(key.em, key.bold, key.italic);
  if (!font->ok()) return nullptr;
  // Forgotten fonts live on with whoever still draws with them.
  if (f.list.size() >= kMaxFonts) f.list.pop_front();
  f.list.emplace_back(key, font);
  return font;
}

}  // namespace

std::shared_ptr<const CachedFont> Cached(const LOGFONTW& font) {
  const double em = EmPixels(font);
  if (!(em > 0) || em > kMaxCachedEm) return nullptr;
  const Key key{em, font.lfWeight >= 600, font.lfItalic != 0};
  // Each thread remembers the fonts it drew with last, so a draw seldom
  // takes the shared lock.
  struct Recent {
    Key key;
    std::shared_ptr<const GlyphFont> font;
  };
  thread_local std::array<Recent, 4> recent;
  thread_local std::size_t next = 0;
  for (const Recent& r : recent)
    if (r.font && r.key == key) return r.font;
  auto found = Lookup(key);
  if (found) {
    recent[next] = Recent{key, found};
    next = (next + 1) % recent.size();
  }
  return found;
}

}  // namespace kyplat::gdi
