// Encoded video into a container file with FFmpeg's muxers (in the codecs
// module, codecs.h, loaded at the first Open): AVI, MP4 or the bare MPEG-4
// stream, or a camera's frames as they came. The bytes go to an output of the caller's (a file it
// opened), so each caller keeps its own way of writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/codecs.h"

namespace kysim {

// The container a file name asks for: ".avi" and ".mp4" in any case; false
// for any other name.
bool ContainerOfName(const std::string& path, VideoContainer* out);

// A muxer's output that can be read back as well.
class ReadableMuxOutput : public MuxOutput {
 public:
  // Reads up to size bytes from at; how many it read.
  virtual std::size_t ReadAt(std::int64_t at, std::uint8_t* data, std::size_t size) = 0;
};

// An AVI that was cut back to the end of its last whole frame (a write
// failed) has no index, and its header still holds the sizes and counts it
// was begun with. Sets them in place to what the file holds, `frames` frames
// (nothing grows), so that players take it as a whole file. A file already
// past its first RIFF (over a GiB), or no AVI, is left as it is.
void SealCutAvi(ReadableMuxOutput& file, std::uint32_t frames);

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
  // One frame with times of its own (B-frames come before the pictures
  // they follow).
  bool Write(const MuxPacket& packet);
  // The trailer (the index, the sizes); false when anything failed.
  bool Finish();
  // Drops the muxer without a trailer.
  void Abandon();

 private:
  std::unique_ptr<ContainerWriter> writer_;
};

}  // namespace kysim
