// Shows window trees of the window layer in windows of the display, from a
// thread and a connection of its own, so that a busy page holds no picture
// back: each change of a window (the layer's paint hook, on any thread) is
// composed from the layer's images and put on the display, only the parts
// that changed, in bands through a few small strips of memory the display
// shares; a change counts as shown once the display has put it. It never
// waits for a paint: a part still being painted (its window waits to paint,
// or a paint of it is under way on another thread) is left, alone, and put
// when the paint hook tells that the paint ended; every other part goes on.
// The presenter keeps no picture of its own: a tree holds its windows'
// images while its picture is visible, and none while it is not (the layer
// drops them and the windows paint anew when it shows again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/browser/webext/native_display.h"

namespace kywebext {

struct PresenterStats {
  std::uint64_t changes = 0;  // window changes marked (a window drawn)
  std::uint64_t shown = 0;    // of them, those the display has put (a change of a
                              // window still being painted waits, and counts once)
  std::uint64_t puts = 0;     // parts of pictures put
  std::uint64_t busyUs = 0;   // processor time of the presenter's thread
  // From a window's first change not yet shown to the display having put it.
  std::uint64_t latencyUs = 0;
  std::uint64_t latencyMaxUs = 0;
  // Changes by latency: entry i counts those of i to i + 1 quarters of a
  // millisecond, the last one (a second) also all longer ones.
  static constexpr std::size_t kLatencyBuckets = 4000;
  static constexpr std::uint64_t kLatencyBucketUs = 250;
  std::vector<std::uint64_t> latencyCounts = std::vector<std::uint64_t>(kLatencyBuckets);
};

// Starts the presenter on the display of that name; while it runs, later
// calls answer true. False when the display cannot be opened or takes no
// pictures of 32-bit pixels. A presenter that lost its display (said once
// on standard error and in the diagnostic log) drops its pictures and runs
// no more; a later call starts it again, on the display it names.
bool StartPresenter(const std::string& display);
// Shows the tree of the window `shown` (from its client origin, one to one)
// in `window` from now on, while `visible`; answers a key for the calls
// below. The tree holds pictures only while visible.
int AddPicture(HWND shown, NativeWindow window, bool visible);
// The same picture shows another tree or in another window, or hides. True
// when the tree shows anew and its windows wait for their paints: run them
// before `window` shows, for a picture whole at once.
bool ShowPicture(int key, HWND shown, NativeWindow window, bool visible);
// Composes the whole picture again: its windows moved, came or went.
void RepaintPicture(int key);
void RemovePicture(int key);
// Waits (at most timeoutMs) until what the windows drew so far is on the
// display; false at once when no presenter runs.
bool FlushPictures(unsigned timeoutMs);
PresenterStats GetPresenterStats();

}  // namespace kywebext
