// The web process side of the browser: what the frames' bridges share.
#pragma once

#include <cstdint>

namespace kywebext {

// Stacks the windows of a page's controls as the page paints their boxes,
// each showing what the ones above leave of it: now, or once the main loop
// is back from what it runs now.
void StackPage(std::uint64_t page);
void StackPageSoon(std::uint64_t page);

// Makes sure controls still alive when the process ends are released before
// their module's own teardown (call after a control's module was loaded).
void ScheduleReleaseAtExit();

}  // namespace kywebext
