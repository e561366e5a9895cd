// The web process side of the browser: what the frames' bridges share.
#pragma once

namespace kywebext {

// Asks for the changed control pictures to be handed to their pages soon
// (any thread; several requests before the next presentation make one).
void RequestPresent();
// Makes sure controls still alive when the process ends are released before
// their module's own teardown (call after a control's module was loaded).
void ScheduleReleaseAtExit();

}  // namespace kywebext
