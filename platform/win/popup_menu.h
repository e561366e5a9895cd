// Popup menus in the Win32 shape the control uses. A tracked menu takes the
// next choice that the page host or a test queued (kyplat::QueueMenuChoice);
// without one it goes to the menu presenter, when a host that shows menus to
// a person set one (the browser's page does), and otherwise it is
// dismissed, as a click outside it would.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/win32.h"

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RETURNCMD = 0x0100;

// Owner-drawn items: the owner window gets WM_MEASUREITEM and WM_DRAWITEM
// (DRAWITEMSTRUCT: platform/gdi/wingdi.h) with CtlType ODT_MENU.
constexpr UINT ODT_MENU = 1;
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  UINT_PTR itemData = 0;
};

HMENU CreatePopupMenu();
// Owner-drawn items carry item data in place of text (text ignored); the
// menu does not own it.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL AppendMenuItemData(HMENU menu, UINT flags, UINT_PTR id, const void* itemData);
BOOL DestroyMenu(HMENU menu);
// Blocks until the choice: posts WM_COMMAND (the item id) to owner, or with
// TPM_RETURNCMD answers the id instead; 0 when dismissed or for a choice
// that is not an enabled item of the menu. A menu the presenter shows
// answers whether it showed it at once; the owner's WM_COMMAND follows when
// the person picks an entry.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* reserved2);

namespace kyplat {

struct MenuItemInfo {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::u16string text;
  const void* itemData = nullptr;
};

// 0 dismisses the next menu.
void QueueMenuChoice(UINT_PTR id);
// The next menu's item at that place, counted from 1 without the separators
// (as a person counts the entries); 0 or a place beyond the last dismisses it.
void QueueMenuChoiceAt(std::size_t position);
void ClearMenuChoices();
// The items of the last tracked menu, in order.
std::vector<MenuItemInfo> LastTrackedMenu();

// Shows a tracked menu (without TPM_RETURNCMD) to a person when no choice is
// queued: called on the tracking thread while the items and their data
// live, with the screen point the menu opens at and its owner; it posts the
// owner WM_COMMAND with the item id of the entry the person picks, later.
// Answers whether it showed the menu. Null goes back to dismissing.
using MenuPresenter = bool (*)(const std::vector<MenuItemInfo>& items, POINT at, HWND owner);
void SetMenuPresenter(MenuPresenter presenter);

}  // namespace kyplat
