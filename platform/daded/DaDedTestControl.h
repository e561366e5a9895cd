// Test control of the simulated DaDed library. Not part of the DaDed API:
// only tests (and the development host) call these.
//
// The call log keeps the newest calls, about 256 KiB of them (a process
// that never reads it stays bounded). Pointers handed out by DaDedTestGetCall
// stay valid until DaDedTestClearCalls or DaDedTestReset.
#pragma once

#include "platform/daded/DaDed.h"

#ifdef __cplusplus
extern "C" {
#endif

// Back to the state of a fresh process: every handle stopped (as DaDedRelease
// does), library not started, real-time pacing, profiles = the built-in
// default plus the folder named by KYVIDEO_DEVICES (read again now), call log
// and planned failures and holds cleared.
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

// ---- injection -------------------------------------------------------------------------
// handle: a connection or a live stream. Queued for the handle's own thread,
// delivered after what is already queued (a stream's status codes go before
// its next frame). On a connection, 101 marks it logged in (when it matched
// a profile), 2 and 103-112 mark it logged out. 0 when the handle is unknown.
DADED_API int DaDedTestInjectStatus(DaDedHandle handle, int code);
// The data is copied. Delivered through the message callback (if any).
DADED_API int DaDedTestInjectReport(DaDedHandle login, int type, const void* data,
                                    unsigned int length);
// Blocks until nothing is queued for the handle (connection, stream or
// talk: status codes, stepped frames) and no callback runs (1), or the timeout
// passed (0). Must not be called from the handle's callbacks.
DADED_API int DaDedTestWaitIdle(DaDedHandle handle, unsigned int timeoutMs);

// ---- holding callbacks (race tests) -----------------------------------------------------
// handle: a connection, a live stream or a talk. The next count callbacks of the
// handle stop inside their call, before the user function runs, until
// released. A held callback counts as running: a stop from another thread
// waits for it.
DADED_API int DaDedTestHoldCallbacks(DaDedHandle handle, int count);
DADED_API int DaDedTestWaitHeld(DaDedHandle handle, unsigned int timeoutMs);  // 1 once one is held
DADED_API int DaDedTestReleaseHeld(DaDedHandle handle);
// 1 once a stop call on the handle is waiting for a running callback.
DADED_API int DaDedTestWaitStopWaiting(DaDedHandle handle, unsigned int timeoutMs);

// ---- live stream pacing ------------------------------------------------------------------
// Live streams send at their frame rate in real time. With manual pacing on
// (every stream, also those started later) they send frames only when
// stepped. Off again, they go on from the frame they reached.
DADED_API void DaDedTestSetManualPacing(int on);
// Each stream sends that many more frames now, on its own thread, on top of
// the paced ones. handle: a stream, a connection (all its streams) or 0
// (every stream). Answers the number of streams stepped. Use
// DaDedTestWaitIdle on a stream to wait until they were delivered.
DADED_API int DaDedTestStepStreams(DaDedHandle handle, int frames);
DADED_API int DaDedTestOpenStreamCount(void);  // streams not yet stopped

// ---- planned failures -------------------------------------------------------------------------
// The next count calls of the named function fail (0 or a 0 handle) without
// doing anything (a failed "DaDedStartPreview" starts no stream). They still
// appear in the call log.
DADED_API void DaDedTestFailNext(const char* function, int count);

// The next count library threads (connections, streams, talks) cannot be
// started, as when the process has reached its thread limit.
DADED_API void DaDedTestFailThreadStarts(int count);
// 1 once at most atMost library threads are alive (a thread counts until its
// very end), 0 when the timeout passed first.
DADED_API int DaDedTestWaitThreads(int atMost, unsigned int timeoutMs);
// Each connection's and stream's thread takes at least handleMs to end after
// its last callback, each camera's reader readerMs after its stream was
// stopped (as threads that wait for a core on a busy machine, or a reader
// whose FFmpeg is still at work on what the camera sent). 0 (also
// DaDedTestReset): no longer.
DADED_API void DaDedTestSetThreadEndDelays(unsigned int handleMs, unsigned int readerMs);

// ---- call log
// ---------------------------------------------------------------------------------------
// Calls are logged from the first DaDedTestReset or DaDedTestClearCalls on:
// a process that never uses the test control (the page host, Tessera) keeps
// no log, and so does not grow with every call of a long session.
typedef struct DaDedTestCall {
  uint64_t sequence;  // process-wide order, shared with VaVedi's log
  const char* function;
  int argCount;
  int64_t args[4];  // scalar arguments in order (handles, numbers, *slot values)
  int64_t result;
  const void* record;  // copy of the record argument, or null
  unsigned int recordSize;
  int extraCount;  // copies of data the record points to (password block, payloads)
  const void* extra[4];
  unsigned int extraSize[4];
  int textCount;  // copies of texts the record points to (address, user, ...)
  const char* text[4];
} DaDedTestCall;

// function null = every call.
DADED_API int DaDedTestCallCount(const char* function);
// index-th call of the function (0 = first, -1 = last); 1 when found.
DADED_API int DaDedTestGetCall(const char* function, int index, DaDedTestCall* out);
DADED_API void DaDedTestClearCalls(void);
// Switches the log off (0) as in a process that keeps none, or on again.
DADED_API void DaDedTestKeepCallLog(int on);
// The shared sequence counter; VaVedi takes its numbers here too.
DADED_API uint64_t DaDedTestNextSequence(void);

#ifdef __cplusplus
}  // extern "C"
#endif

// ==== parameter records ====================================================================
// The parameter calls answer from per-device stores (see profiles/README.md,
// "params"). DaDedTestReset also forgets every store, the planned parameter
// failures and the captured sets.
#ifdef __cplusplus
extern "C" {
#endif

typedef struct DaDedTestParamRecords {
  int32_t type;
  uint32_t blockSize;  // 0: no block
  uint32_t itemSize;   // 0: no items
  uint32_t itemCount;
  uint32_t setCount;  // sets of the type that the device took since the reset
} DaDedTestParamRecords;

// The next count parameter calls of that type (every query form and
// DaDedSetParam, on any device) fail (0) without doing anything.
DADED_API void DaDedTestFailParam(int type, int count);
// From now on every parameter query of a logged-in device answers these
// bytes in place of its records (sets are unchanged): the block, then
// itemCount item records (at most as many as an Ex query has room for), each
// cut from the bytes in turn at the size the query asks, zero past their end.
// Null or a negative itemCount: the devices' own records again. Copied.
DADED_API void DaDedTestSetParamAnswer(const void* bytes, unsigned int length, int itemCount);
// The records of the last DaDedSetParam of the type that a device took (any
// device): 1 when there was one. block and the contiguous items are copied as
// far as their capacities reach; info, block and items may be null.
DADED_API int DaDedTestLastParamSet(int type, DaDedTestParamRecords* info, void* block,
                                    unsigned int blockCapacity, void* items,
                                    unsigned int itemsCapacity);
// The records a device (profile name) holds for a type: current (defaults 0)
// or factory defaults (1). 1 when a parameter call reached the device since
// the reset and the device has records of that type.
DADED_API int DaDedTestGetParamRecords(const char* profile, int type, int defaults,
                                       DaDedTestParamRecords* info, void* block,
                                       unsigned int blockCapacity, void* items,
                                       unsigned int itemsCapacity);

#ifdef __cplusplus
}  // extern "C"
#endif

// ==== PTZ =====================================================================================
// DaDedPTZControl answers from the device's preset table (see profiles/README.md,
// "ptz"). DaDedTestReset disarms the holds and releases held calls.
#ifdef __cplusplus
extern "C" {
#endif

// The next count DaDedPTZControl calls (any handle) stop inside the library,
// already logged and not yet answered, until released.
DADED_API void DaDedTestHoldPtz(int count);
DADED_API int DaDedTestWaitPtzHeld(unsigned int timeoutMs);  // 1 once one is held
// Lets every call held now go on; 0 when none was held.
DADED_API int DaDedTestReleasePtz(void);

#ifdef __cplusplus
}  // extern "C"
#endif

// ==== two-way talk ==========================================================================
// A talk (DaDedStartDualtalk, only on a logged-in connection) sends the
// device's audio on its own thread: one frame of DADED_TEST_TALK_FRAME_BYTES
// every DADED_TEST_TALK_FRAME_MS in real time, or only when stepped under
// manual talk pacing; every byte of frame n holds n's low byte. Talk handles
// work with DaDedTestWaitIdle and the holding functions above. Stopping the
// connection, or DaDedRelease, stops its talks; DaDedTestReset forgets them.
#ifdef __cplusplus
extern "C" {
#endif

enum { DADED_TEST_TALK_FRAME_BYTES = 320, DADED_TEST_TALK_FRAME_MS = 40 };

// Manual talk pacing (every talk, also those started later).
DADED_API void DaDedTestSetTalkManualPacing(int on);
// Each talk sends that many more frames now, on its own thread. talk 0:
// every talk. Answers the number of talks stepped.
DADED_API int DaDedTestStepTalk(DaDedHandle talk, int frames);
DADED_API int DaDedTestOpenTalkCount(void);  // talks not yet stopped

typedef struct DaDedTestTalkInfo {
  DaDedHandle login;
  int open;             // not stopped yet
  uint64_t framesSent;  // device audio frames delivered to the callback
  uint64_t bytesSent;
  uint64_t sendCalls;      // DaDedSendDualtalkData calls the talk took
  uint64_t bytesReceived;  // ... and their bytes
} DaDedTestTalkInfo;

// Any talk started since the reset, also a stopped one; 1 when found.
DADED_API int DaDedTestGetTalkInfo(DaDedHandle talk, DaDedTestTalkInfo* out);

#ifdef __cplusplus
}  // extern "C"
#endif

// ==== recordings: search, record play, downloads ===============================================
// What a device recorded comes from its profile ("recordings", see
// profiles/README.md), laid out around the device's current date. Record
// plays and downloads work with DaDedTestWaitIdle and the holding functions
// above; DaDedTestSetManualPacing applies to record plays and downloads too,
// and DaDedTestStepStreams steps record plays (one frame per step) as it
// steps live streams. DaDedTestReset releases held searches, forgets planned
// trouble and unpins the date.
// ==== device log ============================================================================
// DaDedQueryLog answers from the device's "log" (see profiles/README.md, "Device
// log"). DaDedTestReset forgets the planned answer.
#ifdef __cplusplus
extern "C" {
#endif

// The device's current date (0, 0, 0: the machine's local date again).
DADED_API void DaDedTestSetDeviceDate(int year, int month, int day);

// Searches made while holding is on wait unanswered until released, in any
// order: a late answer, or answers out of order.
DADED_API void DaDedTestHoldSearches(int on);
DADED_API int DaDedTestHeldSearchCount(void);
// Answers the index-th held search (0 = the oldest still held); 1 when found.
DADED_API int DaDedTestReleaseSearch(int index);
// The next count searches fail on the device: a month search finds nothing,
// a day search ends with its null record at once.
DADED_API void DaDedTestFailSearches(int count);
// The next search (any device) answers these bytes in place of the device's
// records, cut into DaDedRecordSegment records in turn, the last one zero
// past the end (size 0: nothing found). Each call plans one more search, in
// order; a day search still ends with its null record. Copied.
DADED_API void DaDedTestPlanSearchAnswer(const void* records, unsigned int size);

DADED_API int DaDedTestOpenRecordPlayCount(void);
// The recorded intervals a record play will send (merged, begin and end in
// ms as if UTC), up to capacity pairs; answers the number of intervals, -1
// for an unknown handle.
DADED_API int DaDedTestRecordPlayIntervals(DaDedHandle recordPlay, int64_t* pairs, int capacity);
// The play's speed as last asked by DaDedReqRecordPlayCtrol; -1 when unknown.
DADED_API int DaDedTestRecordPlaySpeed(DaDedHandle recordPlay);

enum {
  DADED_TEST_DOWNLOAD_FAIL = 1,         // ends with FAILED once the percent is reached
  DADED_TEST_DOWNLOAD_STALL = 2,        // stops there: STALLED, then on after a resume
  DADED_TEST_DOWNLOAD_LOSE_DEVICE = 3,  // DEVICE_LOST and FAILED there
};
// Trouble for the next download started (kind 0: none).
DADED_API void DaDedTestPlanDownloadTrouble(int kind, int percent);
DADED_API int DaDedTestResumeDownload(DaDedHandle download);  // 1 when it was stalled
// Under manual pacing a download transfers only when stepped: one chunk of up
// to 64 KiB per step. handle: a download, a login or 0 (every download).
DADED_API int DaDedTestStepDownloads(DaDedHandle handle, int chunks);
DADED_API int DaDedTestOpenDownloadCount(void);
// A stop (also the logout's and the library's end) never waits for a
// download's disk: its writer is left to end the file on its own. How long
// such a writer may get no further before its unfinished file is named in
// the diagnostic log and the library's end waits for it no more; 0: the
// default, 5000 ms, as after DaDedTestReset.
DADED_API void DaDedTestSetDownloadEndWait(unsigned ms);
// Downloads are encoded and written by the video module beside the library,
// loaded by the first one. From now on the module at path (a file of this
// machine) is loaded in its place; null: the one beside the library again,
// as after DaDedTestReset. Without a module a download ends with
// WRITE_ERROR and FAILED.
DADED_API void DaDedTestSetVideoModule(const char* path);
// The next DaDedQueryLog (any device) delivers these size bytes, with the size
// value sizeValue (cut to size), in place of the device's answer; size 0: no
// block at all.
DADED_API void DaDedTestSetNextLogAnswer(const void* block, unsigned int size,
                                         unsigned int sizeValue);

#ifdef __cplusplus
}  // extern "C"
#endif

// ==== remote tests ==========================================================================
// Every test (DaDedRemoteTest, DaDedRemoteTestEx, and the stop command of
// DaDedRemoteTestStopEx) gets a handle and a thread of its own that calls the
// command's callback once with the device's answer (see profiles/README.md,
// "Remote tests"), 100 ms after the start in real time, or when stepped under
// manual pacing, and then ends. A long test (DaDedRemoteTestEx) keeps its
// handle until it is stopped; a connection runs one at a time, a new one
// stopping the one before. Test handles work with DaDedTestWaitIdle and the
// holding functions above. Stopping a connection ends its tests (late ones
// answer then); DaDedRelease and DaDedTestReset end all of them.
#ifdef __cplusplus
extern "C" {
#endif

enum {
  DADED_TEST_REMOTE_ANSWER = 0,   // the device's answer (the default)
  DADED_TEST_REMOTE_TIMEOUT = 1,  // no answer: after the command's timeout, no data
  DADED_TEST_REMOTE_LATE = 2      // the answer comes once the connection is stopped
};

DADED_API void DaDedTestSetRemoteTestManualPacing(int on);
// Lets the answer of that test (0: every test) go now; answers the number of
// tests stepped.
DADED_API int DaDedTestStepRemoteTests(DaDedHandle test);
// The outcome of the next test of that code.
DADED_API void DaDedTestPlanRemoteTest(int code, int outcome);
// The next test of that code answers these bytes (copied; size 0: an empty
// answer) in place of the device's own.
DADED_API void DaDedTestSetRemoteTestAnswer(int code, const void* data, unsigned int size);
DADED_API DaDedHandle DaDedTestLastRemoteTest(void);  // the last test started, 0 before
DADED_API int DaDedTestOpenRemoteTestCount(void);     // not answered yet, or long and not stopped

#ifdef __cplusplus
}  // extern "C"
#endif

// ==== remote upgrade ========================================================================
// An upgrade (DaDedStartRemoteUpgradeEx) reports on a thread of its own, one
// report every 40 ms in real time or only when stepped under manual pacing
// (see profiles/README.md, "Remote upgrade"). Upgrade handles work with
// DaDedTestWaitIdle and the holding functions above.
#ifdef __cplusplus
extern "C" {
#endif

enum {
  DADED_TEST_UPGRADE_FAIL_UPLOAD = 1,  // 396 half-way through the upload
  DADED_TEST_UPGRADE_FAIL_WRITE = 2,   // 397 after 392
  DADED_TEST_UPGRADE_FAIL_CAMERA = 3   // 399 for the first camera
};

DADED_API void DaDedTestSetUpgradeManualPacing(int on);
// That upgrade (0: every upgrade) sends that many more reports now; answers
// the number of upgrades stepped.
DADED_API int DaDedTestStepUpgrade(DaDedHandle upgrade, int reports);
// The next upgrade started fails at that stage.
DADED_API void DaDedTestPlanUpgradeFailure(int stage);
DADED_API DaDedHandle DaDedTestLastUpgrade(void);  // the last upgrade started, 0 before
DADED_API int DaDedTestOpenUpgradeCount(void);     // not stopped yet

typedef struct DaDedTestUpgradeInfo {
  DaDedHandle login;
  int open;      // not stopped yet
  int finished;  // its last report was sent
  uint32_t upgradeType;
  uint32_t channelMask;
  uint32_t timeSleep;
  uint64_t fileSize;
  uint64_t bytesRead;
  int reports;  // reports delivered to the callback
} DaDedTestUpgradeInfo;

// Any upgrade started since the reset; 1 when found.
DADED_API int DaDedTestGetUpgradeInfo(DaDedHandle upgrade, DaDedTestUpgradeInfo* out);

#ifdef __cplusplus
}  // extern "C"
#endif
