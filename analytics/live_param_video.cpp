/*
 * Edits the on-screen display texts: channel name, date and time, a second name and a block of up
 * to twenty rows, as boxes 1 to 4. SetParam reads texts, flags, colours and positions in reference
 * units, and sets m_bLoaded. DrawOverlay places the boxes in page pixels from those positions when
 * loaded or resized, then DrawOsd draws each box and sizes it to its text. The mouse handlers drag
 * a grabbed box inside the page and write its position back in reference units, which GetParam
 * returns. The model is read and changed under m_modelMu.
 */
#include "analytics/live_param_video.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "analytics/editor_cursor.h"
#include "analytics/editor_json.h"
#include "base/json_text.h"
#include "platform/vavedi/VaVedi.h"

namespace {

// Pixel sizes from the page: RoundTenths of a value that stays in int range
// whatever the page gave.
int Rounded(double v) { return RoundTenths(std::clamp(v, -1e9, 1e9)); }

std::u16string Ascii(const char* text) {
  std::u16string out;
  // Widens each byte, which suits the digits and separators that snprintf writes below.
  for (const char* c = text; *c; ++c) out.push_back(static_cast<char16_t>(*c));
  return out;
}

// A text the page gave; an array or an object leaves it as it was.
void ReadTextKey(const Json::Value& data, const char* key, std::u16string* out) {
  if (JsonIsPresent(data, key)) ReadEditorText(JsonMember(data, key), out);
}

// Rows first..first + count - 1 from a list of texts, an element the list
// lacks giving an empty row. A value that is no list, or a list with an
// element that is no text, leaves all of them as they were.
void ReadRows(const Json::Value& list, int first, int count, std::u16string* rows) {
  if (!list.isArray()) return;
  std::u16string read[CLiveParamVideo::kRows];
  for (int i = 0; i < count; ++i) {
    // Rows are read into a copy first, and the model's rows change only when every element reads.
    if (!ReadEditorText(JsonElement(list, static_cast<Json::ArrayIndex>(i)), &read[i])) return;
  }
  // first + count stays within kRows for both calls: 0 + 11 and 11 + 9 make 20.
  std::copy(read, read + count, rows + first);
}

void ReadFlag(const Json::Value& data, const char* key, bool* out) {
  if (JsonIsPresent(data, key)) JsonToBool(JsonMember(data, key), out);
}

// A position in reference units; values beyond the int range are refused.
void ReadPosition(const Json::Value& data, const char* key, LONG* out) {
  uint32_t value = 0;
  // Larger values would not fit a LONG position and are skipped, leaving the old one.
  if (JsonTryReadUInt(data, key, &value) && value <= INT_MAX) *out = static_cast<LONG>(value);
}

// Days since 1970-01-01 to year, month (1-12) and day (1-31).
void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  // Trace for day 0: days becomes 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, which gives
  // day 1, month 1 and year 369 + 1600 + 1 = 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2 ? 1 : 0);
}

}  // namespace

std::u16string OsdDateTimeText(uint64_t playedUs, uint32_t dateMode, uint32_t timeMode,
                               const std::u16string& am, const std::u16string& pm) {
  // A zero time gives no text at all.
  if (playedUs == 0) return u"";
  // Rounds to the nearest second: 1,499,999 us gives 1 s, and 1,500,000 us gives 2 s.
  const uint64_t seconds = (playedUs + 500000) / 1000000;
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(static_cast<int64_t>(seconds / 86400), &year, &month, &day);
  const unsigned secondOfDay = static_cast<unsigned>(seconds % 86400);
  const unsigned hour = secondOfDay / 3600;
  const unsigned minute = secondOfDay / 60 % 60;
  const unsigned second = secondOfDay % 60;
  const int y = static_cast<int>(year);
  char date[48] = "";
  switch (dateMode) {
    case 0:
      std::snprintf(date, sizeof date, "%02u/%02u/%04d", month, day, y);
      break;
    case 1:
      std::snprintf(date, sizeof date, "%04d-%02u-%02u", y, month, day);
      break;
    case 2:
      std::snprintf(date, sizeof date, "%02u/%02u/%04d", day, month, y);
      break;
    // Any other date mode writes no date, so the text starts with the space before the time.
    default:
      break;
  }
  std::u16string text = Ascii(date);
  char time[32] = "";
  if (timeMode == 0) {
    std::snprintf(time, sizeof time, " %02u:%02u:%02u", hour, minute, second);
    text += Ascii(time);
  } else if (timeMode == 1) {
    // The hour mod 12: half past noon shows 00:30.
    std::snprintf(time, sizeof time, " %02u:%02u:%02u  ", hour % 12, minute, second);
    text += Ascii(time);
    // m_strTimeStr[0] and [1] are passed in as the am and pm texts.
    text += hour < 12 ? am : pm;
  }
  return text;
}

void CLiveParamVideo::SetParam(const Json::Value& data) {
  std::lock_guard lock(m_modelMu);
  ReadTextKey(data, "ChnName", &m_strChnName);
  int32_t newName = 0;
  // NewChName is read after ChnName, so when the flag matches it takes the name's place.
  if (JsonTryReadInt(data, "NewNameFlag", &newName) && newName == 165)
    ReadTextKey(data, "NewChName", &m_strChnName);
  ReadPosition(data, "ChnNamePos_X", &m_posBox[0].x);
  ReadPosition(data, "ChnNamePos_Y", &m_posBox[0].y);
  ReadPosition(data, "DateTimePos_X", &m_posBox[1].x);
  ReadPosition(data, "DateTimePos_Y", &m_posBox[1].y);
  ReadFlag(data, "ShowName", &m_bShowName);
  ReadFlag(data, "ShowTime", &m_bShowTime);
  // The modes are stored without checking; OsdDateTimeText leaves out a part whose mode it does
  // not know.
  JsonTryReadUInt(data, "DateMode", &m_nDateMode);
  JsonTryReadUInt(data, "TimeMode", &m_nTimeMode);
  // The editor holds two time texts and twenty rows; more are not read.
  ForEachElement(JsonMember(data, "TimeStr"), 2, [&](Json::ArrayIndex i, const Json::Value& v) {
    ReadEditorText(v, &m_strTimeStr[i]);
  });
  ReadFlag(data, "ChnName2Enable", &m_bChnName2Enable);
  ReadPosition(data, "ChnNamePosX2", &m_posBox[2].x);
  ReadPosition(data, "ChnNamePosY2", &m_posBox[2].y);
  ReadFlag(data, "ShowChnNameFlag2", &m_bShowChnName2);
  ReadTextKey(data, "ChnName2", &m_strChnName2);
  ReadFlag(data, "DorpDown", &m_bDropDown);
  ReadFlag(data, "ShowMulitRowOsdFlag", &m_bShowMultiRow);
  ReadPosition(data, "MulitRowOsdPosX", &m_posBox[3].x);
  ReadPosition(data, "MulitRowOsdPosY", &m_posBox[3].y);
  // Rows 0 to 10, then 11 to 19.
  ReadRows(JsonMember(data, "MulitRowOsdContent"), 0, 11, m_strMultiRow);
  ReadRows(JsonMember(data, "MulitRowOsdContent2"), 11, 9, m_strMultiRow);
  JsonTryReadUInt(data, "TypeAlignment", &m_nAlignment);
  ForEachElement(
      JsonMember(data, "ColorArr"), kBoxes,
      [&](Json::ArrayIndex i, const Json::Value& rgb) { ReadRgbArray(rgb, &m_clrOsd[i]); });
  uint32_t rows = 0;
  // The count is clamped so that DrawOsd's loop stays inside m_strMultiRow.
  if (JsonTryReadUInt(data, "MulitRowNum", &rows)) m_nMultiRowNum = std::min<uint32_t>(rows, kRows);
  // Makes the next DrawOverlay place the boxes again from the positions just read.
  m_bLoaded = 1;
}

std::u16string CLiveParamVideo::GetParam() {
  static constexpr const char* kKeys[kBoxes][2] = {{"ChnNamePos_X", "ChnNamePos_Y"},
                                                   {"DateTimePos_X", "DateTimePos_Y"},
                                                   {"ChnNamePosX2", "ChnNamePosY2"},
                                                   {"MulitRowOsdPosX", "MulitRowOsdPosY"}};
  Json::Value out(Json::objectValue);
  {
    std::lock_guard lock(m_modelMu);
    for (int n = 0; n < kBoxes; ++n) {
      out[kKeys[n][0]] = static_cast<int>(m_posBox[n].x);
      out[kKeys[n][1]] = static_cast<int>(m_posBox[n].y);
    }
  }
  // The reply is built outside the lock from the copy in out.
  return MakeResultJson(kReplyOk, out);
}

bool CLiveParamVideo::Drawn(int n) const {
  switch (n) {
    case 1:
      return m_bShowName;
    case 2:
      return m_bShowTime;
    case 3:
      return m_bChnName2Enable;
    case 4:
      return m_bShowMultiRow;
    default:
      return false;
  }
}

bool CLiveParamVideo::Draggable(int n) const {
  // Box 3 can be dragged when its name is shown, even though Drawn(3) follows the enable flag
  // instead.
  return n == 3 ? m_bShowChnName2 : (n >= 1 && n <= kBoxes && Drawn(n));
}

void CLiveParamVideo::PlaceBoxes(SIZE page) {
  // From the reference positions, with the page's client size; the boxes'
  // sizes until their first draw.
  static constexpr SIZE kFirstSize[kBoxes] = {{30, 16}, {132, 16}, {30, 16}, {0, 0}};
  for (int i = 0; i < kBoxes; ++i) {
    RECT& box = m_rcBox[i];
    // Box 4 keeps the size of its last draw; the others start from kFirstSize until DrawOsd sizes
    // them.
    const LONG w = i == 3 ? box.right - box.left : kFirstSize[i].cx;
    const LONG h = i == 3 ? box.bottom - box.top : kFirstSize[i].cy;
    // Reference units scale to page pixels: with a page half kRefWidth wide, position 200 puts the
    // box at x = 100.
    box.left = Rounded(static_cast<double>(m_posBox[i].x) * page.cx / kRefWidth);
    box.top = Rounded(static_cast<double>(m_posBox[i].y) * page.cy / kRefHeight);
    box.right = box.left + w;
    box.bottom = box.top + h;
  }
  m_placedFor = page;
}

void CLiveParamVideo::DrawOverlay(HDC dc, int width, int height, int, int) {
  const SIZE page = PageSize();
  // This return comes before placing the boxes, so m_bLoaded stays set and the boxes are placed at
  // the first draw that gets past it.
  if (!m_bShowName && !m_bShowTime && !m_bShowChnName2 && !m_bShowMultiRow) return;
  if (IsEmptySize(page)) return;
  // A new page size places the boxes again, so they keep their place in
  // the reference space.
  if (m_bLoaded || page.cx != m_placedFor.cx || page.cy != m_placedFor.cy) {
    PlaceBoxes(page);
    m_bLoaded = 0;
  }
  const SIZE picture{width, height};
  for (int n = 1; n <= kBoxes; ++n) {
    if (!Drawn(n)) continue;
    const RECT& box = m_rcBox[n - 1];
    // Boxes are kept in page pixels and are scaled to the picture only for drawing.
    DrawOsd(dc, n, picture,
            POINT{ScaleLength(box.left, picture.cx, page.cx),
                  ScaleLength(box.top, picture.cy, page.cy)});
  }
}

void CLiveParamVideo::DrawOsd(HDC dc, int n, SIZE picture, POINT at) {
  const SIZE page = PageSize();
  SetBkMode(dc, TRANSPARENT);
  // The font height scales with the page width: 16 at the reference width.
  HFONT font = CreateFontW(Rounded(page.cx * 16.0 / kRefWidth), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0,
                           0, 32, u"Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  // Boxes 1 and 2 scale their empty height by the width of the space, as
  // the device's own texts do; 3 and 4 by its height.
  const LONG emptyW = Rounded(page.cx * 20.0 / kRefWidth);
  const LONG emptyH = Rounded(page.cy * 16.0 / (n <= 2 ? kRefWidth : kRefHeight));
  auto extent = [&](const std::u16string& text) {
    // Empty text takes the empty size, so a box without text keeps an area to grab.
    SIZE size{emptyW, emptyH};
    if (!text.empty())
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  };
  std::u16string text;
  SIZE size{emptyW, emptyH};
  if (n == 1) {
    if (m_bShowName) text = m_strChnName;
    size = extent(text);
  } else if (n == 2) {
    if (m_bShowTime) {
      text = OsdDateTimeText(VaVediGetCurPlayedTime(ShownPlayInstance()), m_nDateMode, m_nTimeMode,
                             m_strTimeStr[0], m_strTimeStr[1]);
    }
    size = extent(text);
  } else if (n == 3) {
    if (m_bShowChnName2) text = m_strChnName2;
    size = extent(text);
  } else if (m_bShowMultiRow && m_nMultiRowNum > 0) {
    size = SIZE{0, 0};
    for (uint32_t i = 0; i < m_nMultiRowNum; ++i) {
      if (i > 0) text += u'\n';
      text += m_strMultiRow[i];
      const SIZE row = extent(m_strMultiRow[i]);
      size.cx = std::max(size.cx, row.cx);
      size.cy += row.cy;
    }
  }
  RECT& box = m_rcBox[n - 1];
  // The box takes the drawn size, so the hit test and the drag limits match what is shown.
  box.right = box.left + size.cx;
  box.bottom = box.top + size.cy;
  RECT onPicture{at.x, at.y, at.x + size.cx, at.y + size.cy};
  // Box 1 uses colour 1 and box 2 colour 0; boxes 3 and 4 use colours 2 and 3.
  SetTextColor(dc, m_clrOsd[n == 1 ? 1 : n == 2 ? 0 : n - 1]);
  if (n < 4) {
    TextOutW(dc, at.x, at.y, text.c_str(), static_cast<int>(text.size()));
  } else {
    // Any other alignment value draws the rows on the left.
    const UINT align = m_nAlignment == 2 ? DT_CENTER : m_nAlignment == 1 ? DT_RIGHT : DT_LEFT;
    RECT rows = onPicture;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rows,
              DT_EDITCONTROL | DT_WORDBREAK | align);
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The stock null brush makes Rectangle draw only the red outline.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, onPicture.left, onPicture.top, onPicture.right, onPicture.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void CLiveParamVideo::OnLButtonDown(UINT /*flags*/, POINT point) {
  // The cursor is confined before the lock is taken.
  ConfineCursor();
  std::lock_guard lock(m_modelMu);
  m_nGrabBox = 0;
  m_ptLast = POINT{-1, -1};
  // Boxes are tried from 1 to 4, so where they overlap the lower number is grabbed.
  for (int n = 1; n <= kBoxes; ++n) {
    if (Draggable(n) && PtInRect(&m_rcBox[n - 1], point)) {
      m_nGrabBox = static_cast<uint8_t>(n);
      m_ptLast = point;
      return;
    }
  }
}

void CLiveParamVideo::OnMouseMove(UINT flags, POINT point) {
  const SIZE page = PageSize();
  // Only a move with the left button alone counts; any other key held with it is ignored.
  if (flags != MK_LBUTTON || IsEmptySize(page)) return;
  std::lock_guard lock(m_modelMu);
  const int n = m_nGrabBox;
  // (-1, -1) marks a press that grabbed nothing.
  if (m_ptLast.x == -1 && m_ptLast.y == -1) return;
  if (point.x < 0 || point.y < 0 || point.x >= page.cx || point.y >= page.cy) return;
  if (!Draggable(n)) return;
  // Without the drop-down the texts stay above the bottom quarter.
  if (!m_bDropDown) point.y = std::min<LONG>(point.y, page.cy * 770 / 1024);
  RECT& box = m_rcBox[n - 1];
  const LONG w = box.right - box.left;
  const LONG h = box.bottom - box.top;
  // Boxes 1 to 3 stay wholly inside the page, box 4 with its corner.
  const LONG maxLeft = n < 4 ? page.cx - w : page.cx;
  const LONG maxTop = n < 4 ? page.cy - h : page.cy;
  // The maximum bound is applied before the 0 bound, so a box wider than the page is pinned at 0.
  // With a page 704 wide, a box 132 wide stops at left 572.
  const LONG left = std::max<LONG>(std::min<LONG>(box.left + point.x - m_ptLast.x, maxLeft), 0);
  const LONG top = std::max<LONG>(std::min<LONG>(box.top + point.y - m_ptLast.y, maxTop), 0);
  m_ptLast = point;
  box = RECT{left, top, left + w, top + h};
  // The position follows the box, converted with the size it was placed
  // with, so reading it back moves nothing.
  m_posBox[n - 1] = POINT{Rounded(static_cast<double>(left) * kRefWidth / page.cx),
                          Rounded(static_cast<double>(top) * kRefHeight / page.cy)};
}

// The grab stays set until the next press resets it, but a move without the button does nothing.
void CLiveParamVideo::OnLButtonUp(UINT /*flags*/, POINT /*point*/) { FreeCursor(); }
