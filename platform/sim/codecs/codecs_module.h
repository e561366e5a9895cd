// The pieces of the codecs module (platform/sim/codecs.h).
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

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

// The most FFmpeg may allocate at once: one plane of the largest picture a
// camera may send, in 16-bit samples, with room to spare. A camera's answer
// that declares more, or a frame that would grow past it, fails to allocate
// instead of taking the host's memory.
constexpr std::size_t kMaxFfmpegAllocation = 96u << 20;

// FFmpeg's messages go to the diagnostic log (warnings and errors, at most
// a few a second) from the first call on, and its allocations are capped
// (kMaxFfmpegAllocation).
void RouteFfmpegLog();

// FFmpeg has one log callback for the whole process, and anything else in it
// may install its own (GStreamer's libav plugin does when it loads, in the
// browser engine's web process where the control lives). A camera session
// claims it at each open: ours goes back in when it is not there, and the
// other one no longer gets FFmpeg's messages (FFmpeg cannot hand back the
// callback it had; those that are no camera session's go to the diagnostic
// log). The claim's number is then checked whenever the session's guards
// may judge what FFmpeg said: FfmpegLogIntact is false once a message of
// this thread since that claim may have gone elsewhere, and the session
// gives up.
unsigned ClaimFfmpegLog();
bool FfmpegLogIntact(unsigned claim);

// Who FFmpeg's messages on this thread are about while it is set (a camera
// session running FFmpeg's calls): it sees every message first, of any
// level, and its secrets are taken out of those logged.
class FfmpegLogWatcher {
 public:
  virtual ~FfmpegLogWatcher() = default;
  virtual void Watch(void* context, int level, const char* format, va_list args) = 0;
  virtual const std::vector<std::string>& Secrets() const = 0;
};

class WatchFfmpegLog {
 public:
  explicit WatchFfmpegLog(FfmpegLogWatcher* watcher);
  ~WatchFfmpegLog();
  WatchFfmpegLog(const WatchFfmpegLog&) = delete;
  WatchFfmpegLog& operator=(const WatchFfmpegLog&) = delete;

 private:
  FfmpegLogWatcher* const previous_;
};

// The budget of every camera decoder of the process (kCameraPictureBudget).
// Take answers false, taking nothing, when the bytes do not fit.
bool TakePictureMemory(std::size_t bytes);
void GivePictureMemory(std::size_t bytes);
std::size_t PictureMemoryTaken();
// The tables FFmpeg's decoder keeps beside each picture of that size, and
// its own for pictures of that size: as FFmpeg allocates them, at their most
// where the stream's block sizes decide (FFmpeg does not say them).
std::size_t PictureTableBytes(VideoCodec codec, int width, int height);
std::size_t DecoderTableBytes(VideoCodec codec, int width, int height);

// The text without the user information of the addresses in it, and with
// each secret (of three characters or more) replaced.
std::string WithoutSecrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace kysim
