// Live on-screen text editor (page type 3): the texts the device burns into a
// channel's picture (the channel name, the date and time, a second name and
// up to twenty text rows) drawn in boxes over the live video, which the user
// drags; the page reads back their positions in the 704 x 576 space.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "analytics/param_video.h"

// The date and time box's text for a played time (microseconds since
// 1970-01-01 00:00, no time zone): the date by dateMode (0 month/day/year,
// 1 year-month-day, 2 day/month/year, else none), then the time by timeMode
// (0 " hh:mm:ss", 1 " hh:mm:ss  " with the hour mod 12 and am before noon or
// pm from noon on, else none). Empty for a time of 0.
std::u16string OsdDateTimeText(uint64_t playedUs, uint32_t dateMode, uint32_t timeMode,
                               const std::u16string& am, const std::u16string& pm);

class CLiveParamVideo : public CParamVideo {
 public:
  static constexpr int kBoxes = 4;  // name, date and time, second name, rows
  static constexpr int kRows = 20;

  explicit CLiveParamVideo(uint32_t deviceId) : CParamVideo(kEditorLiveOsd), m_deviceId(deviceId) {}

  void SetParam(const Json::Value& data) override;
  // The eight positions, in reference units.
  std::u16string GetParam() override;

  // The model, for tests; guarded by m_modelMu while the panes draw. Box n
  // is index n - 1.
  uint32_t DeviceId() const { return m_deviceId; }
  const std::u16string& ChnName() const { return m_strChnName; }
  const std::u16string& ChnName2() const { return m_strChnName2; }
  const auto& TimeStrings() const { return m_strTimeStr; }
  const auto& MultiRows() const { return m_strMultiRow; }
  bool ShowName() const { return m_bShowName; }
  bool ShowTime() const { return m_bShowTime; }
  bool ChnName2Enabled() const { return m_bChnName2Enable; }
  bool ShowChnName2() const { return m_bShowChnName2; }
  bool ShowMultiRow() const { return m_bShowMultiRow; }
  bool DropDown() const { return m_bDropDown; }
  uint32_t DateMode() const { return m_nDateMode; }
  uint32_t TimeMode() const { return m_nTimeMode; }
  uint32_t Alignment() const { return m_nAlignment; }
  uint32_t MultiRowNum() const { return m_nMultiRowNum; }
  const auto& OsdColours() const { return m_clrOsd; }
  const auto& BoxRects() const { return m_rcBox; }

 protected:
  void DrawOverlay(HDC dc, int width, int height, int, int) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;

 private:
  // Whether box n is drawn, and whether it can be grabbed.
  bool Drawn(int n) const;
  bool Draggable(int n) const;
  // Draws box n at (left, top) of the picture; sizes its page box to its text.
  void DrawOsd(HDC dc, int n, SIZE picture, POINT at);
  void PlaceBoxes(SIZE page);

  std::u16string m_strChnName = u"CH";
  POINT m_posBox[kBoxes] = {};  // reference units: the truth the page reads back
  bool m_bShowName = true;
  bool m_bShowTime = true;
  uint32_t m_nDateMode = 0;
  uint32_t m_nTimeMode = 0;
  RECT m_rcBox[kBoxes] = {};  // page client pixels, placed and sized by the draw
  uint8_t m_nGrabBox = 0;     // 1 to 4, 0 none
  POINT m_ptLast{-1, -1};
  uint32_t m_deviceId;
  int m_bLoaded = 0;  // positions came from the page: the next draw places the boxes
  std::u16string m_strTimeStr[2];
  bool m_bChnName2Enable = false;
  std::u16string m_strChnName2 = u"CH";
  bool m_bShowChnName2 = false;
  bool m_bDropDown = true;
  bool m_bShowMultiRow = false;
  std::u16string m_strMultiRow[kRows];
  uint32_t m_nAlignment = 0;
  uint32_t m_nMultiRowNum = kRows;
  COLORREF m_clrOsd[kBoxes] = {RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0)};
  SIZE m_placedFor{};  // the page size the boxes were placed for
};
