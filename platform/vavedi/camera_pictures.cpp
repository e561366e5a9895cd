#include "platform/vavedi/camera_pictures.h"

#include <algorithm>
#include <thread>

namespace vavedi_standin {
namespace {

// Small pictures decode fast enough on the render thread alone; large ones
// split their slices over a few threads more.
int DecoderThreads(int width, int height) {
  if (static_cast<long long>(width) * height < 1280LL * 720) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::min(4u, cores));
}

}  // namespace

CameraDecoding::CameraDecoding() = default;
CameraDecoding::~CameraDecoding() = default;

void CameraDecoding::Reset() {
  decoder_.reset();
  waitKey_ = true;
}

bool CameraDecoding::Decode(const std::uint8_t* frame, std::size_t length,
                            std::shared_ptr<const kysim::Picture>* picture) {
  DaDedCameraFrameHeader h;
  if (length > UINT32_MAX || !DaDedCameraFrameParse(frame, static_cast<unsigned>(length), &h) ||
      (h.flags & DADED_CAMERA_LOST) != 0) {
    return false;
  }
  const std::uint8_t* config = frame + h.headerSize;
  const std::uint8_t* data = config + h.configLength;
  const std::size_t size = h.payloadLength - h.configLength;
  // A refused session shows nothing more; the reader ends it.
  if (h.session == refusedSession_ && h.session != 0) return false;
  if (h.keyFrame) {
    const bool sameConfig =
        h.configLength == 0 ||
        (config_.size() == h.configLength && std::equal(config_.begin(), config_.end(), config));
    if (!decoder_ || h.codec != codec_ || h.session != session_ || !sameConfig) {
      decoder_.reset();
      // A codec none of ours is not taken for another: nothing shows.
      const kysim::CodecEntry* codec = kysim::CodecOfFrame(h.codec);
      const kysim::Codecs* codecs = codec ? kysim::LoadCodecs() : nullptr;
      if (codecs) {
        decoder_.reset(codecs->newDecoder(codec->codec, config, h.configLength,
                                          DecoderThreads(h.width, h.height)));
      }
      codec_ = h.codec;
      session_ = h.session;
      config_.assign(config, config + h.configLength);
    }
    waitKey_ = false;
  }
  if (!decoder_ || waitKey_ || h.session != session_) return false;
  if (!decoder_->Decode(data, size, h.ptsUs, picture)) {
    waitKey_ = true;
    if (!decoder_->Refused().empty()) {
      // Its pictures go at once; the camera's reader ends the session with
      // the reason, and the pane hears the loss.
      if (const kysim::Codecs* codecs = kysim::LoadCodecs())
        codecs->refuseSession(session_, decoder_->Refused());
      decoder_.reset();
      refusedSession_ = session_;
    }
    return false;
  }
  return true;
}

CameraPainter::CameraPainter() = default;
CameraPainter::~CameraPainter() = default;

void CameraPainter::Release() {
  scaler_.reset();
  bgra_ = {};
  scaled_ = nullptr;
}

bool CameraPainter::Scale(const kysim::Picture& picture, const RECT& cut, int width, int height) {
  scaled_ = nullptr;
  if (width <= 0 || height <= 0) return false;
  if (!scaler_) {
    const kysim::Codecs* codecs = kysim::LoadCodecs();
    if (!codecs) return false;
    scaler_.reset(codecs->newScaler());
  }
  int x = cut.left;
  int y = cut.top;
  int w = picture.width() - cut.left - cut.right;
  int h = picture.height() - cut.top - cut.bottom;
  if (x < 0 || y < 0 || w <= 0 || h <= 0) {
    x = y = 0;
    w = picture.width();
    h = picture.height();
  }
  if (!scaler_->Scale(picture, x, y, w, h, width, height)) return false;
  scaled_ = &picture;
  scaledCut_ = cut;
  scaledWidth_ = width;
  scaledHeight_ = height;
  return true;
}

bool CameraPainter::Draw(HDC dc, const kysim::Picture& picture, const RECT& cut, int width,
                         int height) {
  const bool ready = scaled_ == &picture && scaledWidth_ == width && scaledHeight_ == height &&
                     scaledCut_.left == cut.left && scaledCut_.top == cut.top &&
                     scaledCut_.right == cut.right && scaledCut_.bottom == cut.bottom;
  // Scaled first (ahead of a lock, when Scale was called), and only the
  // conversion into the window's picture holds its tree's lock.
  if (!ready && !Scale(picture, cut, width, height)) return false;
  scaled_ = nullptr;  // a later picture may come at the same address
  const kyplat::PixelWriter write = [](void* scaler, std::uint8_t* bgrx, int stride) {
    return static_cast<kysim::PictureScaler*>(scaler)->Write(bgrx, stride);
  };
  if (kyplat::WritePixels(dc, 0, 0, width, height, write, scaler_.get())) {
    bgra_ = {};
    return true;
  }
  // Cut by a clip or another window: through a picture of its own.
  bgra_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (!scaler_->Write(bgra_.data(), width * 4)) return false;
  return kyplat::DrawPixels(dc, 0, 0, width, height, bgra_.data());
}

kyplat::Pixels PicturePixels(const kysim::Picture& picture) {
  kyplat::Pixels pixels;
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  if (!codecs) return pixels;
  std::unique_ptr<kysim::PictureScaler> scaler(codecs->newScaler());
  const int w = picture.width();
  const int h = picture.height();
  pixels.argb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // BGRA bytes are ARGB words on this machine, opaque: premultiplied as is.
  if (!scaler->Scale(picture, 0, 0, w, h, w, h) ||
      !scaler->Write(reinterpret_cast<std::uint8_t*>(pixels.argb.data()), w * 4)) {
    return {};
  }
  pixels.width = w;
  pixels.height = h;
  return pixels;
}

}  // namespace vavedi_standin
