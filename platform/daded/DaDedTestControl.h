// Test control of the simulated DaDed library. Not part of the DaDed API:
// only tests (and the development host) call these.
//
// Pointers handed out by DaDedTestGetCall stay valid until
// DaDedTestClearCalls or DaDedTestReset.
#pragma once

#include "platform/daded/DaDed.h"

#ifdef __cplusplus
extern "C" {
#endif

// Back to the state of a fresh process: every handle stopped (as DaDedRelease
// does), library not started, profiles = the built-in default plus the
// folder named by KYVIDEO_DEVICES (read again now), call log and planned
// failures and holds cleared.
DADED_API void DaDedTestReset(void);
DADED_API int DaDedTestIsInitialized(void);
DADED_API int DaDedTestOpenHandleCount(void);  // connections not yet stopped

// ---- profiles (JSON, see platform/daded/profiles/README.md) ----------------------
// Adds or replaces (same "name") a profile. 1 on success; on failure 0 and a
// message in error (may be null).
DADED_API int DaDedTestAddProfile(const char* jsonText, char* error, unsigned int errorSize);
DADED_API int DaDedTestRemoveProfile(const char* name);
// Loads every *.json file of a folder; answers the number loaded.
DADED_API int DaDedTestLoadProfileFolder(const char* folder);
// Writes the stored JSON text of a profile (zero-terminated, cut to size);
// answers the full length, or -1 when there is no such profile.
DADED_API int DaDedTestGetProfileJson(const char* name, char* buffer, unsigned int size);

// ---- injection into a connection ------------------------------------------------------
// Queued for the connection's own thread, delivered after what is already
// queued. 101 marks the connection logged in (when it matched a profile),
// 2 and 103-112 mark it logged out. 0 when the handle is unknown.
DADED_API int DaDedTestInjectStatus(DaDedHandle login, int code);
// The data is copied. Delivered through the message callback (if any).
DADED_API int DaDedTestInjectReport(DaDedHandle login, int type, const void* data,
                                    unsigned int length);
// Blocks until the connection's queue is empty and no callback runs (1), or
// the timeout passed (0). Must not be called from the connection's callbacks.
DADED_API int DaDedTestWaitIdle(DaDedHandle login, unsigned int timeoutMs);

// ---- holding callbacks (race tests) -----------------------------------------------------
// The next count callbacks of the connection stop inside their call, before
// the user function runs, until released. A held callback counts as running:
// a stop from another thread waits for it.
DADED_API int DaDedTestHoldCallbacks(DaDedHandle login, int count);
DADED_API int DaDedTestWaitHeld(DaDedHandle login, unsigned int timeoutMs);  // 1 once one is held
DADED_API int DaDedTestReleaseHeld(DaDedHandle login);
// 1 once a stop call on the connection is waiting for a running callback.
DADED_API int DaDedTestWaitStopWaiting(DaDedHandle login, unsigned int timeoutMs);

// ---- planned failures -------------------------------------------------------------------------
// The next count calls of the named function fail (0 or a 0 handle) without
// doing anything. They still appear in the call log.
DADED_API void DaDedTestFailNext(const char* function, int count);

// ---- call log ---------------------------------------------------------------------------------------
typedef struct DaDedTestCall {
  uint64_t sequence;        // process-wide order, shared with VaVedi's log
  const char* function;
  int argCount;
  int64_t args[4];          // scalar arguments in order (handles, numbers, *slot values)
  int64_t result;
  const void* record;       // copy of the record argument, or null
  unsigned int recordSize;
  int extraCount;           // copies of data the record points to (password block, payloads)
  const void* extra[4];
  unsigned int extraSize[4];
  int textCount;            // copies of texts the record points to (address, user, ...)
  const char* text[4];
} DaDedTestCall;

// function null = every call.
DADED_API int DaDedTestCallCount(const char* function);
// index-th call of the function (0 = first, -1 = last); 1 when found.
DADED_API int DaDedTestGetCall(const char* function, int index, DaDedTestCall* out);
DADED_API void DaDedTestClearCalls(void);
// The shared sequence counter; VaVedi takes its numbers here too.
DADED_API uint64_t DaDedTestNextSequence(void);

#ifdef __cplusplus
}  // extern "C"
#endif
