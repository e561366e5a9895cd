/*
 * Draws test cards into an off-screen GDI bitmap and hands the pixels to the codecs module's
 * MPEG-4 encoder. Open throws away any earlier state, loads the module, builds the drawing surface
 * and then the encoder, and keeps its extradata. Encode and Flush answer false until an Open has
 * succeeded. Encode draws the card into the memory DC, reads its pixels back and passes them on.
 */
#include "platform/sim/card_encoder.h"

#include "platform/gdi/wingdi.h"
#include "platform/sim/test_card.h"

namespace kysim {

// The card is drawn into a bitmap of the video's size; its pixels go to the
// module's encoder.
struct CardEncoder::Impl {
  Impl(int width, int height) : width(width), height(height) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(nullptr, width, height);
    // old holds what the DC had selected before, so the destructor can select it back before
    // DeleteDC. The bitmap is deleted only after it is no longer selected.
    if (dc && bitmap) old = SelectObject(dc, bitmap);
  }
  ~Impl() {
    if (dc) {
      if (old) SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  const int width;
  const int height;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::unique_ptr<PictureEncoder> encoder;
};

CardEncoder::CardEncoder() = default;
CardEncoder::~CardEncoder() = default;

bool CardEncoder::Open(int width, int height, int timeBaseNum, int timeBaseDen, int gop) {
  // The earlier state is cleared first, so a failed Open leaves no encoder behind and Encode and
  // Flush answer false.
  impl_.reset();
  extradata_.clear();
  width_ = height_ = 0;
  if (width < 16 || height < 16 || timeBaseNum < 1 || timeBaseDen < 1 || gop < 1) return false;
  const Codecs* codecs = LoadCodecs();
  if (!codecs) return false;
  auto impl = std::make_unique<Impl>(width, height);
  if (!impl->dc || !impl->bitmap) return false;
  impl->encoder.reset(codecs->newEncoder(width, height, timeBaseNum, timeBaseDen, gop));
  if (!impl->encoder) return false;
  extradata_ = impl->encoder->Extradata();
  impl_ = std::move(impl);
  width_ = width;
  height_ = height;
  return true;
}

bool CardEncoder::Encode(const DaDedSimFrameHeader& header, bool recorded, std::int64_t pts,
                         std::vector<VideoPacket>* out) {
  if (!impl_) return false;
  DrawCard(impl_->dc, width_, height_, header, false, recorded);
  const kyplat::Pixels pixels = kyplat::ReadDcPixels(impl_->dc);
  // The encoder reads height rows of width * 4 bytes each, so pixels of any other size are refused
  // instead of being passed on.
  if (pixels.width != width_ || pixels.height != height_) return false;
  return impl_->encoder->Encode(reinterpret_cast<const std::uint8_t*>(pixels.argb.data()),
                                header.keyFrame != 0, pts, out);
}

bool CardEncoder::Flush(std::vector<VideoPacket>* out) {
  return impl_ && impl_->encoder->Flush(out);
}

}  // namespace kysim
