// The cursor of a point-rule editor page: which shape its mouse handlers ask
// for, and the confinement of the cursor to the page while the button is down.
#pragma once

#include <cstdint>

#include "platform/win/win32.h"

enum class EditorCursor : uint8_t {
  kKeep,    // leave the cursor as it is
  kArrow,   // the standard arrow
  kHandle,  // resource 207, over a point's handle
  kMove,    // resource 208, inside a rule that can be moved
};

// Shows the cursor (kKeep does nothing).
void ShowEditorCursor(EditorCursor cursor);
// Keeps the cursor inside the page's window on the screen.
void ConfineCursorToPage(HWND page);
void FreeCursorConfinement();
