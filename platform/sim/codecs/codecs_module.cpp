#include "platform/sim/codecs/codecs_module.h"

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavutil/log.h>
#include <libavutil/rational.h>
}

namespace kysim {

AVCodecID FfmpegCodec(VideoCodec codec) {
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(CodecEntryOf(codec).ffmpeg);
  return descriptor ? descriptor->id : AV_CODEC_ID_NONE;
}

namespace {

void Reduce(std::int64_t num, std::int64_t den, std::int64_t max, int* outNum, int* outDen) {
  av_reduce(outNum, outDen, num, den, max);
}

constexpr Codecs kCodecs = {kCodecsVersion, &NewPictureEncoder, &NewContainerWriter, &Reduce,
                            &OpenCamera,    &NewVideoDecoder,   &NewPictureScaler};

// FFmpeg's own messages go nowhere: its RTSP client would print a camera's
// address with the credentials in it, and every failure that matters is
// told by what the calls answer.
void Discard(void*, int, const char*, va_list) {}

}  // namespace
}  // namespace kysim

extern "C" __attribute__((visibility("default"))) const kysim::Codecs* KySimCodecs() {
  static const bool silenced = [] {
    av_log_set_callback(&kysim::Discard);
    return true;
  }();
  (void)silenced;
  return &kysim::kCodecs;
}
