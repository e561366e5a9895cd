// Test control of the simulated VaVedi library. Not part of the VaVedi API.
//
// Pointers handed out by VaVediTestGetCall stay valid until
// VaVediTestClearCalls or VaVediTestReset.
#pragma once

#include "platform/vavedi/VaVedi.h"

extern "C" {

// Back to a fresh process: instances destroyed, library not started, local
// player volume back to its default, call log and planned failures cleared.
VAVEDI_API void VaVediTestReset(void);
VAVEDI_API int VaVediTestIsInitialized(void);
// Folder of the last successful VaVediInitPlayLib (zero-terminated, cut to
// size); answers its full length, or -1 when the library is not started.
VAVEDI_API int VaVediTestGetInitFolder(char* buffer, unsigned int size);

// The next count calls of the named function fail without doing anything
// (VaVediInitPlayLib then answers VAVEDI_E_FAIL). They still appear in the log.
VAVEDI_API void VaVediTestFailNext(const char* function, int count);

typedef struct VaVediTestCall {
  uint64_t sequence;    // process-wide order, shared with DaDed's log when loaded
  const char* function;
  int argCount;
  int64_t args[6];      // scalar arguments in order (handles, numbers)
  int64_t result;
  const char* text;     // copy of a text argument (folder, path), or null
} VaVediTestCall;

// function null = every call.
VAVEDI_API int VaVediTestCallCount(const char* function);
// index-th call of the function (0 = first, -1 = last); 1 when found.
VAVEDI_API int VaVediTestGetCall(const char* function, int index, VaVediTestCall* out);
VAVEDI_API void VaVediTestClearCalls(void);

VAVEDI_API int VaVediTestInstanceCount(void);
VAVEDI_API int VaVediTestInstanceKind(VaVediHandle instance);  // 0 when there is none
// 1 and the instance's volume (VaVediSetPlayVolume_s) when it exists.
VAVEDI_API int VaVediTestInstanceVolume(VaVediHandle instance, int* volume);

}  // extern "C"
