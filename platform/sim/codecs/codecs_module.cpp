#include "platform/sim/codecs/codecs_module.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace kysim {

AVCodecID FfmpegCodec(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::kH264:
      return AV_CODEC_ID_H264;
    case VideoCodec::kHevc:
      return AV_CODEC_ID_HEVC;
    case VideoCodec::kMjpeg:
      return AV_CODEC_ID_MJPEG;
    case VideoCodec::kMpeg4:
      break;
  }
  return AV_CODEC_ID_MPEG4;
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
