// Popup menus in the Win32 shape the control uses. There is no person to
// pick an item here: each tracked menu takes the next choice that the page
// host or a test queued (kyplat::QueueMenuChoice), and without one it is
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

HMENU CreatePopupMenu();
// Owner-drawn items carry item data in place of text (text ignored); the
// menu does not own it.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL AppendMenuItemData(HMENU menu, UINT flags, UINT_PTR id, const void* itemData);
BOOL DestroyMenu(HMENU menu);
// Blocks until the choice: posts WM_COMMAND (the item id) to owner, or with
// TPM_RETURNCMD answers the id instead; 0 when dismissed or for a choice
// that is not an enabled item of the menu.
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

}  // namespace kyplat
