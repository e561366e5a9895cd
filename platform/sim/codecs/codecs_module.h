// The pieces of the codecs module (platform/sim/codecs.h).
#pragma once

#include "platform/sim/codecs.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace kysim {

// FFmpeg's name of a codec.
AVCodecID FfmpegCodec(VideoCodec codec);

PictureEncoder* NewPictureEncoder(int width, int height, int timeBaseNum, int timeBaseDen, int gop);
ContainerWriter* NewContainerWriter(VideoContainer container, const VideoStreamInfo& stream,
                                    MuxOutput* output, const MuxOptions& options);
CameraSession* OpenCamera(const CameraOpen& open, CameraRefusal* refusal);
VideoDecoder* NewVideoDecoder(VideoCodec codec, const std::uint8_t* config, std::size_t configSize,
                              int threads);
PictureScaler* NewPictureScaler();

}  // namespace kysim
