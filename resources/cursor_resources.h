// Cursor resources of the module, loaded with
// LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(id)). All are 32 x 32:
// 204 the grid's drag cursor; 207 an arrow, hot spot at its tip (0, 0), shown
// over an editor's handle; 208 a pointing hand, hot spot (6, 0), shown inside
// a rule or rectangle that can be moved.
#pragma once

#include <initializer_list>

#include "platform/win/input.h"

inline constexpr WORD kDragCursorId = 204;
inline constexpr WORD kHandleCursorId = 207;
inline constexpr WORD kMoveCursorId = 208;

// The module's resource handle; its cursors are declared on first use.
inline HINSTANCE KyVideoResources() {
  static char anchor = 0;
  static const HINSTANCE module = [] {
    const auto handle = reinterpret_cast<HINSTANCE>(&anchor);
    // The standard shapes nearest to each, for hosts that show no others.
    kyplat::AddCursorResource(handle, kDragCursorId, IDC_SIZEALL);
    kyplat::AddCursorResource(handle, kHandleCursorId, IDC_ARROW);
    kyplat::AddCursorResource(handle, kMoveCursorId, IDC_HAND);
    return handle;
  }();
  return module;
}
