/*
 * Splits the bytes a stream may send each second among its frames: headers come off first, then
 * the key frame, one per fps frames, weighs kKeyFrameWeight delta frames.
 */
#include "platform/daded/stream_settings.h"

#include "platform/sim/sim_frame.h"

namespace daded_standin {

bool IsKeyFrame(const StreamSettings& s, std::uint32_t frameNumber) {
  return frameNumber % s.fps == 0;
}

std::uint32_t FramePayloadSize(const StreamSettings& s, std::uint32_t frameNumber) {
  const std::uint64_t perSecond = s.bitRate / 8;
  const std::uint64_t headers = std::uint64_t{s.fps} * DADED_SIM_FRAME_HEADER_SIZE;
  // The limits keep headers below perSecond; guard anyway.
  const std::uint64_t payload = perSecond > headers ? perSecond - headers : 0;
  const std::uint64_t delta = payload / (kKeyFrameWeight + s.fps - 1);
  if (!IsKeyFrame(s, frameNumber)) return static_cast<std::uint32_t>(delta);
  // The key frame takes the remainder, so no byte of the budget is lost to rounding.
  return static_cast<std::uint32_t>(payload - delta * (s.fps - 1));
}

}  // namespace daded_standin
