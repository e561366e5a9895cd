// Frames of the simulated streams: what the DaDed stand-in hands to a
// stream's data callback and what the VaVedi stand-in decodes.
//
// One frame is a DaDedSimFrameHeader followed by payloadLength bytes. Numbers
// are in the machine's order (little-endian here). Each payload byte equals
// the low byte of the frame number, so a decoder can check that a frame
// arrived whole. Plain C: both stand-ins and tests include it.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define DADED_SIM_FRAME_MAGIC 0x4D46534Bu  // "KSFM" in memory order

enum { DADED_SIM_FRAME_HEADER_SIZE = 32 };

typedef struct DaDedSimFrameHeader {
  uint32_t magic;       // DADED_SIM_FRAME_MAGIC
  uint16_t headerSize;  // DADED_SIM_FRAME_HEADER_SIZE; the payload starts here
  uint8_t streamType;   // as asked for at the start: 0 main, 1 sub, 2 mobile, 4 zero channel
  uint8_t keyFrame;     // 1 key frame, 0 delta frame
  uint32_t channel;     // as asked for at the start
  uint16_t width;       // picture size in pixels
  uint16_t height;
  uint64_t timeStampMs;    // capture time, ms since 1970-01-01 UTC
  uint32_t frameNumber;    // 0 for a stream's first frame, then +1 per frame
  uint32_t payloadLength;  // bytes after the header
} DaDedSimFrameHeader;

#ifdef __cplusplus
static_assert(sizeof(DaDedSimFrameHeader) == DADED_SIM_FRAME_HEADER_SIZE, "frame header");
static_assert(offsetof(DaDedSimFrameHeader, channel) == 8, "frame header");
static_assert(offsetof(DaDedSimFrameHeader, timeStampMs) == 16, "frame header");
static_assert(offsetof(DaDedSimFrameHeader, payloadLength) == 28, "frame header");
#else
_Static_assert(sizeof(DaDedSimFrameHeader) == DADED_SIM_FRAME_HEADER_SIZE, "frame header");
_Static_assert(offsetof(DaDedSimFrameHeader, channel) == 8, "frame header");
_Static_assert(offsetof(DaDedSimFrameHeader, timeStampMs) == 16, "frame header");
_Static_assert(offsetof(DaDedSimFrameHeader, payloadLength) == 28, "frame header");
#endif

// 1 when data holds exactly one frame (right magic and header size, payload
// length matching the rest); then the header is copied to *out (the data
// need not be aligned). 0 for anything else, including null data.
static inline int DaDedSimFrameParse(const void* data, unsigned int length,
                                     DaDedSimFrameHeader* out) {
  DaDedSimFrameHeader h;
  if (data == NULL || out == NULL || length < sizeof h) return 0;
  memcpy(&h, data, sizeof h);
  if (h.magic != DADED_SIM_FRAME_MAGIC || h.headerSize != sizeof h) return 0;
  if (h.payloadLength != length - sizeof h) return 0;
  *out = h;
  return 1;
}

// End of a recorded stream: a bare header with this magic, no payload,
// frameNumber and timeStampMs of the moment the recording ends. Record play
// sends it through the data callback after its last frame, so that the
// player learns, in order, that nothing follows.
#define DADED_SIM_END_MAGIC 0x454D534Bu  // "KSME" in memory order

// 1 when data is exactly one end-of-stream header (copied to *out).
static inline int DaDedSimEndParse(const void* data, unsigned int length,
                                   DaDedSimFrameHeader* out) {
  DaDedSimFrameHeader h;
  if (data == NULL || out == NULL || length != sizeof h) return 0;
  memcpy(&h, data, sizeof h);
  if (h.magic != DADED_SIM_END_MAGIC || h.headerSize != sizeof h || h.payloadLength != 0) return 0;
  *out = h;
  return 1;
}

// Frames of a real camera (a device profile with "rtsp"): the camera's
// compressed frame as it came, after a header whose first fields are those
// of DaDedSimFrameHeader. The header names the codec; the payload begins
// with the codec's configuration (the parameter sets the camera described
// the stream with) on every key frame where it is known, configLength bytes,
// then the frame. A bare header with DADED_CAMERA_LOST and no payload tells
// that the stream was lost: nothing follows until the camera is back, with
// a new session whose times start afresh.
#define DADED_CAMERA_FRAME_MAGIC 0x4D46434Bu  // "KCFM" in memory order

enum { DADED_CAMERA_FRAME_HEADER_SIZE = 64 };

enum {
  DADED_CODEC_H264 = 1,
  DADED_CODEC_H265 = 2,
  DADED_CODEC_MJPEG = 3,

  DADED_CAMERA_LOST = 1  // flags
};

typedef struct DaDedCameraFrameHeader {
  uint32_t magic;       // DADED_CAMERA_FRAME_MAGIC
  uint16_t headerSize;  // DADED_CAMERA_FRAME_HEADER_SIZE
  uint8_t streamType;   // as asked for at the start: 0 main, 1 sub
  uint8_t keyFrame;     // 1 key frame, 0 delta frame
  uint32_t channel;     // as asked for at the start
  uint16_t width;       // the picture size the camera described; 0 when it did not
  uint16_t height;
  uint64_t timeStampMs;    // arrival, ms since 1970-01-01 UTC
  uint32_t frameNumber;    // 0 for the stream's first frame, then +1 per frame
  uint32_t payloadLength;  // bytes after the header
  uint8_t codec;           // DADED_CODEC_*
  uint8_t flags;           // DADED_CAMERA_LOST
  uint8_t reorder;         // frames the camera's B-frames reorder at most
  uint8_t reserved35;
  uint32_t configLength;    // leading payload bytes that are the codec's configuration
  int64_t ptsUs;            // presentation time on the session's clock, microseconds
  int64_t dtsUs;            // decode time, growing from frame to frame
  uint32_t frameRateMilli;  // the camera's frames per 1000 s; 0 unknown
  uint32_t session;         // the session with the camera, a number no other of the process has
} DaDedCameraFrameHeader;

#ifdef __cplusplus
static_assert(sizeof(DaDedCameraFrameHeader) == DADED_CAMERA_FRAME_HEADER_SIZE, "camera frame");
static_assert(offsetof(DaDedCameraFrameHeader, payloadLength) == 28, "camera frame");
static_assert(offsetof(DaDedCameraFrameHeader, codec) == 32, "camera frame");
static_assert(offsetof(DaDedCameraFrameHeader, ptsUs) == 40, "camera frame");
static_assert(offsetof(DaDedCameraFrameHeader, session) == 60, "camera frame");
#else
_Static_assert(sizeof(DaDedCameraFrameHeader) == DADED_CAMERA_FRAME_HEADER_SIZE, "camera frame");
_Static_assert(offsetof(DaDedCameraFrameHeader, payloadLength) == 28, "camera frame");
_Static_assert(offsetof(DaDedCameraFrameHeader, codec) == 32, "camera frame");
_Static_assert(offsetof(DaDedCameraFrameHeader, ptsUs) == 40, "camera frame");
_Static_assert(offsetof(DaDedCameraFrameHeader, session) == 60, "camera frame");
#endif

// 1 when data holds exactly one camera frame or loss notice (right magic
// and header size, payload length matching the rest, the configuration
// within the payload); then the header is copied to *out. 0 for anything
// else, including null data.
static inline int DaDedCameraFrameParse(const void* data, unsigned int length,
                                        DaDedCameraFrameHeader* out) {
  DaDedCameraFrameHeader h;
  if (data == NULL || out == NULL || length < sizeof h) return 0;
  memcpy(&h, data, sizeof h);
  if (h.magic != DADED_CAMERA_FRAME_MAGIC || h.headerSize != sizeof h) return 0;
  if (h.payloadLength != length - sizeof h || h.configLength > h.payloadLength) return 0;
  *out = h;
  return 1;
}
