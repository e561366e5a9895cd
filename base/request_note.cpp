/*
 * One note per thread; the setters edit it, and TakeRequestNote swaps in an empty one, readying
 * the thread for its next request.
 */
#include "base/request_note.h"

#include <utility>

namespace {

thread_local RequestNote t_note;

}  // namespace

void NoteRequestDone() { t_note.done = true; }

void NoteRequestRefused(std::string reason) { t_note.reason = std::move(reason); }

void NoteRequestField(std::string problem) {
  if (t_note.field.empty()) t_note.field = std::move(problem);
}

RequestNote TakeRequestNote() { return std::exchange(t_note, RequestNote{}); }
