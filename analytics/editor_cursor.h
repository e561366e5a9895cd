// The cursors of the editors and the confinement of the cursor to an editor
// page while its button is down. Cursor calls go to the window layer: make
// them on the UI thread, outside any lock the render thread takes.
#pragma once

#include <cstdint>

#include "platform/win/input.h"

enum class EditorCursor : uint8_t {
  kArrow,     // the standard arrow
  kHandle,    // module cursor 207: over a point's handle
  kMove,      // module cursor 208: inside a rule that can be moved
  kSizeNWSE,  // top-left and bottom-right resize zones
  kSizeNESW,  // top-right and bottom-left
  kSizeWE,    // left and right edges
  kSizeNS,    // top and bottom edges
  kSizeAll,   // a rectangle being moved
  kCross,     // a rectangle being drawn
};

// Shows the cursor from now on (SetCursor with the loaded cursor).
void ShowEditorCursor(EditorCursor cursor);
// The cursor handle shown for the shape (the same handle every time).
HCURSOR EditorCursorHandle(EditorCursor cursor);

// Keeps the cursor inside one window while a press lasts. Frees only a
// confinement it made itself, and frees it when it goes, so a page that is
// hidden or destroyed during a press leaves the cursor free.
class CursorClip {
 public:
  CursorClip() = default;
  ~CursorClip() { Free(); }
  CursorClip(const CursorClip&) = delete;
  CursorClip& operator=(const CursorClip&) = delete;

  // Confines the cursor to the window's rectangle on the screen.
  void Confine(HWND window);
  void Free();
  bool Confined() const { return m_confined; }

 private:
  bool m_confined = false;
};
