// Test cards as real video: each frame's card (test_card.h) drawn at the
// video's size and encoded as MPEG-4 Part 2 with FFmpeg's own encoder. What
// the simulated device writes into downloads and the simulated player into
// local recordings.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sim/codecs.h"
#include "platform/sim/sim_frame.h"

namespace kysim {

class CardEncoder {
 public:
  CardEncoder();
  ~CardEncoder();
  CardEncoder(const CardEncoder&) = delete;
  CardEncoder& operator=(const CardEncoder&) = delete;

  // Time stamps count timeBaseNum / timeBaseDen seconds; a key frame comes
  // at least every gop frames. False when the encoder cannot be made (a
  // side below 16 pixels, a time base the format cannot carry, the codecs
  // module missing).
  bool Open(int width, int height, int timeBaseNum, int timeBaseDen, int gop);
  int width() const { return width_; }
  int height() const { return height_; }
  // The stream header a container keeps apart from the frames.
  const std::vector<std::uint8_t>& Extradata() const { return extradata_; }

  // Draws the frame's card (a recorded frame's card says "Playback") and
  // encodes it at pts, which must grow from frame to frame; a key frame of
  // the source stays one. The encoder keeps no frame back: one packet comes
  // out per frame, appended to out.
  bool Encode(const DaDedSimFrameHeader& frame, bool recorded, std::int64_t pts,
              std::vector<VideoPacket>* out);
  // Whatever the encoder still holds, appended to out.
  bool Flush(std::vector<VideoPacket>* out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> extradata_;
};

}  // namespace kysim
