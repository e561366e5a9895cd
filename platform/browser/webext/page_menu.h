// The controls' popup menus on the display. A menu a control tracks is drawn
// as its owner draws it and shown in a window of its own over Tessera's
// view, at the point it opens at in the box of the control whose window
// opened it (its full screen view too), moved inside the view where it
// would leave it. The entry under the mouse lights up, a release on an entry
// picks it (the owner gets the entry's command, as the system's menu sends
// it), and a press beside the menu dismisses it without reaching anything
// under it. One menu is open at a time.
#pragma once

#include <functional>

#include "platform/browser/webext/native_box.h"
#include "platform/gdi/menu_picture.h"

namespace kywebext {

// Where the window tree that `top` heads shows on the display; false when
// no control of the process shows it.
using FindDisplayPlace = std::function<bool(HWND top, DisplayPlace* place)>;
// Makes this process's tracked menus show on the display (once, on the main
// thread).
void PresentMenusOnDisplay(FindDisplayPlace find);
// The open menu of a window tree that goes (its control is released)
// closes without a choice.
void CloseMenuOf(HWND top);
// A key of the person's while a menu is open: Esc closes it without a
// choice and goes no further (nor does its release); true when taken.
bool MenuTakesKey(UINT virtualKey, bool down);

}  // namespace kywebext
