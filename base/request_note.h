// What a request's handler tells the log beside its reply, whose code the
// protocol fixes: that it did what was asked though the reply reads like a
// refusal (MainType 5 answers Code 3 to the SubTypes without a reply of
// their own), or why it refused, in words with what to check. Noted on the
// request's thread and taken by the request entry once the handler is done.
#pragma once

#include <string>

void NoteRequestDone();
// Words and the names a person needs (a key, a folder), never a secret.
void NoteRequestRefused(std::string reason);
// A field the request needs that is missing or of another type, in words
// (base/request_fields.h notes them): the first one noted is kept.
void NoteRequestField(std::string problem);

struct RequestNote {
  bool done = false;
  std::string reason;  // empty: none given
  std::string field;   // empty: every field it needed was there
};
// The note of the request handled last on this thread, cleared.
RequestNote TakeRequestNote();
