// The pane's stream menu as a person sees it: owner-drawn items of a fixed
// size on a dark grey ground, a strip at their left, a check mark on the
// marked item, the highlighted one in dark blue. The pane's window hands its
// WM_MEASUREITEM and WM_DRAWITEM to the menu it tracks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/win/popup_menu.h"

// One item of the menu: what an owner-drawn item needs to draw itself.
struct MenuItemData {
  virtual ~MenuItemData() = default;
  std::u16string text;
  int32_t kind = 1;  // 1 normal item, 0 separator, -1 item of no size
  int32_t spare = 0;
};

class CMyMenu {
 public:
  CMyMenu();
  ~CMyMenu();
  CMyMenu(const CMyMenu&) = delete;
  CMyMenu& operator=(const CMyMenu&) = delete;

  // itemData of both is the item's MenuItemData.
  void MeasureItem(MEASUREITEMSTRUCT* item) const;
  void DrawItem(const DRAWITEMSTRUCT* item) const;

 private:
  HBITMAP m_strip;     // painted at the left of each item
  HBITMAP m_check;     // the mark of a marked item
  HBITMAP m_checkLit;  // the same on a highlighted item
  HFONT m_font;
  int m_itemWidth = 0;
  int m_itemHeight = 0;
};
