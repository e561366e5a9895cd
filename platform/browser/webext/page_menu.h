// The controls' popup menus in the page. A menu a control tracks is drawn
// as its owner draws it and shown over the page at the point it opens at,
// in the box of the control whose window opened it (its full screen view
// too); the entry the person picks becomes the owner's command, as the
// system's menu would send it. One menu is open at a time.
#pragma once

#include <jsc/jsc.h>

#include <array>
#include <functional>

#include "platform/gdi/menu_picture.h"

namespace kywebext {

// Shows the picture where the owner's control is; false when no page has
// that control.
using ShowMenu =
    std::function<bool(HWND owner, POINT at, const kyplat::MenuPicture& picture, unsigned token)>;
// Makes this process's tracked menus go to pages (once, on the main thread).
void PresentMenusInPages(ShowMenu show);
// The picture as the page's script takes it: the plain and the highlighted
// pixels (Uint8ClampedArray, RGBA rows) and the entries ({top, bottom,
// pickable}), new values of the context.
std::array<JSCValue*, 3> MenuPictureValues(JSCContext* context, const kyplat::MenuPicture& picture);
// The person picked the entry at `index` of the menu `token`, or dismissed
// it (-1): the owner gets the entry's command. A menu that is no longer the
// open one, or an entry that cannot be picked, changes nothing.
void PickMenuEntry(unsigned token, int index);

}  // namespace kywebext
