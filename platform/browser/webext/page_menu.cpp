#include "platform/browser/webext/page_menu.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kywebext {
namespace {

struct OpenMenu {
  NativeWindow window = 0;
  HWND owner = nullptr;
  HWND top = nullptr;  // the tree the owner belonged to when it opened
  kyplat::MenuPicture picture;
  int lit = -1;
  bool grabbed = false;
};

struct Menus {
  FindDisplayPlace find;
  std::unique_ptr<OpenMenu> open;
  bool escDown = false;  // an Esc that closed a menu: its release is the menu's too
};

Menus& TheMenus() {
  static auto* menus = new Menus;  // lives as long as the process
  return *menus;
}

HWND RootOf(HWND hwnd) {
  for (HWND parent = ::GetParent(hwnd); parent; parent = ::GetParent(hwnd)) hwnd = parent;
  return hwnd;
}

// Where a menu opening at `at` (in the view's window) lies: on the other side
// of the point where it would leave the view, inside it where it can.
RECT PlaceMenu(POINT at, int width, int height, const RECT& view) {
  LONG left = at.x;
  LONG top = at.y;
  if (left + width > view.right) left = std::max<LONG>(view.left, left - width);
  if (top + height > view.bottom) top = std::max<LONG>(view.top, top - height);
  return RECT{left, top, left + width, top + height};
}

// The entry that can be picked at a point of the menu, or -1.
int MenuEntryAt(const kyplat::MenuPicture& picture, int x, int y) {
  if (x < 0 || x >= picture.width) return -1;
  for (std::size_t i = 0; i < picture.entries.size(); ++i) {
    const kyplat::MenuPicture::Entry& e = picture.entries[i];
    if (e.pickable && y >= e.top && y < e.bottom) return static_cast<int>(i);
  }
  return -1;
}

void PutEntry(const OpenMenu& menu, int index, bool lit) {
  if (index < 0) return;
  const kyplat::MenuPicture::Entry& e = menu.picture.entries[static_cast<std::size_t>(index)];
  PutPixelRows(menu.window, lit ? menu.picture.highlighted : menu.picture.plain, e.top, e.bottom);
}

// Closes the open menu; a pickable entry gives its owner the entry's command.
void Close(int index) {
  std::unique_ptr<OpenMenu> menu = std::move(TheMenus().open);
  if (!menu) return;
  if (menu->grabbed) ReleasePointerGrab();
  DestroyNativeWindow(menu->window);
  if (index < 0 || static_cast<std::size_t>(index) >= menu->picture.entries.size()) return;
  const kyplat::MenuPicture::Entry& entry = menu->picture.entries[static_cast<std::size_t>(index)];
  if (!entry.pickable || !::IsWindow(menu->owner)) return;
  // What the command causes runs from the loop, outside the display's events.
  ::PostMessageW(menu->owner, WM_COMMAND, entry.id, 0);
}

void OnPointer(const NativePointer& pointer) {
  OpenMenu* menu = TheMenus().open.get();
  if (!menu) return;
  const int index = MenuEntryAt(menu->picture, pointer.x, pointer.y);
  const bool inside = pointer.x >= 0 && pointer.y >= 0 && pointer.x < menu->picture.width &&
                      pointer.y < menu->picture.height;
  const bool button = pointer.button >= 1 && pointer.button <= 3;
  switch (pointer.kind) {
    case NativePointer::Kind::kMove:
      if (index != menu->lit) {
        PutEntry(*menu, menu->lit, false);
        PutEntry(*menu, index, true);
        menu->lit = index;
      }
      break;
    case NativePointer::Kind::kPress:
      if (!inside && button) {
        // The press beside the menu only dismisses it: its release too.
        IgnoreNextRelease(pointer.button);
        Close(-1);
      }
      break;
    case NativePointer::Kind::kRelease:
      if (button && index >= 0) Close(index);
      break;
  }
}

bool Present(const std::vector<kyplat::MenuItemInfo>& items, POINT at, HWND owner) {
  Menus& menus = TheMenus();
  Close(-1);
  const HWND top = RootOf(owner);
  DisplayPlace place;
  if (!menus.find || !menus.find(top, &place)) return false;
  kyplat::MenuPicture picture = kyplat::DrawMenuPicture(items, owner);
  if (picture.entries.empty() || picture.width <= 0 || picture.height <= 0) return false;
  POINT inTop = at;
  ::ScreenToClient(top, &inTop);
  const RECT rect = PlaceMenu(POINT{place.origin.x + inTop.x, place.origin.y + inTop.y},
                              picture.width, picture.height, place.view);
  auto menu = std::make_unique<OpenMenu>();
  menu->window = CreateNativeWindow(place.parent, rect, "KyVideo menu", &OnPointer);
  if (!menu->window) return false;
  menu->owner = owner;
  menu->top = top;
  menu->picture = std::move(picture);
  PlaceNativeWindow(menu->window, rect, true);
  RaiseNativeWindow(menu->window);
  PutPixelRows(menu->window, menu->picture.plain, 0, menu->picture.height);
  // Nothing under the menu gets the mouse while it is open.
  menu->grabbed = GrabPointerFor(menu->window);
  menus.open = std::move(menu);
  return true;
}

}  // namespace

void PresentMenusOnDisplay(FindDisplayPlace find) {
  TheMenus().find = std::move(find);
  kyplat::SetMenuPresenter(&Present);
}

void CloseMenuOf(HWND top) {
  const OpenMenu* menu = TheMenus().open.get();
  if (menu && menu->top == top) Close(-1);
}

bool MenuTakesKey(UINT virtualKey, bool down) {
  Menus& menus = TheMenus();
  if (virtualKey != VK_ESCAPE) return false;
  if (!down) {
    const bool taken = menus.escDown;
    menus.escDown = false;
    return taken;
  }
  if (!menus.open) return false;
  menus.escDown = true;
  Close(-1);
  return true;
}

}  // namespace kywebext
