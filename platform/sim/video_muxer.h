// Encoded video into a container file with FFmpeg's muxers: AVI, MP4 or the
// bare MPEG-4 stream. The bytes go to an output of the caller's (a file it
// opened), so each caller keeps its own way of writing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kysim {

enum class VideoContainer { kAvi, kMp4, kBare };

// The container a file name asks for: ".avi" and ".mp4" in any case; false
// for any other name.
bool ContainerOfName(const std::string& path, VideoContainer* out);

// Where the muxer's bytes go. Write puts them at the current position;
// Seek moves it (whence as lseek's) and answers the new position, or -1.
class MuxOutput {
 public:
  virtual ~MuxOutput() = default;
  virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
  virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
  // The file's size, or -1.
  virtual std::int64_t Size() = 0;
};

struct VideoStreamInfo {
  int width = 0;
  int height = 0;
  int timeBaseNum = 1;  // time stamps count num / den seconds
  int timeBaseDen = 25;
  std::vector<std::uint8_t> extradata;  // the encoder's stream header
};

struct MuxOptions {
  // MP4 as a fragment per frame after an empty header, so the file plays
  // whole at every moment: cut after any frame it still opens.
  bool fragmentEachFrame = false;
  // Each frame reaches the output when its Write returns, not later.
  bool flushEachFrame = false;
  // Frames go to the output straight from the caller's buffer, in one
  // piece; the container's own bytes are gathered first.
  bool directFrames = false;
};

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
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kysim
