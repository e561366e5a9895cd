/*
 * Implements the playback time bar window. CreateBar reads a JSON style through LoadConfig and
 * creates the child window once. Page requests then reach the bar through TimelineRequest, whose
 * setters change state and invalidate the window. OnSize derives the row height, the usable strip
 * width and the unit, where one unit spans 7200 / zoom seconds. m_scroll stays at or below 0 and,
 * together with the live m_dragOffset, shifts the content left. A press clips the cursor, a drag
 * moves the view, and a release either commits the drag or posts the time under the mouse.
 */
#include "video/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/client_name.h"
#include "base/control_host.h"
#include "base/event_path.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "platform/sys/diag_log.h"
#include "platform/win/input.h"
#include "video/preview_style.h"

namespace {

// Rows and margins beyond these would only push drawing far off the window;
// holding them keeps every coordinate well inside int range.
constexpr int32_t kMaxRows = 64;
constexpr uint32_t kMaxMargin = 10000;
// A record type is one bit of the device's 32-bit record-type mask.
constexpr Json::ArrayIndex kMaxRecordTypes = 32;
// Segments last a second at least: a day cannot hold more of them.
constexpr Json::ArrayIndex kMaxDaySegments = 24 * 60 * 60;

// Counted without walking past the limit, so a huge list costs nothing.
bool FitsInADay(const Json::Value& data) {
  // Data that is not an object passes, because DrawSegments draws nothing from it. The member
  // count is checked first so that the loop stays bounded.
  if (!data.isObject()) return true;
  if (data.size() > kMaxDaySegments) return false;
  Json::ArrayIndex segments = 0;
  for (const Json::Value& member : data) {
    if (!member.isArray()) continue;
    // Compared against what remains rather than summed first, so the running total cannot
    // overflow. With 86000 already counted, a 500-segment member exceeds the 400 left and is
    // refused.
    if (member.size() > kMaxDaySegments - segments) return false;
    segments += member.size();
  }
  return true;
}

// Cast through int16_t so that coordinates left of or above the window come out negative rather
// than as values near 65535.
int32_t LowSigned(LPARAM v) { return static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(v))); }
int32_t HighSigned(LPARAM v) {
  return static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(v)));
}

POINT ScreenToClientPoint(HWND hwnd, POINT pt) {
  ::ScreenToClient(hwnd, &pt);
  return pt;
}

}  // namespace

CTimeline::CTimeline() = default;

CTimeline::~CTimeline() {
  if (m_hWnd) DestroyWindow();
  if (m_background) {
    DeleteObject(m_background);
    m_background = nullptr;
  }
}

// A second call returns at once without reading the style again. LoadConfig runs before the window
// exists, so a refused style leaves no window.
std::u16string CTimeline::CreateBar(const ControlHost* control, const Json::Value& style) {
  if (m_hWnd) return u"1";
  if (!LoadConfig(style)) return u"-1";
  HWND parent = control ? control->ControlWindow() : nullptr;
  RECT area{};
  if (parent) ::GetClientRect(parent, &area);
  // Created over the control's client area; the control's size handling keeps it so.
  if (!parent || !CreateEx(0, WS_CHILD, area, parent)) return u"-1";
  ShowWindow(SW_SHOW);
  return u"0";
}

bool CTimeline::LoadConfig(const Json::Value& style) {
  // More record types or colours than exist: the style is refused before
  // anything is read.
  const Json::Value& types = JsonMember(style, "dataTypeArr");
  const Json::Value& colours = JsonMember(style, "dataTypeColorArr");
  if ((types.isArray() && types.size() > kMaxRecordTypes) ||
      (colours.isArray() && colours.size() > kMaxRecordTypes)) {
    return false;
  }
  m_backgroundColour = JsonMember(style, "wndBgColor").isObject()
                           ? JsonReadRgb(JsonMember(style, "wndBgColor"))
                           : RGB(0xFF, 0xFF, 0xFF);
  // The previous brush is deleted before a new one is made. OnPaint fills the background with
  // m_background.
  if (m_background) DeleteObject(m_background);
  m_background = CreateSolidBrush(m_backgroundColour);
  m_scaleColour =
      JsonMember(style, "scaleColor").isObject() ? JsonReadRgb(JsonMember(style, "scaleColor")) : 0;
  m_borderColour = JsonMember(style, "borderColor").isObject()
                       ? JsonReadRgb(JsonMember(style, "borderColor"))
                       : 0;

  uint32_t rows = 0;
  // No rows would make the row height infinite: such a count is ignored.
  if (JsonTryReadUInt(style, "rowNum", &rows) && rows >= 1 &&
      rows <= static_cast<uint32_t>(kMaxRows)) {
    m_rowCount = static_cast<int32_t>(rows);
  }
  uint32_t devType = 0;
  if (JsonTryReadUInt(style, "DevType", &devType)) m_deviceType = static_cast<int32_t>(devType);
  if (JsonIsPresent(style, "b24Hour")) m_hour24 = JsonReadBool(style, "b24Hour", false) ? 1 : 0;
  // The marker count can become 8 or 16 only for device type 6 under the client name checked here.
  // Any other chNum keeps the current count.
  if (m_deviceType == 6 && IsClientName("BIRKO")) {
    const uint32_t channels = JsonReadUInt(style, "chNum", 0);
    if (channels == 8 || channels == 16) m_markerCount = static_cast<int32_t>(channels);
  }
  // Every read resets the markers to m_markerCount hidden ones, which SetCurrentTime and
  // HideMarker index by channel.
  m_markers.assign(static_cast<size_t>(m_markerCount), TimelineMarker{});
  if (JsonMember(style, "curtimecolor").isObject())
    m_curTimeColour = JsonReadRgb(JsonMember(style, "curtimecolor"));
  // "curtimebk" is part of the style but draws nothing.
  uint32_t margin = 0;
  if (JsonTryReadUInt(style, "blankRightWidth", &margin)) {
    m_rightMargin = static_cast<double>(std::min(margin, kMaxMargin));
  }
  if (JsonTryReadUInt(style, "blankLeftWidth", &margin)) {
    m_leftMargin = static_cast<double>(std::min(margin, kMaxMargin));
  }
  if (JsonMember(style, "selColor").isObject())
    m_selColour = JsonReadRgb(JsonMember(style, "selColor"));

  // The style is read once per window: a new read starts the lists afresh.
  m_recordTypes.clear();
  m_typeColours.clear();
  if (types.isArray()) {
    // Elements that are not numbers give 0 so that parallel arrays stay aligned.
    for (const Json::Value& t : types) {
      uint32_t type = 0;
      JsonToUInt(t, &type);
      m_recordTypes.push_back(type);
    }
  }
  // The two lists may differ in length; SetTypeColor and DrawSegments pair them only up to the
  // shorter one.
  if (colours.isArray()) {
    for (const Json::Value& c : colours) m_typeColours.push_back(JsonReadRgb(c));
  }
  return true;
}

void CTimeline::Repaint() {
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Truncates toward zero, so -12.7 gives -12; a sum of 1 or more reads as 0.
double CTimeline::ViewOffset() const {
  const double v = m_scroll + m_dragOffset;
  return v < 1.0 ? std::trunc(v) : 0.0;
}

// Example: a usable width of 1200 gives unit 100. At zoom 1 an hour (3600 s) is 3600 * 100 / 7200
// = 50 px, and at zoom 2 it is 100 px.
double CTimeline::ContentOffset(double seconds) const { return seconds * m_unit * Zoom() / 7200.0; }

double CTimeline::TimeToX(double seconds) const {
  return m_leftMargin + ContentOffset(seconds) + ViewOffset();
}

// Inverse of TimeToX using the untruncated offset, clamped between the start of the day and the
// strip's right edge. Example: margin 30, unit 100, zoom 1, no scroll: x 80 gives 50 px, and 50 *
// 7200 / 100 = 3600 s. Before the first WM_SIZE the unit is 0 and so is the result.
int32_t CTimeline::XToSeconds(int32_t x) const {
  if (m_unit <= 0.0) return 0;
  double e = x - m_leftMargin - m_scroll - m_dragOffset;
  e = std::clamp(e, 0.0, std::max(0.0, m_usableWidth - m_scroll));
  return static_cast<int32_t>(std::trunc(e * (7200 / Zoom()) / m_unit));
}

// m_rowCount is at least 1 (the default is 4, and LoadConfig ignores counts outside 1 to 64), so
// the division is defined. At zoom 1 the day spans 12 units of two hours each.
void CTimeline::OnSize(int32_t cx, int32_t cy) {
  m_clientHeight = cy;
  m_clientWidth = cx;
  m_rowHeight = (m_clientHeight - m_top - m_bottom) / m_rowCount;
  m_usableWidth = m_clientWidth - m_leftMargin - m_rightMargin;
  m_unit = m_usableWidth / 12;
}

// With isSel false no row is selected (-1). The channel is capped at INT32_MAX so the cast cannot
// turn negative.
void CTimeline::SelectRow(const Json::Value& data) {
  m_selectedRow =
      JsonReadBool(data, "isSel", false)
          ? static_cast<int32_t>(std::min<uint32_t>(JsonReadUInt(data, "Channel", 0), INT32_MAX))
          : -1;
  Repaint();
}

void CTimeline::SetRecordData(const Json::Value& data) {
  if (!FitsInADay(data)) return;  // refused: the bar keeps what it shows
  m_recordData = data;
  Repaint();
}

void CTimeline::SetCurrentTime(const Json::Value& data) {
  const uint32_t chn = JsonReadUInt(data, "chn", 0);
  // Markers the bar does not have are ignored.
  if (chn >= m_markers.size()) return;
  const Json::Value& date = JsonMember(data, "date");
  const double s = JsonReadUInt(date, "hours", 0) * 3600.0 +
                   JsonReadUInt(date, "minutes", 0) * 60.0 + JsonReadUInt(date, "seconds", 0);
  Repaint();
  // The strip x of the time, less the scroll magnitude; the live drag offset is left out. Example:
  // unit 100, zoom 1, 3600 s and scroll -20 give p 30, and with a 30 px margin the marker x is 60.
  const double p = (m_unit > 0.0 ? s * m_unit / (7200 / Zoom()) : 0.0) - std::fabs(m_scroll);
  TimelineMarker& marker = m_markers[chn];
  if (p > 0.00001 && p < m_usableWidth && !m_dragging) {
    marker.visible = 1;
    marker.x = static_cast<int32_t>(std::trunc(p + m_leftMargin));
  } else {
    marker.visible = 0;
  }
  Repaint();
}

void CTimeline::HideMarker(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_markers.size())) return;
  TimelineMarker& marker = m_markers[static_cast<size_t>(index)];
  if (!marker.visible) return;
  Repaint();
  marker.visible = 0;
}

void CTimeline::HideMarkerCmd(const Json::Value& data) {
  const uint32_t chn = JsonReadUInt(data, "chn", 0);
  if (chn < m_markers.size()) HideMarker(static_cast<int32_t>(chn));
}

void CTimeline::SetSync(const Json::Value& data) {
  m_sync = JsonReadBool(data, "bSync", false) ? 1 : 0;
}

void CTimeline::ZoomTo(int32_t index, int32_t anchorX) {
  index = std::clamp(index, 0, static_cast<int32_t>(kZoomFactors.size()) - 1);
  if (index == m_zoomIndex) return;
  // The first four markers are hidden because their x was computed at the old zoom; SetCurrentTime
  // places them again.
  for (int32_t i = 0; i < 4; ++i) HideMarker(i);
  const double oldZoom = Zoom();
  const double newZoom = kZoomFactors[static_cast<size_t>(index)];
  const double d = anchorX - m_leftMargin;
  // The new scroll magnitude that keeps the content under the anchor in place. Example: anchor 100
  // px into the strip, no scroll, zoom 1 to 2: c = 2 * 100 - 100 = 100, so content point 200 now
  // shows at 100.
  const double c = newZoom * (d + std::fabs(m_scroll)) / oldZoom - d;
  const double m = m_unit * 12 * newZoom - m_usableWidth;
  if (c > m) {
    m_scroll = -m;
  } else if (c >= 0) {
    m_scroll = -c;
  } else {
    m_scroll = 0.0;
  }
  // A negative largest scroll (no width yet) must not leave scroll above 0.
  m_scroll = std::min(m_scroll, 0.0);
  m_zoomIndex = index;
  Repaint();
}

// Zoom true steps out and false steps in. The anchor is the centre of the strip, or the selected
// row's marker when that marker is visible.
void CTimeline::ZoomCmd(const Json::Value& data) {
  const bool out = JsonReadBool(data, "Zoom", false);
  int32_t anchor = static_cast<int32_t>(std::trunc(m_leftMargin + m_usableWidth / 2));
  if (m_selectedRow >= 0 && m_selectedRow < static_cast<int32_t>(m_markers.size())) {
    const TimelineMarker& marker = m_markers[static_cast<size_t>(m_selectedRow)];
    if (marker.visible) anchor = marker.x;
  }
  ZoomTo(m_zoomIndex + (out ? -1 : 1), anchor);
}

void CTimeline::SetTypeColor(const Json::Value& data) {
  int32_t type = 0;
  if (!NeedInt(data, "type", &type) || !NeedKey(data, "color", FieldType::kObject)) return;
  const COLORREF colour = JsonReadRgb(JsonMember(data, "color"));
  const size_t n = std::min(m_recordTypes.size(), m_typeColours.size());
  for (size_t i = 0; i < n; ++i) {
    // Every entry of a matching type is changed, duplicates included. Nothing is repainted here,
    // so the colour shows at the next paint.
    if (static_cast<int64_t>(m_recordTypes[i]) == type) m_typeColours[i] = colour;
  }
}

bool CTimeline::InHitArea(int32_t x, int32_t y) const {
  // Four rows, or fewer when the bar has fewer, so that a click never names
  // a row that is not there.
  const int32_t rows = std::min(m_rowCount, 4);
  return x >= m_leftMargin && x < m_leftMargin + m_usableWidth && y >= m_top &&
         y < m_top + rows * m_rowHeight;
}

// Returns the row containing y, scanning up from the last hit-area row. Example: top 20, row
// height 30, y 55: rows 3 (110) and 2 (80) fail, and row 1 (50) matches.
int32_t CTimeline::RowAt(int32_t y) const {
  for (int32_t n = std::min(m_rowCount, 4) - 1; n > 0; --n) {
    if (m_top + n * m_rowHeight < y) return n;
  }
  return 0;
}

void CTimeline::OnMouseMove(WPARAM keys, int32_t x, int32_t y) {
  m_noHoverYet = 0;
  // Only the left button alone starts a drag. Any other key state, including left with Shift or
  // Ctrl, just moves the hover time.
  if (keys != MK_LBUTTON) {
    m_hoverX = x;
    m_hoverY = y;
    Repaint();
    return;
  }
  m_dragging = 1;
  ClearPressLine();
  // The offset is measured from the press, not from the last move, and it is added to m_scroll
  // only on release.
  m_dragOffset = x - m_buttonDownX;
  if (m_dragOffset == 0) return;
  // Clamped so that the start of the day never moves right of the margin and its end never moves
  // left of the strip's end.
  if (m_scroll + m_dragOffset > 0) {
    m_dragOffset = -m_scroll;
  } else if (ContentWidth() < m_usableWidth - (m_scroll + m_dragOffset)) {
    m_dragOffset = m_usableWidth - m_scroll - ContentWidth();
  }
  // Also repainted when held at an end, so the view shows where it stopped.
  Repaint();
}

void CTimeline::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  const int32_t delta = static_cast<int16_t>(HIWORD(wParam));
  if (delta == 0) return;
  // WM_MOUSEWHEEL carries screen coordinates, so the anchor is converted to a client x.
  const POINT pt = ScreenToClientPoint(m_hWnd, POINT{LowSigned(lParam), HighSigned(lParam)});
  ZoomTo(m_zoomIndex + (delta > 0 ? 1 : -1), pt.x);
}

void CTimeline::OnLButtonDown(int32_t x, int32_t y) {
  // The cursor stays on the bar until the release.
  RECT bar{};
  GetClientRect(&bar);
  POINT corner{0, 0};
  ::ClientToScreen(m_hWnd, &corner);
  const RECT onScreen{corner.x, corner.y, corner.x + bar.right, corner.y + bar.bottom};
  ::ClipCursor(&onScreen);
  m_buttonDownX = x;
  m_buttonDownY = y;
  // The press point is kept for dragging even outside the hit area, but the press line starts only
  // inside it.
  if (!InHitArea(x, y)) return;
  m_pressed = 1;
  m_pressX = x;
  m_pressRow = RowAt(y);
  Repaint();
}

void CTimeline::ClearPressLine() {
  if (!m_pressed) return;
  Repaint();
  m_pressed = 0;
  m_pressX = 0;
  m_pressRow = 0;
}

void CTimeline::OnLButtonUp(int32_t x, int32_t y) {
  ::ClipCursor(nullptr);
  // A drag ends by folding its offset into m_scroll and posts no time.
  if (m_dragging) {
    m_dragging = 0;
    m_scroll += m_dragOffset;
    m_dragOffset = 0.0;
    Repaint();  // the markers hidden during the drag come back
    return;
  }
  ClearPressLine();
  if (!InHitArea(x, y)) return;
  const int32_t row = RowAt(y);
  const int32_t seconds = XToSeconds(x);
  // With one row on device type 6, the click belongs to the selected channel rather than to the
  // row.
  const int32_t chn = SingleRowMode() ? m_selectedRow : row;
  char text[48];
  // Fields are not padded: 3725 s becomes "1:2:5".
  std::snprintf(text, sizeof text, "%d:%d:%d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  PostTimeEvent(text, chn);
}

void CTimeline::PostTimeEvent(const std::string& time, int32_t chn) {
  Json::Value event(Json::objectValue);
  event["MainType"] = kEventTimeline;
  event["SubType"] = kTimelineClick;
  event["Data"]["chn"] = chn;
  event["Data"]["time"] = time;
  // Sent to the parent, which is the control window that CreateBar created the bar over.
  PostWebEventText(::GetParent(m_hWnd), JsonWriteW(event));
}

LRESULT CTimeline::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      OnSize(LOWORD(static_cast<std::uintptr_t>(lParam)),
             HIWORD(static_cast<std::uintptr_t>(lParam)));
      break;
    case WM_MOUSEWHEEL:
      OnMouseWheel(wParam, lParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, LowSigned(lParam), HighSigned(lParam));
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(LowSigned(lParam), HighSigned(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(LowSigned(lParam), HighSigned(lParam));
      return 0;
    case WM_DESTROY:
      // Nulled here so that the destructor does not delete it again.
      if (m_background) {
        DeleteObject(m_background);
        m_background = nullptr;
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

// Exceptions from any handler are logged and swallowed. The answer is "0" whatever the handler
// did, including CreateBar's own result.
std::u16string TimelineRequest(CTimeline* bar, const Request& request) {
  const Json::Value& data = request.data;
  try {
    if (!bar) return u"0";  // released control
    switch (request.subType) {
      case kTimelineSelectRow:
        bar->SelectRow(data);
        break;
      case kTimelineCreate:
        bar->CreateBar(request.control, data);
        break;
      case kTimelineRecordData:
        bar->SetRecordData(data);
        break;
      case kTimelineCurrentTime:
        bar->SetCurrentTime(data);
        break;
      case kTimelineHideMarker:
        bar->HideMarkerCmd(data);
        break;
      case kTimelineSync:
        bar->SetSync(data);
        break;
      case kTimelineZoom:
        bar->ZoomCmd(data);
        break;
      case kTimelineTypeColour:
        bar->SetTypeColor(data);
        break;
      default:
        break;
    }
  } catch (...) {
    kyplat::LogCaught("timeline-request");
    // Page text never takes the control down.
  }
  return u"0";
}
