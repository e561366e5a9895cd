// A device library's own words for the outcome it reports next on the
// calling thread: why a login it reports as failed failed (already said on
// standard error and in the log, so that the caller adds no line that
// contradicts it), or why it refused a call at once (for the caller's line
// about the request that made the call). The library notes them just before
// the status callback or the call's return; the caller takes them on the
// same thread.
#pragma once

#include <string>

namespace kyplat {

void NoteDeviceWhy(std::string words);
// The words noted on this thread since the last take, cleared; empty when
// none were.
std::string TakeDeviceWhy();

}  // namespace kyplat
