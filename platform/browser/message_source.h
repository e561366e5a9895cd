// Runs the calling thread's window-layer queue from the thread's GLib main
// context: a source that wakes on the queue's wake descriptor and on the
// next timer, so posted messages, sends, painting and timers are handled as
// they come, without polling.
#pragma once

#include <functional>

namespace kybrowser {

// Attaches the source to the thread-default main context of the calling
// thread. pump runs when the queue has something ready (default:
// kyplat::PumpUntilIdle); an exception from it is reported and the loop goes
// on. Answers the source id for DetachMessageSource, 0 on failure.
unsigned AttachMessageSource(std::function<void()> pump = nullptr);
void DetachMessageSource(unsigned id);

}  // namespace kybrowser
