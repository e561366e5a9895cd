/*
 * Lays out a popup menu's items one under the other and paints them twice, once as they stand and
 * once lit, reading each result back as pixels. DrawMenuPicture first measures every item on the
 * screen context with the default GUI font selected, stacking heights into entries and taking the
 * widest item as the picture width. Draw then paints into a memory bitmap of that size, asking the
 * owner to draw owner-drawn items and using DrawPlain for the rest. Draw indexes picture.entries
 * by item position, so the entries must match the items one for one.
 */
#include "platform/gdi/menu_picture.h"

#include <algorithm>

namespace kyplat {
namespace {

// The plain look of items that draw no picture of their own.
constexpr COLORREF kPlainGround = RGB(240, 240, 240);
constexpr COLORREF kPlainText = RGB(0, 0, 0);
constexpr COLORREF kPlainHighlight = RGB(0, 120, 215);
constexpr COLORREF kPlainHighlightText = RGB(255, 255, 255);
constexpr COLORREF kPlainSeparator = RGB(160, 160, 160);
// Text items get this fixed height whatever their text extent; only owner-drawn items choose their
// own.
constexpr int kPlainHeight = 20;
constexpr int kPlainSeparatorHeight = 8;
// Text is inset by this on the left, and measuring adds it on both sides: 100 pixels of text give
// a width of 148.
constexpr int kPlainPadding = 24;

bool OwnerDrawn(const MenuItemInfo& item) { return (item.flags & MF_OWNERDRAW) != 0; }
bool Separator(const MenuItemInfo& item) { return (item.flags & MF_SEPARATOR) != 0; }

// Owner-drawn sizes come straight from the owner's WM_MEASUREITEM reply. A separator has width 0,
// so it never widens the picture.
SIZE Measure(const MenuItemInfo& item, HWND owner, HDC screen) {
  if (OwnerDrawn(item)) {
    MEASUREITEMSTRUCT measure;
    measure.CtlType = ODT_MENU;
    measure.itemID = static_cast<UINT>(item.id);
    measure.itemData = reinterpret_cast<UINT_PTR>(item.itemData);
    ::SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    return SIZE{static_cast<LONG>(measure.itemWidth), static_cast<LONG>(measure.itemHeight)};
  }
  if (Separator(item)) return SIZE{0, kPlainSeparatorHeight};
  SIZE text{0, 0};
  // Measures with whatever font the caller selected into screen. If the call fails, the extent
  // stays {0, 0} and the item is still 48 wide.
  GetTextExtentPoint32W(screen, item.text.c_str(), static_cast<int>(item.text.size()), &text);
  return SIZE{text.cx + 2 * kPlainPadding, kPlainHeight};
}

void DrawPlain(HDC dc, const MenuItemInfo& item, const RECT& r, bool lit) {
  // A lit separator keeps the plain ground, so it looks the same in both pictures.
  HBRUSH ground = CreateSolidBrush(lit && !Separator(item) ? kPlainHighlight : kPlainGround);
  FillRect(dc, &r, ground);
  DeleteObject(ground);
  if (Separator(item)) {
    HPEN pen = CreatePen(PS_SOLID, 1, kPlainSeparator);
    HGDIOBJ old = SelectObject(dc, pen);
    // The line goes through the middle row: top 40 and bottom 48 give row 44.
    const int middle = (r.top + r.bottom) / 2;
    MoveToEx(dc, r.left + 2, middle, nullptr);
    LineTo(dc, r.right - 2, middle);
    SelectObject(dc, old);
    DeleteObject(pen);
    return;
  }
  // Transparent mode keeps the text from painting its background over the ground just filled.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, lit ? kPlainHighlightText : kPlainText);
  RECT text{r.left + kPlainPadding, r.top, r.right, r.bottom};
  DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
            DT_SINGLELINE | DT_VCENTER);
}

Pixels Draw(const std::vector<MenuItemInfo>& items, const MenuPicture& picture, HWND owner,
            bool lit) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The same stock font as at measuring time, so plain text fits the widths computed earlier.
  // Owner-drawn items receive this context with the font already selected.
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuPicture::Entry& entry = picture.entries[i];
    // Items whose height came out as zero take no rows and are skipped.
    if (entry.bottom <= entry.top) continue;
    const RECT r{0, entry.top, picture.width, entry.bottom};
    if (OwnerDrawn(items[i])) {
      DRAWITEMSTRUCT draw;
      draw.CtlType = ODT_MENU;
      draw.itemID = static_cast<UINT>(items[i].id);
      draw.itemAction = ODA_DRAWENTIRE;
      // Only pickable items are drawn selected in the lit pass, so separators and zero-size
      // owner-drawn items look the same in both pictures.
      draw.itemState = ((items[i].flags & MF_CHECKED) ? ODS_CHECKED : 0) |
                       (lit && entry.pickable ? ODS_SELECTED : 0);
      draw.hDC = dc;
      draw.rcItem = r;
      draw.itemData = reinterpret_cast<UINT_PTR>(items[i].itemData);
      ::SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    } else {
      DrawPlain(dc, items[i], r, lit);
    }
  }
  // The pixels are read while the bitmap is still selected, before the old objects return and the
  // bitmap is deleted.
  Pixels pixels = ReadDcPixels(dc);
  SelectObject(dc, oldFont);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

}  // namespace

MenuPicture DrawMenuPicture(const std::vector<MenuItemInfo>& items, HWND owner) {
  MenuPicture picture;
  HDC screen = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
  for (const MenuItemInfo& item : items) {
    const SIZE size = Measure(item, owner, screen);
    MenuPicture::Entry entry;
    entry.top = picture.height;
    // Negative heights count as zero. Heights 20, 8 and 20 give tops 0, 20 and 28 and a total
    // height of 48.
    entry.bottom = picture.height + std::max<LONG>(0, size.cy);
    entry.id = item.id;
    // An item with zero width is not pickable either, even when it has height.
    entry.pickable = !Separator(item) && entry.bottom > entry.top && size.cx > 0;
    picture.entries.push_back(entry);
    picture.width = std::max<int>(picture.width, size.cx);
    picture.height = entry.bottom;
  }
  SelectObject(screen, oldFont);
  ReleaseDC(nullptr, screen);
  // A menu of only separators has height but zero width, so it also gives the empty picture.
  if (picture.width <= 0 || picture.height <= 0) return MenuPicture{};
  picture.plain = Draw(items, picture, owner, false);
  picture.highlighted = Draw(items, picture, owner, true);
  return picture;
}

}  // namespace kyplat
