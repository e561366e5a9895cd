// The web process side of the browser: what the frames' bridges share.
#pragma once

#include <cstdint>

namespace kywebext {

// Stacks the windows of a page's controls again once the main loop is back
// from what it runs now (a frame of the page, say): as the page paints
// their boxes, each showing what the ones above leave of it.
void StackPageSoon(std::uint64_t page);

// Makes sure controls still alive when the process ends are released before
// their module's own teardown (call after a control's module was loaded).
void ScheduleReleaseAtExit();

}  // namespace kywebext
