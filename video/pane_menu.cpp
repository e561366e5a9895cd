/*
 * Draws the stream menu's owner-drawn items with GDI. The constructor makes the strip and both
 * tick pictures once, and scales the 100 by 20 item size from 96 DPI to the screen's. The
 * destructor deletes these and the font, and the class cannot be copied, so each handle is deleted
 * once. MeasureItem sizes an item by its MenuItemData kind. DrawItem paints the item into a memory
 * bitmap of the item's size, then copies it to the menu's DC.
 */
#include "video/pane_menu.h"

#include <algorithm>

#include "video/dialog_helpers.h"

namespace {

constexpr COLORREF kGround = RGB(105, 105, 105);
constexpr COLORREF kStripColour = RGB(78, 78, 78);
constexpr COLORREF kSeparator = RGB(197, 194, 184);
constexpr COLORREF kHighlight = RGB(0, 45, 98);
constexpr COLORREF kText = RGB(255, 255, 255);
constexpr COLORREF kDisabledText = RGB(192, 192, 192);
constexpr int kStripWidth = 18;
constexpr int kStripHeight = 128;
constexpr int kMarkSide = 14;
constexpr int kTextMargin = 8;  // around the text: the text area's edge and a gap

// Each call makes and deletes its own brush, so nothing is left selected or owned.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The menu's pictures, drawn here: the strip, and a tick on the ground it
// stands on.
HBITMAP Picture(int width, int height, COLORREF ground, bool tick) {
  // The bitmap comes from the screen DC, since a new memory DC holds only a one-pixel monochrome
  // bitmap and a bitmap made from it would have no colour.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  Fill(dc, RECT{0, 0, width, height}, ground);
  if (tick) {
    HPEN pen = CreatePen(PS_SOLID, 2, kText);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const POINT points[] = {{3, 7}, {6, 10}, {11, 4}};
    Polyline(dc, points, 3);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  } else {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(96, 96, 96));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, width - 1, 0, nullptr);
    LineTo(dc, width - 1, height);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  // Selected out again before the DC goes, so that the bitmap can be selected into the DC that
  // later blits it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

void Blit(HDC dest, int x, int y, int width, int height, HBITMAP picture) {
  HDC source = CreateCompatibleDC(dest);
  HGDIOBJ old = SelectObject(source, picture);
  BitBlt(dest, x, y, width, height, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace

CMyMenu::CMyMenu()
    : m_strip(Picture(kStripWidth, kStripHeight, kStripColour, false)),
      m_check(Picture(kMarkSide, kMarkSide, kStripColour, true)),
      m_checkLit(Picture(kMarkSide, kMarkSide, kHighlight, true)),
      m_font(CreateDialogFont()) {
  HDC screen = GetDC(nullptr);
  // At 144 DPI the width becomes 150 and the height 30.
  m_itemWidth = MulDiv(100, GetDeviceCaps(screen, LOGPIXELSX), 96);
  m_itemHeight = MulDiv(20, GetDeviceCaps(screen, LOGPIXELSY), 96);
  ReleaseDC(nullptr, screen);
}

CMyMenu::~CMyMenu() {
  DeleteObject(m_strip);
  DeleteObject(m_check);
  DeleteObject(m_checkLit);
  DeleteObject(m_font);
}

void CMyMenu::MeasureItem(MEASUREITEMSTRUCT* item) const {
  const auto* data = reinterpret_cast<const MenuItemData*>(item->itemData);
  // An item without data counts as kind -1 and measures 0 by 0.
  const int kind = data ? data->kind : -1;
  int width = kind < 0 ? 0 : m_itemWidth;
  if (kind == 1) {
    // The text face here is wider than the Windows dialog face the width was
    // made for: an item is never narrower than its text.
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, m_font);
    SIZE text{0, 0};
    GetTextExtentPoint32W(screen, data->text.c_str(), static_cast<int>(data->text.size()), &text);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // At 96 DPI a text 120 pixels wide gives 18 + 120 + 8 = 146, wider than the 100 set by the
    // constructor.
    width = std::max(width, kStripWidth + static_cast<int>(text.cx) + kTextMargin);
  }
  item->itemWidth = static_cast<UINT>(width);
  item->itemHeight = kind < 0 ? 0 : kind == 0 ? 4 : static_cast<UINT>(m_itemHeight);
}

void CMyMenu::DrawItem(const DRAWITEMSTRUCT* item) const {
  const auto* data = reinterpret_cast<const MenuItemData*>(item->itemData);
  const int width = item->rcItem.right - item->rcItem.left;
  const int height = item->rcItem.bottom - item->rcItem.top;
  // Nothing is drawn for an empty rectangle, a missing DC or missing data.
  if (!data || !item->hDC || width <= 0 || height <= 0) return;
  // Drawn aside, then copied at the item's place in one go.
  HDC dc = CreateCompatibleDC(item->hDC);
  HBITMAP bitmap = CreateCompatibleBitmap(item->hDC, width, height);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  const bool marked = (item->itemState & ODS_CHECKED) != 0;
  const bool disabled = (item->itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
  Fill(dc, RECT{0, 0, width, height}, kGround);
  Blit(dc, 0, 0, kStripWidth, height, m_strip);
  if (marked) Blit(dc, 2, 2, kMarkSide, kMarkSide, m_check);
  HGDIOBJ oldFont = SelectObject(dc, m_font);
  SetTextColor(dc, kText);
  RECT text{kStripWidth, 0, width, height};
  Fill(dc, text, kGround);
  text = RECT{text.left + 1, text.top + 1, text.right - 1, text.bottom - 1};
  if (data->kind == 0) {
    HPEN pen = CreatePen(PS_SOLID, 1, kSeparator);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int middle = (text.top + text.bottom) / 2;
    MoveToEx(dc, 0, middle, nullptr);
    LineTo(dc, 255, middle);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  } else if (data->kind == 1) {
    // The highlight covers the strip too, so a marked item's tick is drawn again on the highlight
    // colour; a disabled item is never highlighted.
    if ((item->itemState & ODS_SELECTED) != 0 && !disabled) {
      Fill(dc, RECT{0, 0, width, height}, kHighlight);
      if (marked) Blit(dc, 2, 2, kMarkSide, kMarkSide, m_checkLit);
    }
    SetBkMode(dc, TRANSPARENT);
    if (disabled) SetTextColor(dc, kDisabledText);
    DrawTextW(dc, data->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER);
  }
  // Copied before the font and bitmap are selected out, which must happen before the bitmap and
  // the DC are deleted.
  BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, width, height, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
