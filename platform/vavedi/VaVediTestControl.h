// Test control of the simulated VaVedi library. Not part of the VaVedi API.
//
// The call log keeps the newest calls, about 256 KiB of them (a process
// that never reads it stays bounded). Pointers handed out by
// VaVediTestGetCall stay valid until VaVediTestClearCalls or VaVediTestReset.
#pragma once

#include "platform/vavedi/VaVedi.h"

extern "C" {

// Back to a fresh process: instances destroyed (their rendering stopped),
// library not started, local player volume back to its default, rendering
// on, no limit to the recordings' disk, call log and planned failures
// cleared.
VAVEDI_API void VaVediTestReset(void);
VAVEDI_API int VaVediTestIsInitialized(void);
// Folder of the last successful VaVediInitPlayLib (zero-terminated, cut to
// size); answers its full length, or -1 when the library is not started.
VAVEDI_API int VaVediTestGetInitFolder(char* buffer, unsigned int size);

// The next count calls of the named function fail without doing anything
// (VaVediInitPlayLib then answers VAVEDI_E_FAIL). They still appear in the log.
VAVEDI_API void VaVediTestFailNext(const char* function, int count);
// The next count library threads (render threads of VaVediStartPlay, also
// through a group, and microphones) cannot be started, as when the process
// has reached its thread limit: the call answers VAVEDI_E_FAIL and nothing
// plays.
VAVEDI_API void VaVediTestFailThreadStarts(int count);

typedef struct VaVediTestCall {
  uint64_t sequence;  // process-wide order, shared with DaDed's log when loaded
  const char* function;
  int argCount;
  int64_t args[6];  // scalar arguments in order (handles, numbers)
  int64_t result;
  const char* text;  // copy of a text argument (folder, path), or null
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

// ---- playing ---------------------------------------------------------------------------------
// What an instance holds and has done. VaVediInputNetFrame runs per frame and
// is not entered in the call log; its outcomes are counted here.
typedef struct VaVediTestInstanceInfo {
  int kind;
  int volume;
  int playing;  // between VaVediStartPlay and VaVediStopPlay
  int soundOpen;
  int cushionOn;
  int cushionValue;
  int keepAspect;
  HWND playWindow;
  HWND noticeWindow;
  UINT noticeMessage;
  void* noticeUser;
  VaVediDrawCallback drawCallback;
  void* drawUser;
  unsigned int bufferedFrames;
  unsigned int bufferCapacity;  // frames
  uint64_t framesTaken;         // VaVediInputNetFrame answered 0
  uint64_t framesFull;          // ... answered VAVEDI_E_BUFFER_FULL
  uint64_t framesRefused;       // ... failed (stopped instance, no data)
  uint64_t framesRendered;      // decoded and shown
  uint64_t framesDropped;       // did not decode (not one whole frame)
  uint64_t framesDrawn;         // test card drawn into the play window
  uint64_t drawCalls;           // draw callbacks made
  uint64_t noticesPosted;
  int hasFrame;  // a frame was decoded; the last one:
  uint32_t lastChannel;
  uint32_t lastFrameNumber;
  uint64_t lastTimeStampMs;
  const void* lastInputData;  // data pointer of the last VaVediInputNetFrame
  int playMode;               // last VaVediSetPlayMode (1 before any)
  int playModeParam;
  uint64_t framesSkipped;  // passed by the play clock without being shown
  int ended;               // a record instance showed its end of stream
  int inGroup;
  // A camera's pictures drawn into the play window, each from its frame's
  // arrival (the time in its header) to the end of its drawing: how many,
  // their mean and the 99th percentile of the last 4096, in microseconds.
  uint64_t pictureLatencies;
  uint64_t pictureLatencyMeanUs;
  uint64_t pictureLatencyP99Us;
} VaVediTestInstanceInfo;

// 1 when the instance exists.
VAVEDI_API int VaVediTestGetInstanceInfo(VaVediHandle instance, VaVediTestInstanceInfo* out);
// Forgets the picture latencies measured so far; 1 when the instance exists.
VAVEDI_API int VaVediTestClearPictureLatencies(VaVediHandle instance);
// Play buffer size in frames (at least 1); 1 when the instance exists.
VAVEDI_API int VaVediTestSetBufferCapacity(VaVediHandle instance, unsigned int frames);
// Blocks until the instance rendered, dropped or skipped count frames in all
// (1), or the timeout passed or the instance is gone (0).
VAVEDI_API int VaVediTestWaitFramesDone(VaVediHandle instance, uint64_t count,
                                        unsigned int timeoutMs);
// 1 once a VaVediStopPlay or VaVediDestroyPlayInstance of the instance waits
// for its render thread to end (a render or draw callback still running).
VAVEDI_API int VaVediTestWaitStopWaiting(VaVediHandle instance, unsigned int timeoutMs);
// Makes the instance post a notice (VAVEDI_NOTICE_*) to its callback window
// as it does by itself; 1 when posted.
VAVEDI_API int VaVediTestPostNotice(VaVediHandle instance, int notice);
// With rendering off (every instance) VaVediInputNetFrame copies, decodes and
// counts each frame at once and nothing is drawn: for measuring the frame
// path without the drawing. VaVediTestReset switches it on again.
VAVEDI_API void VaVediTestSetRenderOff(int off);
// With moving pictures on (every instance) each card is drawn over a picture
// whose every pixel differs from the frame before, as real video's do: for
// measuring what showing video costs, which the cards' small changes hide.
// The cards' lines and bands stay readable. VAVEDI_TEST_MOVING_PICTURES=1 in
// the environment switches it on from the start; VaVediTestReset off.
VAVEDI_API void VaVediTestSetMovingPictures(int on);

// ---- the play clock of record instances and groups ------------------------------------------
// Real time by default. With the manual clock on (every instance; it starts
// at 0) it moves only by VaVediTestAdvanceClock. VaVediTestReset switches
// it off.
VAVEDI_API void VaVediTestSetManualClock(int on);
VAVEDI_API void VaVediTestAdvanceClock(unsigned int ms);
// Blocks until the instance (a group: each member) has shown every frame its
// clock has reached, on its render thread (1), or the timeout passed (0).
VAVEDI_API int VaVediTestWaitCaughtUp(VaVediHandle instance, unsigned int timeoutMs);
// One tick of the instance's clock (a group: the group's clock), on the
// calling thread, as the render threads run it; 1 when the instance has a
// clock (for measuring).
VAVEDI_API int VaVediTestTickClock(VaVediHandle instance);

// ---- on-screen text, local recording, snapshots ------------------------------------------
// VaVediSetOsdString items are drawn over every card in their colour, from
// their rectangle's top-left corner, and read back with
// VaVediGetAllOsdstring. A local recording whose name ends in ".avi" or
// ".mp4" (any case) is real video of that container: the card of every
// frame taken from then on, at the frame's size, encoded as MPEG-4 Part 2
// on the recording's own thread (AVI at the stream's first frame step as
// its constant rate; MP4 as a fragment per frame, each lasting until the
// next frame's time). Any other name gets every frame taken, as received.
// A second start ends the first recording, then begins the new file.
// VaVediCapturePicture writes the play window's picture as a PNG whatever
// the extension, and fails before the first decoded frame. Paths like
// "D:\a\b" go through the drive table of the window layer.

// The disk of local recordings: they may write that many more bytes in all,
// then a write fails as on a full disk, after writing what still fits (the
// recording ends, VaVedi.h). -1 (also after VaVediTestReset): no limit.
VAVEDI_API void VaVediTestSetRecordSpace(int64_t bytes);
// Blocks until the instance's local recording has written every frame it
// took, or ended on a failed write and posted its notice (1); 0 after the
// timeout or when there is no such instance. 1 at once without a recording.
VAVEDI_API int VaVediTestWaitRecordWritten(VaVediHandle instance, unsigned int timeoutMs);
// Blocks until the file of every recording that ended (a stop, a second
// start, its instance's destroy) is closed and its notice posted (1); 0
// after the timeout.
VAVEDI_API int VaVediTestWaitRecordsClosed(unsigned int timeoutMs);
// For the next ms milliseconds no recording's thread writes or closes
// anything: frames wait for it (at most 50 each, the newest then replaced
// by the next, as for a writer that cannot keep up) and an ended
// recording's file stays open. 0 (also VaVediTestReset) lets them go on at
// once. A caller that waits for a held writer by mistake is held up to ms,
// not for ever.
VAVEDI_API void VaVediTestHoldRecordWriters(unsigned int ms);
// Each frame a recording's thread writes takes at least ms milliseconds more,
// as on a slow disk. 0 (also VaVediTestReset): no longer.
VAVEDI_API void VaVediTestSlowRecordWriters(unsigned int ms);
// Each picture a render thread decodes takes at least ms milliseconds more,
// as a large picture on a busy machine (before it is drawn). 0 (also
// VaVediTestReset): no longer.
VAVEDI_API void VaVediTestSlowPictures(unsigned int ms);
// The library's end (VaVediDeinitPlayLib) waits for the files of ended
// recordings as long as their writers get on; a writer that got no further
// for ms milliseconds (as on a disk that does not answer) is left to finish
// when it can, its file said in the diagnostic log. 0 (also VaVediTestReset):
// the default, 5000.
VAVEDI_API void VaVediTestSetRecordEndWait(unsigned int ms);
// VaVediCapturePicture writes its file on a thread of its own and waits for
// it at most ms milliseconds (as for a disk that does not answer), then
// fails with errno ETIMEDOUT; the file, once written, is removed. 0 (also
// VaVediTestReset): the default, 5000.
VAVEDI_API void VaVediTestSetSnapshotWait(unsigned int ms);
// Video recordings are encoded and written by the video module beside the
// library, loaded by the first one. From now on the module at path (a file
// of this machine) is loaded in its place; null: the one beside the library
// again, as after VaVediTestReset. Without a module a video recording ends
// at its first frame as on a failed write.
VAVEDI_API void VaVediTestSetVideoModule(const char* path);

// ---- the test card
// ------------------------------------------------------------------------------- Each decoded
// frame is drawn as a test card: black bars (keep aspect), the channel's background colour (top
// corners of the picture stay background), text lines, a mark moving with the frame number, and a
// band of 48 black and white cells along the bottom carrying the channel (low 8 bits) and the frame
// number. The card of a recorded frame (an instance of kind 1) says "Playback"
// above the channel and carries a second band above the first: its time stamp
// (seconds since 1970 and the milliseconds to 4 ms).

// Background colour of a channel's card, as a COLORREF (0x00BBGGRR).
VAVEDI_API uint32_t VaVediTestCardColour(uint32_t channel);
// Where a picture goes in a window of that size (rect: left, top, right,
// bottom): the whole window, or with keepAspect the centred rectangle of the
// picture's shape.
VAVEDI_API void VaVediTestPictureRect(int windowWidth, int windowHeight, int pictureWidth,
                                      int pictureHeight, int keepAspect, int rect[4]);
typedef struct VaVediTestCard {
  uint32_t channel;
  uint32_t frameNumber;
  int recorded;             // a recorded frame's card: its time band was read
  uint64_t recordedTimeMs;  // the frame's time stamp, to 4 ms
} VaVediTestCard;
// Reads the card drawn at rect (left, top, right, bottom) of a picture of
// premultiplied ARGB32 pixels, rows of stride pixels (such as
// kyplat::Pixels). 1 when a whole card was found.
VAVEDI_API int VaVediTestReadCard(const uint32_t* argb, int stride, const int rect[4],
                                  VaVediTestCard* out);

}  // extern "C"

// ==== two-way talk ==========================================================================
// VaVediStartDualTalk starts the microphone of a talk instance (kind 3): its
// own thread captures one chunk of VAVEDI_TEST_TALK_CHUNK_BYTES (16-bit
// little-endian PCM, every sample holding the chunk number) every
// VAVEDI_TEST_TALK_CHUNK_MS in real time, or only when stepped under manual
// talk pacing, and hands it to the registered callback (chunks captured
// without one are dropped). VaVediInputNetFrame on a talk instance plays the
// device's audio, counted here. Records last until VaVediTestReset.
extern "C" {

enum { VAVEDI_TEST_TALK_CHUNK_BYTES = 640, VAVEDI_TEST_TALK_CHUNK_MS = 40 };

// Manual talk pacing (every capture, also those started later).
VAVEDI_API void VaVediTestSetTalkManualPacing(int on);
// Each capture takes that many more chunks now, on its own thread.
// instance 0: every capture. Answers the number of captures stepped.
VAVEDI_API int VaVediTestStepTalk(VaVediHandle instance, int chunks);
// Blocks until no step waits and no callback runs (1), or the timeout passed
// or the instance has no capture (0). Not from the talk's own callback.
VAVEDI_API int VaVediTestWaitTalkIdle(VaVediHandle instance, unsigned int timeoutMs);
// The next count microphone callbacks stop inside their call, before the
// user function runs, until released. A held callback counts as running: a
// stop from another thread waits for it.
VAVEDI_API int VaVediTestHoldTalkCallbacks(VaVediHandle instance, int count);
VAVEDI_API int VaVediTestWaitTalkHeld(VaVediHandle instance, unsigned int timeoutMs);
VAVEDI_API int VaVediTestReleaseTalkHeld(VaVediHandle instance);
// 1 once a stop of the capture waits for a running callback.
VAVEDI_API int VaVediTestWaitTalkStopWaiting(VaVediHandle instance, unsigned int timeoutMs);

typedef struct VaVediTestTalkInfo {
  int capturing;                    // between VaVediStartDualTalk and its stop
  VaVediDualTalkCallback callback;  // registered now
  void* user;
  VaVediTalkFormat format;   // of the last start
  uint64_t chunksDelivered;  // microphone chunks handed to callbacks
  uint64_t bytesDelivered;
  uint64_t framesPlayed;  // device audio taken by VaVediInputNetFrame
  uint64_t bytesPlayed;
} VaVediTestTalkInfo;

// 1 when the instance did anything of talk since the reset (also after its
// destroy).
VAVEDI_API int VaVediTestGetTalkInfo(VaVediHandle instance, VaVediTestTalkInfo* out);

}  // extern "C"
