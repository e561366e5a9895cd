// The exported test-control functions of two-way talk.
#include "platform/daded/DaDedTestControl.h"

#include "platform/daded/talk_table.h"

using daded_standin::TalkCounters;
using daded_standin::TalkTable;

extern "C" {

void DaDedTestSetTalkManualPacing(int on) {
  try {
    // Any exception stays here; the C caller gets no result either way.
    TalkTable::Get().SetManualPacing(on != 0);
  } catch (...) {
  }
}

int DaDedTestStepTalk(DaDedHandle talk, int frames) {
  try {
    // A count below 1 steps nothing and returns 0; otherwise the number of talks stepped.
    return frames > 0 ? TalkTable::Get().Step(talk, frames) : 0;
  } catch (...) {
    return 0;
  }
}

int DaDedTestOpenTalkCount(void) { return TalkTable::Get().OpenCount(); }

int DaDedTestGetTalkInfo(DaDedHandle talk, DaDedTestTalkInfo* out) {
  try {
    TalkCounters counters;
    DaDedHandle login = 0;
    bool open = false;
    // Unknown handle: 0, and out is left untouched.
    if (!TalkTable::Get().Info(talk, &counters, &login, &open)) return 0;
    // A null out still returns 1, a check that the handle was started since the reset.
    if (out) {
      *out = DaDedTestTalkInfo{};
      out->login = login;
      out->open = open ? 1 : 0;
      out->framesSent = counters.framesSent;
      out->bytesSent = counters.bytesSent;
      out->sendCalls = counters.sendCalls;
      out->bytesReceived = counters.bytesReceived;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
