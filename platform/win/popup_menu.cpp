/*
 * Keeps every popup menu in one process-wide table keyed by its handle, which is the address of
 * the heap object the table owns, so a handle stays usable until DestroyMenu erases it. Appends
 * and tracking all work under the table's one mutex. TrackPopupMenu copies the items as the last
 * tracked menu and pops the next queued choice, resolving it to an item id. It then either hands a
 * copy of the items to the presenter outside the lock, answers the id, or posts WM_COMMAND. The
 * kyplat functions fill and clear the choice queue and set the presenter that TrackPopupMenu
 * reads.
 */
#include "platform/win/popup_menu.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

struct HMENU__ {
  std::vector<kyplat::MenuItemInfo> items;
};

namespace {

// A queued answer: an item id, or a place in the menu.
struct Choice {
  bool byPosition = false;
  UINT_PTR value = 0;
};

struct MenuState {
  std::mutex lock;
  kyplat::MenuPresenter presenter = nullptr;
  std::deque<Choice> choices;
  std::vector<kyplat::MenuItemInfo> last;
  std::map<HMENU, std::unique_ptr<HMENU__>> menus;
};

MenuState& Menus() {
  static MenuState* state = new MenuState;  // outlives static destruction order
  return *state;
}

}  // namespace

HMENU CreatePopupMenu() {
  MenuState& s = Menus();
  std::lock_guard lock(s.lock);
  auto menu = std::make_unique<HMENU__>();
  HMENU handle = menu.get();
  s.menus.emplace(handle, std::move(menu));
  return handle;
}

static BOOL Append(HMENU menu, kyplat::MenuItemInfo item) {
  MenuState& s = Menus();
  std::lock_guard lock(s.lock);
  auto it = s.menus.find(menu);
  if (it == s.menus.end()) return FALSE;
  it->second->items.push_back(std::move(item));
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  kyplat::MenuItemInfo item;
  item.flags = flags;
  item.id = id;
  // Text is kept only for plain items: owner-drawn and separator items get an empty text even when
  // one is passed.
  if (text != nullptr && (flags & (MF_OWNERDRAW | MF_SEPARATOR)) == 0) item.text = text;
  return Append(menu, std::move(item));
}

BOOL AppendMenuItemData(HMENU menu, UINT flags, UINT_PTR id, const void* itemData) {
  kyplat::MenuItemInfo item;
  // Forcing MF_OWNERDRAW makes the item carry itemData in place of text, whatever flags the caller
  // passed.
  item.flags = flags | MF_OWNERDRAW;
  item.id = id;
  item.itemData = itemData;
  return Append(menu, std::move(item));
}

BOOL DestroyMenu(HMENU menu) {
  MenuState& s = Menus();
  std::lock_guard lock(s.lock);
  // An unknown or already destroyed handle answers FALSE; erasing frees the HMENU__ and its items,
  // so the handle must not be used afterwards.
  return s.menus.erase(menu) != 0 ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  UINT_PTR chosen = 0;
  kyplat::MenuPresenter presenter = nullptr;
  std::vector<kyplat::MenuItemInfo> shown;
  {
    MenuState& s = Menus();
    std::lock_guard lock(s.lock);
    auto it = s.menus.find(menu);
    if (it == s.menus.end()) return FALSE;
    s.last = it->second->items;
    // The presenter is taken only when nothing is queued, so any queued choice, even a dismissing
    // 0, wins over showing the menu.
    if (s.choices.empty() && s.presenter && !(flags & TPM_RETURNCMD)) {
      presenter = s.presenter;
      shown = it->second->items;
    }
    // With nothing queued, wanted stays {false, 0}, and value 0 matches no item, so chosen stays 0
    // and the menu counts as dismissed.
    Choice wanted;
    if (!s.choices.empty()) {
      wanted = s.choices.front();
      s.choices.pop_front();
    }
    UINT_PTR place = 0;
    // Separators are skipped for both kinds of choice. For example, with items A (id 5), a
    // separator and B (id 9), QueueMenuChoiceAt(2) counts A as 1 and B as 2 and picks 9, the same
    // item QueueMenuChoice(9) picks by id.
    for (const auto& item : it->second->items) {
      if ((item.flags & MF_SEPARATOR) != 0) continue;
      ++place;
      const UINT_PTR key = wanted.byPosition ? place : item.id;
      if (wanted.value != 0 && key == wanted.value) chosen = item.id;
    }
  }
  // The presenter draws the items through their owner: no lock held.
  if (presenter) return presenter(shown, POINT{x, y}, owner) ? TRUE : FALSE;
  // With TPM_RETURNCMD the id itself is the BOOL answer, 0 when dismissed.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // Posted rather than sent, so the owner handles the command later from its queue, after
  // TrackPopupMenu has returned.
  if (chosen != 0 && owner != nullptr) PostMessageW(owner, WM_COMMAND, chosen, 0);
  return TRUE;
}

namespace kyplat {

void QueueMenuChoice(UINT_PTR id) {
  MenuState& s = Menus();
  std::lock_guard lock(s.lock);
  s.choices.push_back(Choice{false, id});
}

void QueueMenuChoiceAt(std::size_t position) {
  MenuState& s = Menus();
  std::lock_guard lock(s.lock);
  s.choices.push_back(Choice{true, position});
}

void ClearMenuChoices() {
  MenuState& s = Menus();
  std::lock_guard lock(s.lock);
  s.choices.clear();
}

void SetMenuPresenter(MenuPresenter presenter) {
  MenuState& s = Menus();
  std::lock_guard lock(s.lock);
  s.presenter = presenter;
}

std::vector<MenuItemInfo> LastTrackedMenu() {
  MenuState& s = Menus();
  std::lock_guard lock(s.lock);
  return s.last;
}

}  // namespace kyplat
