/*
 * Applies the cursor shape a point-rule editor asks for, and clips the cursor to a page on the
 * screen until FreeCursorConfinement lifts the clip.
 */
#include "analytics/point_rule_cursor.h"

#include "platform/win/input.h"
#include "resources/cursor_resources.h"

void ShowEditorCursor(EditorCursor cursor) {
  switch (cursor) {
    case EditorCursor::kKeep:
      return;
    case EditorCursor::kArrow:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return;
    case EditorCursor::kHandle:
      SetCursor(LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kHandleCursorId)));
      return;
    case EditorCursor::kMove:
      SetCursor(LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kMoveCursorId)));
      return;
  }
}

void ConfineCursorToPage(HWND page) {
  // The page has no frame: its window is its client area.
  RECT client{};
  if (!page || !::GetClientRect(page, &client)) return;
  POINT origin{0, 0};
  if (!ClientToScreen(page, &origin)) return;
  // GetClientRect gives left and top as 0, so right and bottom are the width and height added to
  // the screen origin.
  const RECT screen{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  ClipCursor(&screen);
}

void FreeCursorConfinement() { ClipCursor(nullptr); }
