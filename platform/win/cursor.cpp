// Cursor shapes: the standard cursors and the cursor resources modules
// declare, shared and never destroyed, and the one shape shown.
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/win/input.h"

struct HCURSOR__ {
  HINSTANCE module = nullptr;  // null for a standard cursor
  WORD id = 0;
  WORD look = 0;  // the standard cursor it is or resembles
};

namespace {

constexpr WORD kStandardIds[] = {32512, 32513, 32514, 32515, 32516, 32642,
                                 32643, 32644, 32645, 32646, 32648, 32649};

struct CursorTable {
  std::mutex mutex;
  HCURSOR__ standard[std::size(kStandardIds)];
  std::map<std::pair<HINSTANCE, WORD>, std::unique_ptr<HCURSOR__>> resources;
  HCURSOR current = nullptr;

  CursorTable() {
    for (std::size_t i = 0; i < std::size(kStandardIds); ++i)
      standard[i].id = standard[i].look = kStandardIds[i];
    current = &standard[0];  // the arrow
  }
};

// Never destroyed: windows may set cursors while statics are torn down.
CursorTable& Cursors() {
  static CursorTable* table = new CursorTable;
  return *table;
}

// A numeric resource name; strings name no cursor here.
bool NumericName(LPCWSTR name, WORD* id) {
  const auto value = reinterpret_cast<std::uintptr_t>(name);
  if (value == 0 || value > 0xFFFF) return false;
  *id = static_cast<WORD>(value);
  return true;
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
  WORD id = 0;
  if (!NumericName(name, &id)) return nullptr;
  CursorTable& t = Cursors();
  std::lock_guard lock(t.mutex);
  if (!module) {
    for (HCURSOR__& c : t.standard)
      if (c.id == id) return &c;
    return nullptr;
  }
  auto it = t.resources.find({module, id});
  return it == t.resources.end() ? nullptr : it->second.get();
}

HCURSOR SetCursor(HCURSOR cursor) {
  CursorTable& t = Cursors();
  std::lock_guard lock(t.mutex);
  return std::exchange(t.current, cursor);
}

HCURSOR GetCursor() {
  CursorTable& t = Cursors();
  std::lock_guard lock(t.mutex);
  return t.current;
}

HCURSOR kyplat::AddCursorResource(HINSTANCE module, WORD id, LPCWSTR lookAlike) {
  WORD look = 0;
  if (!module || !NumericName(lookAlike, &look) ||
      std::find(std::begin(kStandardIds), std::end(kStandardIds), look) == std::end(kStandardIds))
    return nullptr;
  CursorTable& t = Cursors();
  std::lock_guard lock(t.mutex);
  std::unique_ptr<HCURSOR__>& slot = t.resources[{module, id}];
  if (!slot) slot = std::make_unique<HCURSOR__>(HCURSOR__{module, id, look});
  slot->look = look;
  return slot.get();
}

WORD kyplat::StandardCursorLook(HCURSOR cursor) {
  if (!cursor) return 0;
  CursorTable& t = Cursors();
  std::lock_guard lock(t.mutex);  // a later declaration may change a resource's look
  return cursor->look;
}
