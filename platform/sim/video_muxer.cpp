/*
 * Picks a container from a file name's extension, repairs the header of an AVI that was cut short,
 * and wraps a container writer made by the codecs module. VideoMuxer holds at most one writer:
 * Open loads the codecs and makes it, each Write passes a packet to it, and Finish writes the
 * trailer and drops it, while Abandon drops it with no trailer. Once the writer is gone, every
 * call but Open fails.
 */
#include "platform/sim/video_muxer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace kysim {

bool ContainerOfName(const std::string& path, VideoContainer* out) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  // A dot before the last slash belongs to a directory name, so "a.b/file" has no extension.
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

void SealCutAvi(ReadableMuxOutput& file, std::uint32_t frames) {
  constexpr std::uint32_t kOpen = 0xFFFFFFFFu;  // a size the muxer has not set yet
  std::vector<std::uint8_t> head(64 << 10);
  const std::size_t got = file.ReadAt(0, head.data(), head.size());
  const std::int64_t size = file.Size();
  auto tag = [&](std::size_t at, const char* name) {
    return at + 4 <= got && std::memcmp(&head[at], name, 4) == 0;
  };
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= got) std::memcpy(&v, &head[at], 4);
    return v;
  };
  auto put = [&](std::size_t at, std::uint64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    std::uint8_t bytes[4];
    std::memcpy(bytes, &v, 4);
    if (file.Seek(static_cast<std::int64_t>(at), SEEK_SET) >= 0) file.Write(bytes, 4);
  };
  // Only a RIFF whose size still holds the open marker is patched; any other file is left
  // untouched.
  if (got < 12 || size < 12 || !tag(0, "RIFF") || !tag(8, "AVI ") || u32(4) != kOpen) return;
  // The RIFF size counts everything after its 8-byte header: a 1000-byte file gets 992.
  put(4, static_cast<std::uint64_t>(size) - 8);
  bool streamCounted = false;
  // The chunks of a list from begin to end, lists of the header entered.
  std::function<bool(std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end) {
    while (at + 8 <= end) {
      const std::uint32_t length = u32(at + 4);
      if (tag(at, "LIST") && tag(at + 8, "movi")) {
        // The movi list then runs to the end of the file, and the walk stops here because frames
        // follow.
        if (length == kOpen) put(at + 4, static_cast<std::uint64_t>(size) - (at + 8));
        return true;
      }
      if (tag(at, "LIST")) {
        if (walk(at + 12, std::min<std::size_t>(end, at + 8 + length))) return true;
      } else if (tag(at, "avih")) {
        put(at + 8 + 16, frames);  // total frames
      } else if (tag(at, "strh") && !streamCounted) {
        put(at + 8 + 32, frames);  // the stream's length
        streamCounted = true;
      } else if (tag(at, "dmlh")) {
        put(at + 8, frames);  // total frames of the extended header
      }
      // Chunks are padded to an even size: a 5-byte chunk takes 8 + 5 + 1 = 14 bytes.
      at += 8 + static_cast<std::size_t>(length) + (length & 1);
    }
    return false;
  };
  walk(12, got);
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
  // The decode time equals pts here, for streams whose frames are not reordered.
  return Write(MuxPacket{data, size, key, pts, pts, duration});
}

bool VideoMuxer::Write(const MuxPacket& packet) { return writer_ && writer_->Write(packet); }

bool VideoMuxer::Finish() {
  if (!writer_) return false;
  const bool ok = writer_->Finish();
  // Later Writes and Finish fail until Open is called again.
  writer_.reset();
  return ok;
}

}  // namespace kysim
