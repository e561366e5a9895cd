// The web process side of the browser: what the frames' bridges share.
#pragma once

namespace kywebext {

// Makes sure controls still alive when the process ends are released before
// their module's own teardown (call after a control's module was loaded).
void ScheduleReleaseAtExit();

}  // namespace kywebext
