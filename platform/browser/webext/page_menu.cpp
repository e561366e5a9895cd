#include "platform/browser/webext/page_menu.h"

#include <utility>
#include <vector>

namespace kywebext {
namespace {

struct OpenMenu {
  unsigned token = 0;
  HWND owner = nullptr;
  std::vector<kyplat::MenuPicture::Entry> entries;
};

struct Menus {
  ShowMenu show;
  unsigned lastToken = 0;
  OpenMenu open;
};

Menus& TheMenus() {
  static auto* menus = new Menus;  // lives as long as the process
  return *menus;
}

bool Present(const std::vector<kyplat::MenuItemInfo>& items, POINT at, HWND owner) {
  Menus& menus = TheMenus();
  if (!menus.show) return false;
  kyplat::MenuPicture picture = kyplat::DrawMenuPicture(items, owner);
  if (picture.entries.empty()) return false;
  const unsigned token = ++menus.lastToken;
  if (!menus.show(owner, at, picture, token)) return false;
  menus.open = OpenMenu{token, owner, std::move(picture.entries)};
  return true;
}

}  // namespace

void PresentMenusInPages(ShowMenu show) {
  TheMenus().show = std::move(show);
  kyplat::SetMenuPresenter(&Present);
}

void PickMenuEntry(unsigned token, int index) {
  OpenMenu& open = TheMenus().open;
  if (open.token == 0 || token != open.token) return;
  const OpenMenu picked = std::exchange(open, OpenMenu{});
  if (index < 0 || static_cast<std::size_t>(index) >= picked.entries.size()) return;
  const kyplat::MenuPicture::Entry& entry = picked.entries[static_cast<std::size_t>(index)];
  if (!entry.pickable || !::IsWindow(picked.owner)) return;
  // What the command causes runs from the loop, outside the page's script.
  ::PostMessageW(picked.owner, WM_COMMAND, entry.id, 0);
}

}  // namespace kywebext
