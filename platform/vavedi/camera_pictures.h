// A real camera's frames (sim_frame.h's camera frames) in the player: the
// decoder of the stream on the render thread, and its pictures drawn into
// windows and snapshots. Decoding and scaling are FFmpeg's, in the codecs
// module (platform/sim/codecs.h), loaded at the first camera frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/sim/codecs.h"
#include "platform/sim/sim_frame.h"

namespace vavedi_standin {

// The decoder of one stream, made anew at a key frame when the codec, its
// configuration or the camera's session changed. One thread at a time.
class CameraDecoding {
 public:
  CameraDecoding();
  ~CameraDecoding();
  CameraDecoding(const CameraDecoding&) = delete;
  CameraDecoding& operator=(const CameraDecoding&) = delete;

  // One whole camera frame (header and payload). The newest picture it gave
  // goes to *picture; false when it gave none because it could not be
  // decoded (then frames wait for the next key frame).
  bool Decode(const std::uint8_t* frame, std::size_t length,
              std::shared_ptr<const kysim::Picture>* picture);
  // The stream was lost: what follows starts at a key frame.
  void Reset();

 private:
  std::unique_ptr<kysim::VideoDecoder> decoder_;
  std::uint8_t codec_ = 0;
  std::uint32_t session_ = 0;
  std::vector<std::uint8_t> config_;
  bool waitKey_ = true;
  std::uint32_t refusedSession_ = 0;  // whose pictures the decoder refused
};

// Draws pictures into device contexts, cut and scaled: straight into the
// picture the context draws on, or through a picture of the target's size
// kept while something cuts the target. One thread at a time.
class CameraPainter {
 public:
  CameraPainter();
  ~CameraPainter();
  CameraPainter(const CameraPainter&) = delete;
  CameraPainter& operator=(const CameraPainter&) = delete;

  // The picture's source area (its whole minus the cut, in its pixels;
  // the whole when the cut leaves nothing) over width x height at dc's
  // origin. Scaled here unless Scale did it for the same picture and size.
  bool Draw(HDC dc, const kysim::Picture& picture, const RECT& cut, int width, int height);
  // The scaling of Draw alone, ahead of it (which may then hold a lock a
  // shorter time).
  bool Scale(const kysim::Picture& picture, const RECT& cut, int width, int height);
  void Release();

 private:
  std::unique_ptr<kysim::PictureScaler> scaler_;  // holds the scaled picture
  std::vector<std::uint8_t> bgra_;
  // What the scaler holds: a picture, its cut, at a size.
  const kysim::Picture* scaled_ = nullptr;
  RECT scaledCut_{};
  int scaledWidth_ = 0;
  int scaledHeight_ = 0;
};

// The whole picture at its own size; empty when it cannot be converted.
kyplat::Pixels PicturePixels(const kysim::Picture& picture);

}  // namespace vavedi_standin
