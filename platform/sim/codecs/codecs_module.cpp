#include "platform/sim/codecs/codecs_module.h"

extern "C" {
#include <libavcodec/codec_desc.h>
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

}  // namespace
}  // namespace kysim

extern "C" __attribute__((visibility("default"))) const kysim::Codecs* KySimCodecs() {
  kysim::RouteFfmpegLog();
  return &kysim::kCodecs;
}
