// A popup menu as a person sees it, for hosts that show tracked menus
// themselves (kyplat::SetMenuPresenter): the items one under the other, each
// drawn as the menu draws it: owner-drawn items by their owner window
// (WM_MEASUREITEM, then WM_DRAWITEM into a memory context), the others as
// their text on a plain ground.
#pragma once

#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/win/popup_menu.h"

namespace kyplat {

struct MenuPicture {
  int width = 0;
  int height = 0;
  Pixels plain;        // every item as it stands
  Pixels highlighted;  // every item as it looks under the mouse
  struct Entry {
    int top = 0;
    int bottom = 0;
    UINT_PTR id = 0;
    bool pickable = false;  // separators and items of no size are not
  };
  std::vector<Entry> entries;  // one per item, in order
};

// Call on the owner's thread, while the items' data live (inside the
// presenter). An empty picture for a menu without a visible item.
MenuPicture DrawMenuPicture(const std::vector<MenuItemInfo>& items, HWND owner);

}  // namespace kyplat
