// Painting of the time bar: everything is drawn into the kept back buffer and
// copied to the window in one step, so the bar never flickers.
#include "video/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/client_name.h"
#include "base/json_text.h"

namespace {

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Widens byte by byte, which is correct only for ASCII text such as the labels here.
std::u16string AsciiLabel(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The caller deletes the font after selecting the old one back in.
HFONT ArialFont(int height, int width) {
  return CreateFontW(height, width, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
}

// Seconds of the day from the Hour, Minute and Second members of segment[key]; missing members
// count as 0.
double SegmentTime(const Json::Value& segment, const char* key) {
  const Json::Value& t = JsonMember(segment, key);
  return JsonReadUInt(t, "Hour", 0) * 3600.0 + JsonReadUInt(t, "Minute", 0) * 60.0 +
         JsonReadUInt(t, "Second", 0);
}

}  // namespace

void CTimeline::OnPaint() {
  // Straight into the window: its tree's picture shows the paint only once
  // it is whole.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  const int width = Trunc(m_clientWidth);
  const int height = Trunc(m_clientHeight);
  // A zero-size client draws nothing, but EndPaint still runs to end the paint.
  if (dc && width > 0 && height > 0) {
    // The background is drawn as a rectangle with the border pen and the background brush, which
    // gives the one-pixel frame. The later layers paint over it in order.
    HPEN border = CreatePen(PS_SOLID, 1, m_borderColour);
    HGDIOBJ oldPen = SelectObject(dc, border);
    HGDIOBJ oldBrush = SelectObject(
        dc, m_background ? static_cast<HGDIOBJ>(m_background) : GetStockObject(WHITE_BRUSH));
    Rectangle(dc, 0, 0, width, height);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(border);

    DrawSegments(dc);
    DrawMarkers(dc);
    DrawScale(dc);
    DrawSelectedRow(dc);
    DrawHoverTime(dc);
  }
  EndPaint(m_hWnd, &ps);
}

// Record data is an object keyed by record type in decimal, each member an array of segments with
// Begin and End times. In single-row mode only segments whose Chn equals the selected row are
// drawn, all in row 0; otherwise chn picks the row.
void CTimeline::DrawSegments(HDC dc) {
  if (!m_recordData.isObject()) return;
  const bool singleRow = SingleRowMode();
  const double stripEnd = m_leftMargin + m_usableWidth;
  const size_t types = std::min(m_recordTypes.size(), m_typeColours.size());
  for (size_t i = 0; i < types; ++i) {
    const Json::Value& segments =
        JsonMember(m_recordData, std::to_string(m_recordTypes[i]).c_str());
    if (!segments.isArray()) continue;
    HBRUSH brush = CreateSolidBrush(m_typeColours[i]);
    for (const Json::Value& segment : segments) {
      if (!segment.isObject()) continue;
      if (singleRow) {
        int32_t chn = 0;
        if (!JsonTryReadInt(segment, "Chn", &chn) || chn != m_selectedRow) continue;
      }
      const uint32_t row = singleRow ? 0 : JsonReadUInt(segment, "chn", 0);
      if (row >= static_cast<uint32_t>(m_rowCount)) continue;  // no such row
      const double begin = ContentOffset(SegmentTime(segment, "Begin"));
      double x = m_leftMargin + ViewOffset() + begin;
      double w = ContentOffset(SegmentTime(segment, "End")) - begin;
      // A segment that starts left of the strip is cut to the margin. Example: margin 30, view
      // -100 and begin 50 give x -20, so a 200 px segment loses 50 px and is drawn from 30 with
      // width 150.
      if (x < m_leftMargin) {
        w -= m_leftMargin - x;
        x = m_leftMargin;
        if (w < 0) continue;
      }
      // Segments that start past the strip are skipped, and the rest are cut at its right end.
      if (x > stripEnd) continue;
      w = std::min(w, stripEnd - x);
      if (w <= 0) continue;
      const RECT rc{Trunc(x), Trunc(m_top + row * m_rowHeight), Trunc(x + w),
                    Trunc(m_top + (row + 1) * m_rowHeight)};
      FillRect(dc, &rc, brush);
    }
    DeleteObject(brush);
  }
}

void CTimeline::DrawMarkers(HDC dc) {
  HPEN pen = CreatePen(PS_SOLID, 1, m_markerColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const bool singleRow = SingleRowMode();
  // Markers are not drawn while dragging, because their x still reflects the view before the drag.
  if (!m_dragging) {
    if (singleRow) {
      if (m_selectedRow >= 0 && m_selectedRow < static_cast<int32_t>(m_markers.size())) {
        const TimelineMarker& marker = m_markers[static_cast<size_t>(m_selectedRow)];
        if (marker.visible) Line(dc, marker.x, Trunc(m_top), marker.x, Trunc(m_top + m_rowHeight));
      }
    } else {
      const size_t n = std::min<size_t>(m_markers.size(), 4);
      for (size_t i = 0; i < n; ++i) {
        if (!m_markers[i].visible) continue;
        Line(dc, m_markers[i].x, Trunc(m_top + i * m_rowHeight), m_markers[i].x,
             Trunc(m_top + (i + 1) * m_rowHeight));
      }
    }
  }
  if (m_pressed) {
    // With sync on, the press line runs through all rows; otherwise only through the pressed row.
    const int first = m_sync ? 0 : m_pressRow;
    const int last = m_sync ? m_rowCount : m_pressRow + 1;
    Line(dc, m_pressX, Trunc(m_top + first * m_rowHeight), m_pressX,
         Trunc(m_top + last * m_rowHeight));
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void CTimeline::DrawScale(HDC dc) {
  const bool qor = IsClientName("QOR");
  HPEN pen = qor ? CreatePen(PS_SOLID, 2, RGB(0, 44, 98)) : CreatePen(PS_SOLID, 1, m_scaleColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int top = Trunc(m_top);
  const double view = ViewOffset();
  // Each unit is one tick step: 120, 60, 30, 15, 10 or 5 minutes for the six zoom factors.
  const int minutesPerUnit = 120 / Zoom();
  // The minute value of the first tick right of the margin. Example: zoom 2, unit 100, view -250:
  // ceil(2.5) = 3 units, so value is 180. Tick k 3 lands at 80 and k 2 at -20, so the first label
  // is 03:00.
  int value =
      m_unit > 0 ? static_cast<int>(std::ceil(std::fabs(view) / m_unit)) * minutesPerUnit : 0;
  // With value 0 up to thirteen ticks are drawn, which at zoom 1 covers the day from 0 to 24
  // hours; otherwise at most twelve are drawn.
  const int count = value != 0 ? 12 : 13;
  const double lowest = m_leftMargin;
  const double highest = m_clientWidth - m_rightMargin;
  // The day has 12 x zoom units, so no tick lies beyond that many steps.
  const int steps = 12 * Zoom() + 1;

  std::vector<int> xs;
  for (int k = 0; k <= steps && static_cast<int>(xs.size()) < count; ++k) {
    const int x = Trunc(k * m_unit + m_leftMargin + view);
    if (x >= lowest && x <= highest) xs.push_back(x);
  }
  for (int x : xs) Line(dc, x, top - 5, x, top - 1);

  HFONT font = ArialFont(10, 5);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_scaleColour);
  for (int x : xs) {
    int hours = value / 60;
    // The end of the day shows as 00:00 unless 24-hour labels are set.
    if (hours == 24 && !m_hour24) hours = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", hours, value % 60);
    const std::u16string label = AsciiLabel(text);
    RECT box{x - 14, top - 18, x + 14, top};
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &box, DT_SINGLELINE);
    value += minutesPerUnit;
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);

  const int width = Trunc(m_clientWidth);
  // Row lines move half a pixel up before truncation, onto the same y as the selected-row lines.
  const int lastLine = Trunc(m_top + m_rowCount * m_rowHeight - 0.5);
  for (int r = 0; r <= m_rowCount; ++r) {
    const int y = Trunc(m_top + r * m_rowHeight - 0.5);
    // Under this client name the lines are inset 10 px and framed by vertical lines at both insets
    // and 10 px left of the strip.
    if (qor) {
      Line(dc, 10, y, width - 10, y);
    } else {
      Line(dc, 0, y, width, y);
    }
  }
  if (qor) {
    Line(dc, 10, top, 10, lastLine);
    Line(dc, width - 10, top - 1, width - 10, lastLine);
    const int inner = Trunc(m_leftMargin) - 10;
    Line(dc, inner, top, inner, lastLine);
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// Outside that client name, the selected row is marked by 2 px lines on its top and bottom edges.
// Under it, each of the m_markerCount rows gets a WindowNN label in the left margin, with the
// selected one in a different colour.
void CTimeline::DrawSelectedRow(HDC dc) {
  if (m_selectedRow < 0 || SingleRowMode()) return;
  if (!IsClientName("QOR")) {
    if (m_selectedRow >= m_rowCount) return;
    HPEN pen = CreatePen(PS_SOLID, 2, m_selColour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int width = Trunc(m_clientWidth);
    for (int r = m_selectedRow; r <= m_selectedRow + 1; ++r) {
      const int y = Trunc(m_top + r * m_rowHeight - 0.5);
      Line(dc, 0, y, width, y);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    return;
  }
  HFONT font = ArialFont(12, 0);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (int r = 0; r < m_markerCount; ++r) {
    char text[32];
    std::snprintf(text, sizeof text, "Window%02d", r + 1);
    const std::u16string label = AsciiLabel(text);
    SetTextColor(dc, r == m_selectedRow ? 0xFF : 0x808080);
    RECT box{20, Trunc(m_top + r * m_rowHeight + 5), Trunc(m_leftMargin),
             Trunc(m_top + (r + 1) * m_rowHeight)};
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &box, DT_SINGLELINE);
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void CTimeline::DrawHoverTime(HDC dc) {
  // Nothing shows until the first mouse move clears m_noHoverYet.
  if (m_noHoverYet) return;
  // The clamped x is written back, so later paints start from it. The max keeps the range valid
  // when the window is narrower than both margins.
  m_hoverX = std::clamp(m_hoverX, Trunc(m_leftMargin),
                        std::max(Trunc(m_leftMargin), Trunc(m_clientWidth - m_rightMargin)));
  const int seconds = XToSeconds(m_hoverX);
  int hours = seconds / 3600;
  if (hours == 24) hours = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, seconds % 3600 / 60, seconds % 60);
  const std::u16string label = AsciiLabel(text);
  HFONT font = ArialFont(12, 0);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_curTimeColour);
  const int top = Trunc(m_top);
  // A 48 px box centred on the hover x, just above the strip.
  RECT box{m_hoverX - 24, top - 18, m_hoverX + 24, top};
  DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &box, DT_SINGLELINE);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}
