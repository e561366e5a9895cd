// The playback time bar: one day as a horizontal scale over up to four rows,
// recorded segments in the colours of their record types, a current-time
// marker per row, zoom by wheel or request, scrolling by dragging, and a
// click that tells the page the time under the mouse (MainType 12).
#pragma once

#include <json/value.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/request.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/cwnd.h"

class ControlHost;

struct TimelineMarker {
  int32_t visible = 0;
  int32_t x = 0;  // client pixels
};

class CTimeline : public CWnd {
 public:
  static constexpr std::array<int32_t, 6> kZoomFactors{1, 2, 4, 8, 12, 24};

  CTimeline();
  ~CTimeline() override;

  // SubType 92: reads the style and creates the window once; "1" when it
  // exists already, "-1" when the control has no window or the style was
  // refused, else "0".
  std::u16string CreateBar(const ControlHost* control, const Json::Value& style);
  // False, changing nothing, for more record types or colours than exist.
  bool LoadConfig(const Json::Value& style);

  void SelectRow(const Json::Value& data);  // 72
  // Refused, changing nothing, when it holds more segments than a day can.
  void SetRecordData(const Json::Value& data);   // 93
  void SetCurrentTime(const Json::Value& data);  // 94
  void HideMarkerCmd(const Json::Value& data);   // 95
  void SetSync(const Json::Value& data);         // 99
  void ZoomCmd(const Json::Value& data);         // 100
  void SetTypeColor(const Json::Value& data);    // 108

  void ZoomTo(int32_t index, int32_t anchorX);
  void HideMarker(int32_t index);

  // Client x of a time of day at the current zoom and view offset.
  double TimeToX(double seconds) const;
  // Seconds of day under a client x, as a click reads it (drag included).
  int32_t XToSeconds(int32_t x) const;

  // Read-only state for the owner and tests.
  int32_t ZoomIndex() const { return m_zoomIndex; }
  double Scroll() const { return m_scroll; }
  double DragOffset() const { return m_dragOffset; }
  double Unit() const { return m_unit; }
  double UsableWidth() const { return m_usableWidth; }
  double LeftMargin() const { return m_leftMargin; }
  double RightMargin() const { return m_rightMargin; }
  double Top() const { return m_top; }
  double RowHeight() const { return m_rowHeight; }
  int32_t RowCount() const { return m_rowCount; }
  int32_t MarkerCount() const { return m_markerCount; }
  int32_t DeviceType() const { return m_deviceType; }
  int32_t SelectedRow() const { return m_selectedRow; }
  bool Sync() const { return m_sync != 0; }
  bool Hour24Labels() const { return m_hour24 != 0; }
  bool IsDragging() const { return m_dragging != 0; }
  bool IsPressed() const { return m_pressed != 0; }
  COLORREF BackgroundColour() const { return m_backgroundColour; }
  COLORREF ScaleColour() const { return m_scaleColour; }
  COLORREF BorderColour() const { return m_borderColour; }
  COLORREF SelectionColour() const { return m_selColour; }
  COLORREF CurrentTimeColour() const { return m_curTimeColour; }
  COLORREF MarkerColour() const { return m_markerColour; }
  const std::vector<TimelineMarker>& Markers() const { return m_markers; }
  const std::vector<uint32_t>& RecordTypes() const { return m_recordTypes; }
  const std::vector<COLORREF>& TypeColours() const { return m_typeColours; }
  const Json::Value& RecordData() const { return m_recordData; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  bool SingleRowMode() const { return m_deviceType == 6 && m_rowCount == 1; }
  int32_t Zoom() const { return kZoomFactors[static_cast<size_t>(m_zoomIndex)]; }
  // trunc(scroll + drag offset) when below 1, else 0.
  double ViewOffset() const;
  double ContentOffset(double seconds) const;
  double ContentWidth() const { return m_unit * 12 * Zoom(); }
  bool InHitArea(int32_t x, int32_t y) const;
  int32_t RowAt(int32_t y) const;
  void Repaint();

  void OnSize(int32_t cx, int32_t cy);
  void OnMouseMove(WPARAM keys, int32_t x, int32_t y);
  void OnMouseWheel(WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(int32_t x, int32_t y);
  void OnLButtonUp(int32_t x, int32_t y);
  void ClearPressLine();
  void PostTimeEvent(const std::string& time, int32_t chn);

  void OnPaint();
  void DrawSegments(HDC dc);
  void DrawMarkers(HDC dc);
  void DrawScale(HDC dc);
  void DrawSelectedRow(HDC dc);
  void DrawHoverTime(HDC dc);

  HBRUSH m_background = nullptr;
  COLORREF m_backgroundColour = RGB(0xFF, 0xFF, 0xFF);
  COLORREF m_scaleColour = 0;
  COLORREF m_borderColour = 0;
  COLORREF m_selColour = 0;
  int32_t m_zoomIndex = 0;
  double m_scroll = 0.0;  // <= 0
  double m_dragOffset = 0.0;
  double m_unit = 0.0;
  double m_leftMargin = 30.0;
  double m_rightMargin = 30.0;
  double m_clientHeight = 0.0;
  double m_clientWidth = 0.0;
  double m_top = 20.0;
  double m_usableWidth = 0.0;
  int32_t m_rowCount = 4;
  int32_t m_markerCount = 4;
  int32_t m_deviceType = 0;
  double m_rowHeight = 30.0;
  double m_bottom = 10.0;
  Json::Value m_recordData;
  COLORREF m_markerColour = 0xFF;
  COLORREF m_curTimeColour = 0x33FFFF;
  int32_t m_hoverX = -100;
  int32_t m_hoverY = -100;
  int32_t m_sync = 0;
  int32_t m_hour24 = 0;
  int32_t m_dragging = 0;
  std::vector<TimelineMarker> m_markers;
  int32_t m_pressed = 0;
  int32_t m_pressX = 0;
  int32_t m_pressRow = 0;
  int32_t m_buttonDownX = 0;
  int32_t m_buttonDownY = 0;
  int32_t m_selectedRow = 0;
  int32_t m_noHoverYet = 1;
  std::vector<uint32_t> m_recordTypes;
  std::vector<COLORREF> m_typeColours;
};

// MainType 90: always answers "0".
std::u16string TimelineRequest(CTimeline* bar, const Request& request);
