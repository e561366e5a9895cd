// Cursor resources of the module, loaded with
// LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(id)). All are 32 x 32:
// 204 the grid's drag cursor; 207 an arrow, hot spot at its tip (0, 0), shown
// over an editor's handle; 208 a pointing hand, hot spot (6, 0), shown inside
// a rule or rectangle that can be moved.
#pragma once

#include "platform/win/input.h"

inline constexpr WORD kDragCursorId = 204;
inline constexpr WORD kHandleCursorId = 207;
inline constexpr WORD kMoveCursorId = 208;

// The module's resource handle; its cursors are declared on first use.
inline HINSTANCE KyVideoResources() {
  static char anchor = 0;
  static const HINSTANCE module = [] {
    const auto handle = reinterpret_cast<HINSTANCE>(&anchor);
    for (WORD id : {kDragCursorId, kHandleCursorId, kMoveCursorId})
      kyplat::AddCursorResource(handle, id);
    return handle;
  }();
  return module;
}
