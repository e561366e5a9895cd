#include "platform/sim/video_muxer.h"

#include <cctype>

namespace kysim {

bool ContainerOfName(const std::string& path, VideoContainer* out) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "avi") {
    *out = VideoContainer::kAvi;
  } else if (ext == "mp4") {
    *out = VideoContainer::kMp4;
  } else {
    return false;
  }
  return true;
}

VideoMuxer::VideoMuxer() = default;
VideoMuxer::~VideoMuxer() = default;

void VideoMuxer::Abandon() { writer_.reset(); }

bool VideoMuxer::Open(VideoContainer container, const VideoStreamInfo& stream, MuxOutput* output,
                      const MuxOptions& options) {
  writer_.reset();
  const Codecs* codecs = LoadCodecs();
  if (!codecs) return false;
  writer_.reset(codecs->newWriter(container, stream, output, options));
  return writer_ != nullptr;
}

bool VideoMuxer::Write(const std::uint8_t* data, std::size_t size, bool key, std::int64_t pts,
                       std::int64_t duration) {
  return writer_ && writer_->Write(data, size, key, pts, duration);
}

bool VideoMuxer::Finish() {
  if (!writer_) return false;
  const bool ok = writer_->Finish();
  writer_.reset();
  return ok;
}

}  // namespace kysim
