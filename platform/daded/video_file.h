// Recorded segments as real video: the test cards of a segment encoded as
// MPEG-4 Part 2 video (FFmpeg's own encoder) and muxed into the container a
// file name asks for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/card_encoder.h"

namespace daded_standin {

struct EncodedRecording {
  int width = 0;
  int height = 0;
  int timeBaseNum = 1;  // seconds per frame = num / den
  int timeBaseDen = 1;
  std::vector<std::uint8_t> extradata;  // the stream header
  using Packet = kysim::VideoPacket;
  std::vector<Packet> packets;  // one per frame, frame i at i * num / den seconds
  std::uint64_t bytes = 0;
};

struct RecordingKey {
  std::string device;
  std::uint32_t channel = 0;
  // What was recorded, [begin, end) in recorded wall-clock ms, in order; the
  // time between them is left out of the video.
  std::vector<std::pair<std::int64_t, std::int64_t>> pieces;
  int width = 0;
  int height = 0;
  int fps = 0;
  int maxFrames = 0;
  bool operator<(const RecordingKey& o) const;
};

// The cards of channel over its recorded pieces at fps frames per recorded
// second, at most maxFrames (longer frames then), so the video lasts exactly
// the recorded time. Kept in a small cache: the device encodes a segment
// once, as it recorded it once. Null when encoding failed or nothing was
// recorded.
std::shared_ptr<const EncodedRecording> EncodeRecording(const RecordingKey& key);

// Writes an encoded recording into a file: "avi", "mp4", or "m4v" (the bare
// MPEG-4 stream).
class VideoFileWriter {
 public:
  VideoFileWriter();
  ~VideoFileWriter();  // an unfinished file is closed as it is
  VideoFileWriter(const VideoFileWriter&) = delete;
  VideoFileWriter& operator=(const VideoFileWriter&) = delete;

  // Writes into fd, a new file's descriptor, which the writer owns from here
  // on (closed also when the open fails). The writer keeps the recording:
  // frames not yet written wait in it.
  bool Open(int fd, const std::string& format, std::shared_ptr<const EncodedRecording> recording);
  bool Write(std::size_t index);  // frame index of the recording
  bool Finish();                  // trailer, its data on the disk, and close
  void Abandon();                 // closes an unfinished file as it is
  // The system's reason (an errno value) of the write or close that failed;
  // 0 when none did.
  int error() const;

 private:
  void Close();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int error_ = 0;  // of the file closed
};

// "avi" for ".avi", "mp4" for ".mp4" (any case), "m4v" for anything else.
std::string ContainerFor(const std::string& path);

}  // namespace daded_standin
