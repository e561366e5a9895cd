// FFmpeg's part of the two libraries (the MPEG-4 encoder, the container
// muxers, and for real cameras the RTSP client, the decoders and the
// scaler) sits in a module of its own beside the libraries,
// libkysim_codecs.so, loaded the first time a library writes video or
// meets a camera: FFmpeg and what it needs are about 130 shared libraries,
// which a process that never downloads, records or plays a camera (most
// tests, most of the host's runs) would otherwise map at every start. The
// module's one export, KySimCodecs, answers the table below; what crosses is
// C++ of this same build. From the module's load on, FFmpeg's own warnings
// and errors go to the diagnostic log, without the credentials its RTSP
// client would print in addresses; its allocations are capped at what the
// largest picture a camera may send needs (kMaxPictureLongSide).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/video_codecs.h"

namespace kysim {

// One encoded frame.
struct VideoPacket {
  std::vector<std::uint8_t> data;
  bool key = false;
};

enum class VideoContainer { kAvi, kMp4, kBare };

// Where a muxer's bytes go. Write puts them at the current position;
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
  VideoCodec codec = VideoCodec::kMpeg4;
  int width = 0;
  int height = 0;
  int timeBaseNum = 1;  // time stamps count num / den seconds
  int timeBaseDen = 25;
  std::uint32_t frameRateMilli = 0;     // frames per 1000 s; 0: one per time stamp unit
  std::vector<std::uint8_t> extradata;  // the encoder's stream header
};

// One frame for a muxer: its bytes (borrowed), in decode order.
struct MuxPacket {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  bool key = false;
  std::int64_t pts = 0;  // in the stream's time base, growing unless B-frames reorder them
  std::int64_t dts = 0;  // growing
  std::int64_t duration = 0;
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

// Pictures of one size, 32-bit BGRA rows of width * 4 bytes, encoded as
// MPEG-4 Part 2 (FFmpeg's own encoder). One packet comes out per picture:
// the encoder keeps none back.
class PictureEncoder {
 public:
  virtual ~PictureEncoder() = default;
  // The stream header a container keeps apart from the frames.
  virtual const std::vector<std::uint8_t>& Extradata() const = 0;
  // pts must grow from picture to picture; key forces a key frame.
  virtual bool Encode(const std::uint8_t* bgra, bool key, std::int64_t pts,
                      std::vector<VideoPacket>* out) = 0;
  virtual bool Flush(std::vector<VideoPacket>* out) = 0;
};

// A container file being written; deleting it unfinished leaves the file
// as it is.
class ContainerWriter {
 public:
  virtual ~ContainerWriter() = default;
  virtual bool Write(const MuxPacket& packet) = 0;
  // The trailer (the index, the sizes); false when anything failed.
  virtual bool Finish() = 0;
};

// ---- real cameras --------------------------------------------------------------

// A picture a decoder made, as it made it (in the codec's pixel format).
// Never changes: threads may share it.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
};

// Decodes one stream's frames, in decode order, on one thread at a time.
class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // One frame; *out gets the newest picture that came out of it (left as
  // it was when none did). False when the decoder refused the frame (a
  // broken one, or one whose references are missing); the next key frame
  // decodes again.
  virtual bool Decode(const std::uint8_t* data, std::size_t size, std::int64_t pts,
                      std::shared_ptr<const Picture>* out) = 0;
  // Why the decoder refuses the stream for good, in words for the log, or
  // empty: what it needs does not fit in what is left of
  // kCameraPictureBudget. Decode answers false from then on.
  virtual const std::string& Refused() const = 0;
};

// Pictures into 32-bit BGRA (opaque), cut and scaled, in two steps: the
// scale, which takes most of the time, and the write of the scaled picture
// into the target, which a caller may do under the target's lock. One
// thread at a time.
class PictureScaler {
 public:
  virtual ~PictureScaler() = default;
  // Scales the source area (x, y, width, height in the picture's pixels;
  // odd corners move to the chroma grid) to targetWidth x targetHeight,
  // kept for Write; the picture must live until then.
  virtual bool Scale(const Picture& picture, int x, int y, int width, int height, int targetWidth,
                     int targetHeight) = 0;
  // The last scaled picture into a target of its size, rows of stride bytes.
  virtual bool Write(std::uint8_t* bgra, int stride) = 0;
};

// Why a camera session did not open.
enum class CameraRefusal {
  kNone,
  kCredentials,  // the camera refused the user name or password (401, 403), or they
                 // cannot be sent (a user name with ':')
  kUnreachable,  // nothing answered in time, the address cannot be reached or the
                 // name not looked up
  kNoStream,     // the camera answered but has no video there, or refused it
  kRefused,      // the camera asked for what it may not have (a redirect elsewhere,
                 // RTP to another address, more than a picture or an answer may be)
  kStopped,      // the stop flag was raised
  kCodec,        // the camera's video is in a codec none of ours (CameraOpen::why names it)
};

// The largest picture a camera may send, either way round (8K); larger ones
// are refused before anything is decoded.
constexpr int kMaxPictureLongSide = 7680;
constexpr int kMaxPictureShortSide = 4320;
// Its pixels: FFmpeg's max_pixels for every decoder of a camera's pictures.
constexpr std::int64_t kMaxPicturePixels =
    static_cast<std::int64_t>(kMaxPictureLongSide) * kMaxPictureShortSide;
inline bool PictureTooLarge(int width, int height) {
  const int longSide = width > height ? width : height;
  const int shortSide = width > height ? height : width;
  return longSide > kMaxPictureLongSide || shortSide > kMaxPictureShortSide;
}

// The bytes every camera decoder of the process may hold at once, together:
// their pictures (the references, those waiting for their turn, those the
// player shows), the tables FFmpeg keeps beside each (H.264's motion
// vectors: about a third as much again) and its own. When FFmpeg's decoder
// asks for its first picture of a size (it has read the stream's parameter
// sets then), the decoder reserves what they say it needs at the least (its
// reference pictures and the one it decodes), then counts what FFmpeg
// allocates, as long as its pools keep it; a stream that does not fit in
// what is left is refused (VideoDecoder::Refused), whatever the number of
// cameras and panes. What FFmpeg holds of a frame while it comes takes from
// the same budget. Nothing else of FFmpeg decodes a camera's pictures: the
// look at a stream before it plays decodes none.
constexpr std::size_t kCameraPictureBudget = 640u << 20;

struct CameraAddress {
  std::string url;  // rtsp://host[:port]/path, without user information
  std::string user;
  std::string password;
  bool tcp = true;  // RTP interleaved in the RTSP connection, else over UDP
};

// The video a session delivers.
struct CameraStreamInfo {
  VideoCodec codec = VideoCodec::kH264;
  int width = 0;  // as the camera describes the stream; 0 when it does not
  int height = 0;
  std::uint32_t frameRateMilli = 0;  // frames per 1000 s; 0 unknown
  int reorder = 0;                   // frames B-frames move at most
  std::vector<std::uint8_t> config;  // the codec's configuration (SPS, PPS, ...); may be empty
};

struct CameraPacket {
  const std::uint8_t* data = nullptr;  // valid until the next Read
  std::size_t size = 0;
  bool key = false;
  std::int64_t ptsUs = 0;  // on the session's clock
  std::int64_t dtsUs = 0;
};

// One RTSP session with a camera, playing one video stream. Every wait in
// it gives up once the stop flag is raised (within about 100 ms) or, when
// `limitMs` passes without the camera answering.
class CameraSession {
 public:
  virtual ~CameraSession() = default;  // tears the session down (bounded)
  virtual const CameraStreamInfo& Info() const = 0;
  // The next frame of the video; false when the stream ended, broke or sent
  // nothing for limitMs (the camera stalled), or on the stop flag.
  virtual bool Read(CameraPacket* out) = 0;
  // Why the last Read answered false, in words for the log.
  virtual const std::string& Why() const = 0;
};

struct CameraOpen {
  CameraAddress address;
  unsigned limitMs = 5000;
  // Polled while waiting; true gives up.
  std::function<bool()> stop;
  // Only asks for the stream's description (a login's check): the session
  // answers nothing more, and is null even when it opened.
  bool describeOnly = false;
  // When set, gets why the session did not open, in words for the log
  // (without the credentials); for kCodec it names the codec as FFmpeg does.
  std::string* why = nullptr;
};

struct Codecs {
  int version;  // kCodecsVersion of the build that made the module
  // Null when the encoder cannot be made (a side below 16 pixels, a time
  // base the format cannot carry). Time stamps count num / den seconds; a
  // key frame comes at least every gop pictures.
  PictureEncoder* (*newEncoder)(int width, int height, int timeBaseNum, int timeBaseDen, int gop);
  // Writes the container's header first; null when that failed. The output
  // must outlive the writer.
  ContainerWriter* (*newWriter)(VideoContainer container, const VideoStreamInfo& stream,
                                MuxOutput* output, const MuxOptions& options);
  // num / den as the nearest fraction with both parts at most max.
  void (*reduce)(std::int64_t num, std::int64_t den, std::int64_t max, int* outNum, int* outDen);
  // A camera session, or null with the reason (kNone with describeOnly when
  // the camera answered).
  CameraSession* (*openCamera)(const CameraOpen& open, CameraRefusal* refusal);
  // Null when the codec has no decoder. config: the stream's configuration,
  // may be empty. threads: 1 or more, the decoder's own slice threads.
  VideoDecoder* (*newDecoder)(VideoCodec codec, const std::uint8_t* config, std::size_t configSize,
                              int threads);
  PictureScaler* (*newScaler)();
  // The player's word to a camera's reader, across the two libraries: the
  // pictures of that session (sim_frame.h's session, unique in the process)
  // are refused, why in words for the log (VideoDecoder::Refused). The
  // reader takes it (false when there is none) and ends the session.
  void (*refuseSession)(std::uint32_t session, const std::string& why);
  bool (*takeSessionRefusal)(std::uint32_t session, std::string* why);
  // The bytes of kCameraPictureBudget the decoders hold now.
  std::size_t (*pictureMemory)();
};

// Changes whenever the table or the classes above change.
constexpr int kCodecsVersion = 6;

// The module beside the library (or program) holding this code, loaded on
// the first call. Null when it cannot be loaded: then one line on standard
// error and in the diagnostic log says why, once, and every later call
// answers null at once.
const Codecs* LoadCodecs();
// Why LoadCodecs answered null (the module's path and the loader's words).
std::string CodecsError();

// Tests: LoadCodecs loads the module at path from now on (empty: the one
// beside the library again), and says again once when it cannot. What the
// module loaded before made stays valid.
void SetCodecsPath(const std::string& path);

// The module's file name.
constexpr const char* kCodecsModule = "libkysim_codecs.so";

}  // namespace kysim

extern "C" const kysim::Codecs* KySimCodecs();
