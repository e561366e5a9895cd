// The one thread that does the work of the process's own settings files
// (reading, writing and syncing them), so that a disk that stops answering
// (a network share gone, a FUSE file system that hangs) holds no request:
// its caller either waits for nothing or waits a bounded time and goes on.
// Jobs run one at a time in the order queued.
#pragma once

#include <functional>
#include <string>

namespace kyplat {

// How long a caller whose answer depends on a settings file waits for its
// job: as long as a snapshot waits for its disk.
constexpr unsigned kSettingsWaitMs = 5000;
// How long the library's end waits for jobs that get no further, as for the
// other writers.
constexpr unsigned kSettingsEndWaitMs = 5000;

// Queues work on that file. A saving job (supersedes) that was queued
// earlier for the same file and has not begun yet is dropped: the newest
// copy wins, and nothing older is written after it. False when the system
// refused a thread (nothing was queued).
bool QueueSettingsWork(const std::string& file, std::function<void()> work, bool supersedes);

// Waits until every job queued so far has run (true), or until none ended
// for stallMs (false): a job at a disk that does not answer is waited for
// no longer.
bool WaitSettingsWork(unsigned stallMs);

// The library's end: waits as WaitSettingsWork does, then ends the thread;
// a thread left at a disk that does not answer keeps the library loaded. A
// later job starts a new thread.
void EndSettingsWriter(unsigned stallMs = kSettingsEndWaitMs);

}  // namespace kyplat
