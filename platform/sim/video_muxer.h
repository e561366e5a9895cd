// Encoded video into a container file with FFmpeg's muxers (in the codecs
// module, codecs.h, loaded at the first Open): AVI, MP4 or the bare MPEG-4
// stream. The bytes go to an output of the caller's (a file it opened), so
// each caller keeps its own way of writing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/codecs.h"

namespace kysim {

// The container a file name asks for: ".avi" and ".mp4" in any case; false
// for any other name.
bool ContainerOfName(const std::string& path, VideoContainer* out);

class VideoMuxer {
 public:
  VideoMuxer();
  ~VideoMuxer();  // an unfinished file is left as it is
  VideoMuxer(const VideoMuxer&) = delete;
  VideoMuxer& operator=(const VideoMuxer&) = delete;

  // Writes the container's header. The output must outlive the muxer.
  bool Open(VideoContainer container, const VideoStreamInfo& stream, MuxOutput* output,
            const MuxOptions& options);
  // One frame at pts (time stamps of the stream, growing), lasting duration.
  bool Write(const std::uint8_t* data, std::size_t size, bool key, std::int64_t pts,
             std::int64_t duration);
  // The trailer (the index, the sizes); false when anything failed.
  bool Finish();
  // Drops the muxer without a trailer.
  void Abandon();

 private:
  std::unique_ptr<ContainerWriter> writer_;
};

}  // namespace kysim
