// TextOutW, DrawTextW and text measuring. Text is drawn and measured from the
// kept glyphs (glyph_cache.h); cairo draws what they cannot.
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/font_face.h"
#include "platform/gdi/gdi_table.h"
#include "platform/gdi/glyph_cache.h"
#include "platform/sys/utf16.h"

using namespace kyplat::gdi;

namespace {

std::u16string Take(LPCWSTR text, int length) {
  if (!text) return {};
  if (length < 0) return std::u16string(text);
  return std::u16string(text, static_cast<std::size_t>(length));
}

// What text drawing reads of a context: not the pen and brush, whose stock
// objects every context of every thread shares (copying them is contended).
struct TextState {
  ObjectPtr font;
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  int bkMode = OPAQUE;
};

TextState TextStateOf(Dc& dc) {
  std::lock_guard lock(dc.mutex);
  return TextState{dc.state.font, dc.state.textColor, dc.state.bkColor, dc.state.bkMode};
}

const LOGFONTW& LogFont(const TextState& s) {
  static const LOGFONTW kFallback;
  return s.font ? s.font->font : kFallback;
}

// The font of a context: its kept glyphs, and a cairo context for what they
// cannot measure (made when first needed).
class Font {
 public:
  explicit Font(const TextState& s) : font_(LogFont(s)), cached_(Cached(font_)) {
    if (cached_) {
      metrics_ = cached_->Metrics();
    } else {
      metrics_ = SelectLogFont(Measuring(), font_);
    }
  }
  ~Font() {
    if (cr_) cairo_destroy(cr_);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const LOGFONTW& log() const { return font_; }
  const CachedFont* cached() const { return cached_.get(); }
  const FontMetrics& metrics() const { return metrics_; }

  int Width(const std::u16string& text) {
    if (cached_) {
      const int w = cached_->Width(text);
      if (w >= 0) return w;
    }
    return TextWidth(Measuring(), kyplat::Utf16ToUtf8(text));
  }

 private:
  cairo_t* Measuring() {
    if (!cr_) {
      cr_ = NewMeasuringContext();
      SelectLogFont(cr_, font_);
    }
    return cr_;
  }

  const LOGFONTW font_;
  const std::shared_ptr<const CachedFont> cached_;
  FontMetrics metrics_;
  cairo_t* cr_ = nullptr;
};

// Fills the rectangle, inside clip when given.
void FillBox(cairo_surface_t* image, RECT a, const RECT* clip, COLORREF colour) {
  if (clip && !IntersectRect(&a, &a, clip)) return;
  FillSolid(image, a.left, a.top, a.right, a.bottom, colour);
}

// Draws one line with its top-left corner at (x, y) into the locked image,
// only inside clip when given; cr is made the first time cairo has to draw.
void ShowLine(cairo_surface_t* image, cairo_t*& cr, const TextState& s, Font& font,
              const RECT* clip, int x, int y, const std::u16string& text, int width) {
  const FontMetrics& m = font.metrics();
  if (s.bkMode == OPAQUE) FillBox(image, RECT{x, y, x + width, y + m.height}, clip, s.bkColor);
  const CachedFont* cached = font.cached();
  if (!cached || !cached->Draw(image, clip, x, y + m.ascent, s.textColor, text)) {
    if (!cr) {
      cr = cairo_create(image);
      SelectLogFont(cr, font.log());
      if (clip) {
        cairo_rectangle(cr, clip->left, clip->top, std::max<LONG>(0, clip->right - clip->left),
                        std::max<LONG>(0, clip->bottom - clip->top));
        cairo_clip(cr);
      }
    }
    SetSourceColor(cr, s.textColor);
    cairo_move_to(cr, x, y + m.ascent);
    cairo_show_text(cr, kyplat::Utf16ToUtf8(text).c_str());
    cairo_surface_flush(image);
  }
  if (s.font && (s.font->font.lfUnderline || s.font->font.lfStrikeOut)) {
    const int lineY = s.font->font.lfUnderline ? y + m.ascent + 1 : y + m.ascent - m.ascent / 3;
    FillBox(image, RECT{x, lineY, x + width, lineY + 1}, clip, s.textColor);
  }
}

// "&x" shows "x" and "&&" shows "&" unless DT_NOPREFIX.
std::u16string StripPrefixes(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

std::vector<std::u16string> SplitLines(const std::u16string& text, bool single) {
  std::vector<std::u16string> lines(1);
  for (char16_t c : text) {
    if (c == u'\r') continue;
    if (c == u'\n') {
      if (!single) lines.emplace_back();
      continue;
    }
    lines.back().push_back(c);
  }
  return lines;
}

// Greedy word wrap at spaces; a word wider than the box keeps a line of its own.
std::vector<std::u16string> Wrap(Font& font, const std::u16string& line, int maxWidth) {
  std::vector<std::u16string> out;
  std::u16string current;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t end = line.find(u' ', i);
    if (end == std::u16string::npos) end = line.size();
    const std::u16string word = line.substr(i, end - i);
    const std::u16string joined = current.empty() ? word : current + u' ' + word;
    if (!current.empty() && font.Width(joined) > maxWidth) {
      out.push_back(current);
      current = word;
    } else {
      current = joined;
    }
    i = end + 1;
  }
  out.push_back(current);
  return out;
}

std::u16string WithEllipsis(Font& font, std::u16string line, int maxWidth) {
  if (font.Width(line) <= maxWidth) return line;
  while (!line.empty() && font.Width(line + u"...") > maxWidth) line.pop_back();
  return line + u"...";
}

struct Layout {
  std::vector<std::u16string> lines;
  std::vector<int> widths;
  int maxWidth = 0;
};

// measure false leaves the widths 0: left-aligned transparent text does not
// need them.
Layout LayOut(Font& font, const std::u16string& text, const RECT& box, UINT format,
              bool measure = true) {
  const bool single = (format & DT_SINGLELINE) != 0;
  const int boxWidth = box.right - box.left;
  std::vector<std::u16string> lines =
      SplitLines(format & DT_NOPREFIX ? text : StripPrefixes(text), single);
  if ((format & DT_WORDBREAK) && !single) {
    std::vector<std::u16string> wrapped;
    for (const auto& line : lines)
      for (auto& part : Wrap(font, line, boxWidth)) wrapped.push_back(std::move(part));
    lines = std::move(wrapped);
  }
  Layout layout;
  for (auto& line : lines) {
    if (format & DT_END_ELLIPSIS) line = WithEllipsis(font, line, boxWidth);
    layout.widths.push_back(measure ? font.Width(line) : 0);
    layout.maxWidth = std::max(layout.maxWidth, layout.widths.back());
    layout.lines.push_back(std::move(line));
  }
  return layout;
}

// Runs fn(image, cr, clip, origin) on the context's target with the target
// locked, once for each rectangle the context draws on (clip, kept inside
// box when given, both in the image's pixels; origin is the context's (0, 0)
// there); cr starts null each time and is destroyed afterwards if fn made
// one. False when hdc is stale.
template <typename Fn>
bool TextOn(Dc& dc, const RECT* box, Fn&& fn) {
  return DrawLocked(dc, nullptr, [&](cairo_surface_t* image, const Canvas& canvas) {
    canvas.clip.ForEach([&](RECT clip) {
      if (box) {
        const RECT limit = canvas.ToImage(*box);
        IntersectRect(&clip, &clip, &limit);
      }
      if (IsRectEmpty(&clip)) return;
      cairo_t* cr = nullptr;
      fn(image, cr, clip, canvas.origin);
      if (cr) cairo_destroy(cr);
    });
  });
}

}  // namespace

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
  if (!text && length != 0) return FALSE;
  DcPtr dc = FindDc(hdc);
  if (!dc) return FALSE;
  const std::u16string content = Take(text, length);
  const TextState s = TextStateOf(*dc);
  Font font(s);
  const bool lined = s.font && (s.font->font.lfUnderline || s.font->font.lfStrikeOut);
  const int width = s.bkMode == OPAQUE || lined ? font.Width(content) : 0;
  return TextOn(*dc, nullptr,
                [&](cairo_surface_t* image, cairo_t*& cr, const RECT& clip, POINT origin) {
                  ShowLine(image, cr, s, font, &clip, x + origin.x, y + origin.y, content, width);
                });
}

int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format) {
  DcPtr dc = FindDc(hdc);
  if (!dc || !rect || (!text && length != 0)) return 0;
  const std::u16string content = Take(text, length);
  const RECT box = *rect;
  const bool single = (format & DT_SINGLELINE) != 0;
  const TextState s = TextStateOf(*dc);
  Font font(s);
  const FontMetrics& m = font.metrics();

  if (format & DT_CALCRECT) {
    const Layout layout = LayOut(font, content, box, format);
    const int height = m.height * static_cast<int>(layout.lines.size());
    rect->right = rect->left + layout.maxWidth;
    rect->bottom = rect->top + height;
    return height;
  }

  const bool lined = s.font && (s.font->font.lfUnderline || s.font->font.lfStrikeOut);
  const bool measure = (format & (DT_CENTER | DT_RIGHT)) || s.bkMode == OPAQUE || lined;
  const Layout layout = LayOut(font, content, box, format, measure);
  const int height = m.height * static_cast<int>(layout.lines.size());
  int y = box.top;
  if (single && (format & DT_VCENTER)) y = box.top + (box.bottom - box.top - m.height) / 2;
  if (single && (format & DT_BOTTOM)) y = box.bottom - m.height;
  const RECT* limit = (format & DT_NOCLIP) ? nullptr : &box;
  const bool drawn =
      TextOn(*dc, limit, [&](cairo_surface_t* image, cairo_t*& cr, const RECT& clip, POINT origin) {
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
          const int w = layout.widths[i];
          int x = box.left;
          if (format & DT_CENTER)
            x = box.left + (box.right - box.left - w) / 2;
          else if (format & DT_RIGHT)
            x = box.right - w;
          ShowLine(image, cr, s, font, &clip, x + origin.x,
                   y + m.height * static_cast<int>(i) + origin.y, layout.lines[i], w);
        }
      });
  return drawn ? y - box.top + height : 0;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
  DcPtr dc = FindDc(hdc);
  if (!dc || !size || (!text && length != 0)) return FALSE;
  Font font(TextStateOf(*dc));
  size->cx = font.Width(Take(text, length));
  size->cy = font.metrics().height;
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  DcPtr dc = FindDc(hdc);
  if (!dc || !metrics) return FALSE;
  const TextState s = TextStateOf(*dc);
  Font font(s);
  const FontMetrics& m = font.metrics();
  *metrics = TEXTMETRICW{};
  metrics->tmHeight = m.height;
  metrics->tmAscent = m.ascent;
  metrics->tmDescent = m.descent;
  metrics->tmAveCharWidth = font.Width(u"x");
  metrics->tmMaxCharWidth = font.Width(u"W");
  metrics->tmWeight = s.font ? s.font->font.lfWeight : FW_NORMAL;
  return TRUE;
}
