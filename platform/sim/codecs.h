// FFmpeg's part of the simulations (the MPEG-4 encoder and the container
// muxers) sits in a module of its own beside the libraries,
// libkysim_codecs.so, loaded the first time a library writes video: FFmpeg
// and what it needs are about 130 shared libraries, which a process that
// never downloads or records (most tests, most of the host's runs) would
// otherwise map at every start. The module's one export, KySimCodecs, answers
// the table below; what crosses is C++ of this same build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  virtual bool Write(const std::uint8_t* data, std::size_t size, bool key, std::int64_t pts,
                     std::int64_t duration) = 0;
  // The trailer (the index, the sizes); false when anything failed.
  virtual bool Finish() = 0;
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
};

// Changes whenever the table or the classes above change.
constexpr int kCodecsVersion = 1;

// The module beside the library (or program) holding this code, loaded on
// the first call. Null when it cannot be loaded: then one line on standard
// error and in the diagnostic log says why, once, and every later call
// answers null at once.
const Codecs* LoadCodecs();

// Tests: LoadCodecs loads the module at path from now on (empty: the one
// beside the library again), and says again once when it cannot. What the
// module loaded before made stays valid.
void SetCodecsPath(const std::string& path);

// The module's file name.
constexpr const char* kCodecsModule = "libkysim_codecs.so";

}  // namespace kysim

extern "C" const kysim::Codecs* KySimCodecs();
