// TextOutW, DrawTextW and text measuring.
#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/font_face.h"
#include "platform/gdi/gdi_table.h"
#include "platform/win/utf16.h"

using namespace kyplat::gdi;

namespace {

std::u16string Take(LPCWSTR text, int length) {
  if (!text) return {};
  if (length < 0) return std::u16string(text);
  return std::u16string(text, static_cast<std::size_t>(length));
}

FontMetrics UseFont(cairo_t* cr, const DcState& s) {
  static const LOGFONTW kFallback;
  return SelectLogFont(cr, s.font ? s.font->font : kFallback);
}

// Draws one line with its top-left corner at (x, y).
void ShowLine(cairo_t* cr, const DcState& s, const FontMetrics& m, int x, int y,
              const std::string& utf8, int width) {
  if (s.bkMode == OPAQUE) {
    SetSourceColor(cr, s.bkColor);
    cairo_rectangle(cr, x, y, width, m.height);
    cairo_fill(cr);
  }
  SetSourceColor(cr, s.textColor);
  cairo_move_to(cr, x, y + m.ascent);
  cairo_show_text(cr, utf8.c_str());
  if (s.font && (s.font->font.lfUnderline || s.font->font.lfStrikeOut)) {
    const int lineY = s.font->font.lfUnderline ? y + m.ascent + 1 : y + m.ascent - m.ascent / 3;
    cairo_rectangle(cr, x, lineY, width, 1);
    cairo_fill(cr);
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

int Width(cairo_t* cr, const std::u16string& text) {
  return TextWidth(cr, kyplat::Utf16ToUtf8(text));
}

// Greedy word wrap at spaces; a word wider than the box keeps a line of its own.
std::vector<std::u16string> Wrap(cairo_t* cr, const std::u16string& line, int maxWidth) {
  std::vector<std::u16string> out;
  std::u16string current;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t end = line.find(u' ', i);
    if (end == std::u16string::npos) end = line.size();
    const std::u16string word = line.substr(i, end - i);
    const std::u16string joined = current.empty() ? word : current + u' ' + word;
    if (!current.empty() && Width(cr, joined) > maxWidth) {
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

std::u16string WithEllipsis(cairo_t* cr, std::u16string line, int maxWidth) {
  if (Width(cr, line) <= maxWidth) return line;
  while (!line.empty() && Width(cr, line + u"...") > maxWidth) line.pop_back();
  return line + u"...";
}

struct Layout {
  std::vector<std::string> lines;  // UTF-8
  std::vector<int> widths;
  int maxWidth = 0;
};

// measure false leaves the widths 0: left-aligned transparent text does not
// need them, and measuring costs as much as drawing.
Layout LayOut(cairo_t* cr, const std::u16string& text, const RECT& box, UINT format,
              bool measure = true) {
  const bool single = (format & DT_SINGLELINE) != 0;
  const int boxWidth = box.right - box.left;
  std::vector<std::u16string> lines =
      SplitLines(format & DT_NOPREFIX ? text : StripPrefixes(text), single);
  if ((format & DT_WORDBREAK) && !single) {
    std::vector<std::u16string> wrapped;
    for (const auto& line : lines)
      for (auto& part : Wrap(cr, line, boxWidth)) wrapped.push_back(std::move(part));
    lines = std::move(wrapped);
  }
  Layout layout;
  for (auto& line : lines) {
    if (format & DT_END_ELLIPSIS) line = WithEllipsis(cr, line, boxWidth);
    layout.lines.push_back(kyplat::Utf16ToUtf8(line));
    layout.widths.push_back(measure ? TextWidth(cr, layout.lines.back()) : 0);
    layout.maxWidth = std::max(layout.maxWidth, layout.widths.back());
  }
  return layout;
}

}  // namespace

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
  if (!text && length != 0) return FALSE;
  const std::string utf8 = kyplat::Utf16ToUtf8(Take(text, length));
  return DrawOn(hdc, [&](cairo_t* cr, const DcState& s) {
    const FontMetrics m = UseFont(cr, s);
    ShowLine(cr, s, m, x, y, utf8, TextWidth(cr, utf8));
  });
}

int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format) {
  DcPtr dc = FindDc(hdc);
  if (!dc || !rect || (!text && length != 0)) return 0;
  const std::u16string content = Take(text, length);
  const RECT box = *rect;
  const bool single = (format & DT_SINGLELINE) != 0;

  if (format & DT_CALCRECT) {
    cairo_t* cr = NewMeasuringContext();
    const FontMetrics m = UseFont(cr, dc->Snapshot());
    const Layout layout = LayOut(cr, content, box, format);
    cairo_destroy(cr);
    const int height = m.height * static_cast<int>(layout.lines.size());
    rect->right = rect->left + layout.maxWidth;
    rect->bottom = rect->top + height;
    return height;
  }

  int result = 0;
  const bool drawn = DrawOn(hdc, [&](cairo_t* cr, const DcState& s) {
    const FontMetrics m = UseFont(cr, s);
    const bool lined = s.font && (s.font->font.lfUnderline || s.font->font.lfStrikeOut);
    const bool measure = (format & (DT_CENTER | DT_RIGHT)) || s.bkMode == OPAQUE || lined;
    const Layout layout = LayOut(cr, content, box, format, measure);
    const int height = m.height * static_cast<int>(layout.lines.size());
    int y = box.top;
    if (single && (format & DT_VCENTER)) y = box.top + (box.bottom - box.top - m.height) / 2;
    if (single && (format & DT_BOTTOM)) y = box.bottom - m.height;
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(cr, box.left, box.top, std::max(0, box.right - box.left),
                      std::max(0, box.bottom - box.top));
      cairo_clip(cr);
    }
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      const int w = layout.widths[i];
      int x = box.left;
      if (format & DT_CENTER)
        x = box.left + (box.right - box.left - w) / 2;
      else if (format & DT_RIGHT)
        x = box.right - w;
      ShowLine(cr, s, m, x, y + m.height * static_cast<int>(i), layout.lines[i], w);
    }
    result = y - box.top + height;
  });
  return drawn ? result : 0;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size) {
  DcPtr dc = FindDc(hdc);
  if (!dc || !size || (!text && length != 0)) return FALSE;
  cairo_t* cr = NewMeasuringContext();
  const FontMetrics m = UseFont(cr, dc->Snapshot());
  size->cx = TextWidth(cr, kyplat::Utf16ToUtf8(Take(text, length)));
  size->cy = m.height;
  cairo_destroy(cr);
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  DcPtr dc = FindDc(hdc);
  if (!dc || !metrics) return FALSE;
  const DcState s = dc->Snapshot();
  cairo_t* cr = NewMeasuringContext();
  const FontMetrics m = UseFont(cr, s);
  *metrics = TEXTMETRICW{};
  metrics->tmHeight = m.height;
  metrics->tmAscent = m.ascent;
  metrics->tmDescent = m.descent;
  metrics->tmAveCharWidth = TextWidth(cr, "x");
  metrics->tmMaxCharWidth = TextWidth(cr, "W");
  metrics->tmWeight = s.font ? s.font->font.lfWeight : FW_NORMAL;
  cairo_destroy(cr);
  return TRUE;
}
