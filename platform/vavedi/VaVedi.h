// VaVedi: the maker's decoder and renderer, as the control sees it.
//
// On this machine the library is our own simulation. Window handles are the
// HWND of our window layer.
//
// Conventions
// - int results: 0 is success, VAVEDI_E_FAIL (or another negative value) is
//   failure, unless a function says otherwise.
// - Instance handles: 0 is none (VaVediCreatePlayInstance failed).
// - Every call other than VaVediInitPlayLib fails until VaVediInitPlayLib
//   succeeded and after VaVediDeinitPlayLib.
// - Paths are UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/win/win32.h"

#if defined(__GNUC__)
#define VAVEDI_API __attribute__((visibility("default")))
#else
#define VAVEDI_API
#endif

extern "C" {

typedef uint32_t VaVediHandle;

enum {
  VAVEDI_OK = 0,
  VAVEDI_E_FAIL = -1,
  VAVEDI_E_BUFFER_FULL = (int)0x8007000E,  // VaVediInputNetFrame: offer the frame again later
  VAVEDI_E_WRITE = -2,  // a local recording's file could not be written (the disk is full)
  // VaVediGetLocalRecordResult: the file is still being written.
  VAVEDI_RECORD_WRITING = 1,
  // VaVediGetLocalRecordResult: the recording ended before its first frame
  // was written; its empty file was removed.
  VAVEDI_RECORD_EMPTY = 4,

  // Kinds of play instance.
  VAVEDI_KIND_RECORD = 1,
  VAVEDI_KIND_LIVE = 2,
  VAVEDI_KIND_TALK = 3,
  VAVEDI_KIND_SYNC_GROUP = 4,

  // Notices posted to the window of VaVediSetCallbackMessage (wParam).
  // A record instance asks for more data when its buffer ran dry, or is half
  // empty after it refused a frame; it says play ended when it showed the
  // end of its stream. A group says play ended once every member did.
  VAVEDI_NOTICE_MORE_DATA = 1,
  VAVEDI_NOTICE_PLAY_ENDED = 11,
  VAVEDI_NOTICE_OTHER = 21,
  // A local recording could not write its file: it has ended, its file closed
  // with every whole frame written before (VaVediGetLocalRecordState).
  VAVEDI_NOTICE_RECORD_FAILED = 31,
  // The file of a local recording that ended (a stop, a second start, the
  // instance's destroy) is closed: whole, with every frame taken before the
  // end (VaVediGetLocalRecordResult). Posted also when the instance has gone.
  VAVEDI_NOTICE_RECORD_CLOSED = 32,
  // The stream of an instance that records was lost (a camera stopped
  // sending): its recording has ended by itself, as a stop ends it, its file
  // finished in the background (VaVediGetLocalRecordState answers
  // VAVEDI_RECORD_STREAM_ENDED, and the next VaVediStoplocalrecord the
  // recording's number).
  VAVEDI_NOTICE_RECORD_ENDED = 33,
  VAVEDI_RECORD_STREAM_ENDED = 2,
  // The same notice when a camera's picture changed size: the recording
  // ended at the first frame of the new size, which begins the next piece
  // (VaVediGetLocalRecordState answers VAVEDI_RECORD_SIZE_CHANGED until the
  // stop, which answers the ended recording's number).
  VAVEDI_RECORD_SIZE_CHANGED = 3,
  // The instance has a picture to show (VaVediCapturePicture takes it): its
  // first since it started to play, or since it had none (a camera's stream
  // was lost, a recording's gap showed nothing).
  VAVEDI_NOTICE_PICTURE = 34,

  // Play modes (VaVediSetPlayMode) of record instances and groups. The
  // parameter is kept, not used: the player plays by the frames' times, so a
  // device's fast-play stream needs no help.
  VAVEDI_MODE_NORMAL = 1,  // normal speed (also ends a pause)
  VAVEDI_MODE_RESYNC = 2,  // drop the buffered frames; the clock takes the next ones' time
  VAVEDI_MODE_PAUSE = 3,
  VAVEDI_MODE_RESUME = 4,
  VAVEDI_MODE_FAST_2 = 16,  // 17: 4x, 18: 8x, 19: 16x
  VAVEDI_MODE_FAST_16 = 19,
  VAVEDI_MODE_SLOW_2 = 20,  // 21: 1/4, 22: 1/8, 23: 1/16
  VAVEDI_MODE_SLOW_16 = 23,

  VAVEDI_OSD_SLOTS = 36
};

// Called on the render thread for every picture, after the picture was
// drawn and before it is shown: dc is the HDC of the picture area of the
// render surface, (0, 0) its top left corner, and width and height its size
// in pixels on the play window (VaVediSetPlayWnd): the window's client size
// when the picture is stretched or zoomed, the picture's place between the
// black bars when it keeps its aspect. What the callback draws is shown with
// the picture, in the same step.
typedef int (*VaVediDrawCallback)(void* dc, int width, int height, void* user, int reserved1,
                                  int reserved2);
// Microphone audio of a talk instance, on a library thread; returns 1.
typedef int (*VaVediDualTalkCallback)(unsigned int length, const char* data, void* user);

typedef struct VaVediTalkFormat {
  uint32_t sampleRate;     // 8000
  uint32_t bitsPerSample;  // 16
  uint32_t codec;          // 3
  uint32_t reserved[2];
} VaVediTalkFormat;

typedef struct VaVediOsdItem {
  char faceName[28];  // narrow, zero-terminated
  int32_t fontHeight;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t reserved;
  int32_t left;  // rectangle in render-window pixels
  int32_t top;
  int32_t right;
  int32_t bottom;
  char text[128];  // ANSI code page, zero-terminated
} VaVediOsdItem;

typedef struct VaVediFishControlInfo {
  uint32_t reserved0;
  uint32_t kind;  // 1 mouse action, 0 view steering, 2 selection query
  uint8_t reserved8[8];
  uint32_t action;
  float x;  // mouse: x / width; steering: speed
  float y;  // mouse: y / height; steering: direction
  union {
    float wheelDelta;  // mouse wheel
    uint8_t stop;      // steering: 1 stops
  } extra;
  uint8_t reserved32[252];
  uint32_t result;  // selection query: the selected sub-view (low byte)
} VaVediFishControlInfo;

// ---- library ----------------------------------------------------------------------------
VAVEDI_API int VaVediInitPlayLib(int reserved1, int reserved2, const char* folderUtf8);
// Destroys every instance, then waits until the file of every local
// recording is closed.
VAVEDI_API int VaVediDeinitPlayLib(void);
VAVEDI_API int VaVediClearFlag(int flag);
// Volume of the local player (library-wide), 0-100.
VAVEDI_API int VaVediSetPlayVolume(int volume);
VAVEDI_API int VaVediGetPlayVolume(void);

// ---- play instances --------------------------------------------------------------------------
VAVEDI_API VaVediHandle VaVediCreatePlayInstance(int kind);
// Stops a playing instance first (as VaVediStopPlay); its local recording
// ends as a stop ends it, its file finished in the background.
VAVEDI_API int VaVediDestroyPlayInstance(VaVediHandle instance);
VAVEDI_API int VaVediSetPlayWnd(VaVediHandle instance, HWND window);
// The instance posts message (wParam = VAVEDI_NOTICE_*, lParam = user) to window.
VAVEDI_API int VaVediSetCallbackMessage(VaVediHandle instance, HWND window, UINT message,
                                        void* user);
VAVEDI_API int VaVediRegisterDrawFun(VaVediHandle instance, VaVediDrawCallback callback,
                                     void* user);
// Frames given before the start are played from the start on. VAVEDI_E_FAIL
// when the render thread cannot be started: the instance is as before the
// call, not playing (a group: none of its members plays).
VAVEDI_API int VaVediStartPlay(VaVediHandle instance);
// Throws the buffered frames away and returns once no render and no draw
// callback of the instance can run any more.
VAVEDI_API int VaVediStopPlay(VaVediHandle instance);
// Draws the last frame shown into the play window again, on the calling
// thread, as it was shown (bars, picture, draw callback, on-screen text):
// the instance keeps no picture of it, so the window's owner calls this
// after painting over it. VAVEDI_E_FAIL, with nothing drawn, before the
// first frame, when the instance does not play, or when the window has
// nowhere to show it.
VAVEDI_API int VaVediRefreshPlay(VaVediHandle instance);
// Any thread. The frame is copied into the play buffer (data need only live
// during the call). 0 taken, VAVEDI_E_BUFFER_FULL when the play buffer is
// full, VAVEDI_E_FAIL for an instance that is stopped or gone.
VAVEDI_API int VaVediInputNetFrame(VaVediHandle instance, const void* data, unsigned int length);
VAVEDI_API int VaVediSetCushionRange(VaVediHandle instance, int on, int value);
VAVEDI_API int VaVediOpenSound(VaVediHandle instance);
VAVEDI_API int VaVediCloseSound(VaVediHandle instance);
VAVEDI_API int VaVediSetPlayVolume_s(VaVediHandle instance, int volume);
VAVEDI_API int VaVediRenderActualProportion(VaVediHandle instance, int keepAspect);
// Picture pixels cut away at each side; all 0 = whole picture.
VAVEDI_API int VaVediAdjustViewArea(VaVediHandle instance, int left, int right, int top,
                                    int bottom);
VAVEDI_API int VaVediGetPlayPicSize(VaVediHandle instance, int* width, int* height);
// Played time in microseconds; 0 when there is none.
// Record instances show each frame at the time it carries, by a play clock
// that starts at the first frame's time, holds while the buffer is dry,
// and jumps over gaps in the recording. The played time is the time stamp
// of the last picture shown (a group: its clock), in microseconds.
VAVEDI_API uint64_t VaVediGetCurPlayedTime(VaVediHandle instance);
// On a member of a group only VAVEDI_MODE_RESYNC acts: the group's mode sets
// the speed of all. Unknown modes fail; live instances keep the mode only.
VAVEDI_API int VaVediSetPlayMode(VaVediHandle instance, int mode, int param);
VAVEDI_API int VaVediClearFrameBuffer(VaVediHandle instance);  // also resyncs the clock
// A group (kind 4) plays its record instances (kind 1) from one clock: it
// waits for the first frames of all, its VaVediStartPlay and VaVediStopPlay
// start and stop them all, and their played times stay within a frame
// interval of each other. An instance is in one group at a time; one added
// to a playing group starts, and stays out when it cannot.
VAVEDI_API int VaVediAddSyncPlayInstance(VaVediHandle group, VaVediHandle instance);

// ---- local recording and snapshots
// -----------------------------------------------------------------
// The start: -1 is failure, any other value success. The name says what
// the file holds: a name ending in ".avi" or ".mp4" real video of that
// container, any other the frames as received. A camera's frames go into
// the file as they came, without decoding, from the key frame before the
// start on; a codec AVI cannot hold (H.265) is written as MP4 under the
// name asked for. A second start ends the
// first recording (as a stop does), then begins anew. When its file cannot
// be written any more, the recording ends at once: the file keeps every
// whole frame written before, closed, and VAVEDI_NOTICE_RECORD_FAILED is
// posted.
VAVEDI_API int VaVediStartlocalrecord(VaVediHandle instance, const char* pathUtf8, int fileType,
                                      int flag);
// Ends the recording at once: every frame the instance took before the call
// goes into the file, none after it. Returns without waiting for the file,
// whose frames are written and which is closed in the background;
// VAVEDI_NOTICE_RECORD_CLOSED follows once it is whole. 0 ended, *out1 the
// recording's number for VaVediGetLocalRecordResult; VAVEDI_E_WRITE it had
// ended on a failed write (its file is closed; *out1 0); VAVEDI_E_FAIL
// nothing was recording. *out2 is 0.
VAVEDI_API int VaVediStoplocalrecord(VaVediHandle instance, uint64_t* out1, uint64_t* out2);
// What became of the file of a recording that a stop ended (its number):
// VAVEDI_RECORD_WRITING still being written; 0 closed, every frame in it; VAVEDI_E_WRITE closed
// after a write failed (it keeps the whole frames written before);
// VAVEDI_RECORD_EMPTY removed, no frame came before the end;
// VAVEDI_E_FAIL an unknown number. A closed answer is given once.
VAVEDI_API int VaVediGetLocalRecordResult(uint64_t record);
// 1 recording, VAVEDI_E_WRITE ended by a write failure, VAVEDI_RECORD_STREAM_ENDED
// ended because the stream was lost, VAVEDI_RECORD_SIZE_CHANGED ended at a
// picture of a new size (each until the stop or the next start), 0 none.
VAVEDI_API int VaVediGetLocalRecordState(VaVediHandle instance);
// While the state is VAVEDI_E_WRITE: the system's reason (an errno value)
// the file took no more; 0 otherwise or when the library cannot tell.
VAVEDI_API int VaVediGetLocalRecordError(VaVediHandle instance);
// The extension selects the format: ".bmp", ".jpg" or ".jpeg", ".png", in any
// case; another extension fails. 0 is success; on a failure errno is the
// system's reason the file could not be made or written, 0 for any other
// (no picture yet, an unknown extension).
VAVEDI_API int VaVediCapturePicture(VaVediHandle instance, const char* pathUtf8);

// ---- on-screen text
// ------------------------------------------------------------------------------------
VAVEDI_API int VaVediSetOsdString(VaVediHandle instance, int slot, const VaVediOsdItem* item);
VAVEDI_API int VaVediRemoveOsdstring(VaVediHandle instance, int slot);
// items: VAVEDI_OSD_SLOTS entries; shown: VAVEDI_OSD_SLOTS flags.
VAVEDI_API int VaVediGetAllOsdstring(VaVediHandle instance, VaVediOsdItem* items,
                                     unsigned char* shown);

// ---- fisheye
// --------------------------------------------------------------------------------------------
VAVEDI_API int VaVediFishSetMode(VaVediHandle instance, int mode);
VAVEDI_API int VaVediFishControl(VaVediHandle instance, VaVediFishControlInfo* info);

// ---- talk audio (instances of kind 3)
// -------------------------------------------------------------------
VAVEDI_API int VaVediStartDualTalk(VaVediHandle instance, const VaVediTalkFormat* format);
VAVEDI_API int VaVediStopDualTalk(VaVediHandle instance);
VAVEDI_API int VaVediRegisterSetDualCallback(VaVediHandle instance, VaVediDualTalkCallback callback,
                                             void* user);

}  // extern "C"

static_assert(sizeof(VaVediTalkFormat) == 20, "talk format");
static_assert(sizeof(VaVediOsdItem) == 180, "OSD item");
static_assert(offsetof(VaVediOsdItem, left) == 36, "OSD item");
static_assert(offsetof(VaVediOsdItem, text) == 52, "OSD item");
static_assert(sizeof(VaVediFishControlInfo) == 288, "fisheye control");
static_assert(offsetof(VaVediFishControlInfo, action) == 16, "fisheye control");
static_assert(offsetof(VaVediFishControlInfo, extra) == 28, "fisheye control");
static_assert(offsetof(VaVediFishControlInfo, result) == 284, "fisheye control");
