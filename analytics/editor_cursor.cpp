/*
 * Maps each editor cursor shape to a handle: two come from the module's own resources and the
 * others are system cursors, with kArrow falling through to the arrow. CursorClip confines the
 * cursor to a window's client rectangle on the screen and releases only its own confinement.
 */
#include "analytics/editor_cursor.h"

#include "platform/win/input.h"
#include "resources/cursor_resources.h"

HCURSOR EditorCursorHandle(EditorCursor cursor) {
  switch (cursor) {
    case EditorCursor::kHandle:
      return LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kHandleCursorId));
    case EditorCursor::kMove:
      return LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kMoveCursorId));
    case EditorCursor::kSizeNWSE:
      return LoadCursorW(nullptr, IDC_SIZENWSE);
    case EditorCursor::kSizeNESW:
      return LoadCursorW(nullptr, IDC_SIZENESW);
    case EditorCursor::kSizeWE:
      return LoadCursorW(nullptr, IDC_SIZEWE);
    case EditorCursor::kSizeNS:
      return LoadCursorW(nullptr, IDC_SIZENS);
    case EditorCursor::kSizeAll:
      return LoadCursorW(nullptr, IDC_SIZEALL);
    case EditorCursor::kCross:
      return LoadCursorW(nullptr, IDC_CROSS);
    case EditorCursor::kArrow:
      break;
  }
  // Any value not listed also gets the arrow.
  return LoadCursorW(nullptr, IDC_ARROW);
}

void ShowEditorCursor(EditorCursor cursor) { SetCursor(EditorCursorHandle(cursor)); }

void CursorClip::Confine(HWND window) {
  RECT client{};
  // A window that is null or has no client rectangle leaves the cursor free and m_confined false.
  if (!window || !::GetClientRect(window, &client)) return;
  // The page has no frame: its window rectangle is its client area.
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  const RECT screen{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  // The flag is set only when the clip took effect, so Free never releases a clip that was not
  // made here.
  if (ClipCursor(&screen)) m_confined = true;
}

void CursorClip::Free() {
  if (!m_confined) return;
  // The flag is cleared before the release, so a second Free does nothing.
  m_confined = false;
  ClipCursor(nullptr);
}
