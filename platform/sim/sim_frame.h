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
