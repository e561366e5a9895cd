// The codecs video is written and played in, one table: each codec, its
// number in a camera frame's header (sim_frame.h), FFmpeg's name of it and
// the name the log gives it. Whatever maps a codec looks here; a codec the
// table does not know is refused with its name, never taken for another.
// Header-only: the codecs module, which links nothing of ours, reads it too.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/sim/sim_frame.h"

namespace kysim {

enum class VideoCodec { kMpeg4, kH264, kHevc, kMjpeg };

struct CodecEntry {
  VideoCodec codec;
  std::uint8_t frameCodec;  // DADED_CODEC_*; 0: no camera's (the recordings' own MPEG-4)
  const char* ffmpeg;       // FFmpeg's codec name
  const char* name;
};

inline constexpr CodecEntry kCodecTable[] = {
    {VideoCodec::kMpeg4, 0, "mpeg4", "MPEG-4"},
    {VideoCodec::kH264, DADED_CODEC_H264, "h264", "H.264"},
    {VideoCodec::kHevc, DADED_CODEC_H265, "hevc", "H.265"},
    {VideoCodec::kMjpeg, DADED_CODEC_MJPEG, "mjpeg", "MJPEG"},
};

// Every VideoCodec has its entry.
constexpr const CodecEntry& CodecEntryOf(VideoCodec codec) {
  for (const CodecEntry& e : kCodecTable) {
    if (e.codec == codec) return e;
  }
  return kCodecTable[0];
}

// Null for a number no camera frame carries.
constexpr const CodecEntry* CodecOfFrame(std::uint8_t frameCodec) {
  for (const CodecEntry& e : kCodecTable) {
    if (frameCodec != 0 && e.frameCodec == frameCodec) return &e;
  }
  return nullptr;
}

// A camera's codec by FFmpeg's name; null for one no camera frame carries.
constexpr const CodecEntry* CameraCodecOfFfmpegName(std::string_view ffmpeg) {
  for (const CodecEntry& e : kCodecTable) {
    if (e.frameCodec != 0 && ffmpeg == e.ffmpeg) return &e;
  }
  return nullptr;
}

}  // namespace kysim
