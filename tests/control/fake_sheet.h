// A stand-in spreadsheet application for the export tests: an in-process
// automation server whose objects log every member call.
#pragma once

#include "platform/com/activation.h"
#include "platform/com/com.h"

inline constexpr CLSID CLSID_FakeSheet{
    0x7B1D4E21, 0x5C3A, 0x4E6F, {0x8D, 0x12, 0x3A, 0x9C, 0x44, 0x0B, 0x61, 0x2E}};

extern "C" {
// Forgets the log; calls of the member named fail (E_FAIL) from now on
// (null: none fails).
KYCOM_EXPORT void FakeSheetReset(const char* failingMember);
// One line per call, e.g. "put App.Visible I4 0", valid until the next call.
KYCOM_EXPORT const char* FakeSheetLog();
// Objects and factories of the server still alive.
KYCOM_EXPORT long FakeSheetLiveObjects();
}
