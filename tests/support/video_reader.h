// Video files read back as a player reads them, with FFmpeg's libraries.
// Those sit in a module of their own beside the test programs
// (libkytest_video_reader.so, video_reader_module.cpp), loaded by the first
// read: a test process that reads no video maps none of the hundred-odd
// libraries they need.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace video_reader {

struct Options {
  // Looks into the streams first, as a player does (a file it cannot make
  // out does not open); off, only what the container's headers say.
  bool probe = true;
  // Keeps every packet of the video stream, as read.
  bool packets = false;
  // Decodes the video stream and hands over each picture in turn as ARGB32
  // rows of width words, as the player's cards are read; false from it ends
  // the reading there.
  std::function<bool(const std::uint32_t* argb, int width, int height)> pictures;
};

struct File {
  std::string format;  // the demuxer that took it, as FFmpeg names it
  int streams = 0;
  // Of the video stream:
  std::string codec;  // as FFmpeg names it ("mpeg4")
  int width = 0;
  int height = 0;
  double seconds = -1;        // how long the file says it plays; -1: it does not say
  double streamSeconds = -1;  // how long the stream says it lasts; -1: it does not say
  std::vector<std::vector<std::uint8_t>> packets;
  // Each packet's decode and presentation time in seconds (NaN: none).
  std::vector<double> packetDts;
  std::vector<double> packetPts;
};

// Nothing when the file does not open, holds no video stream, or a picture
// asked for cannot be decoded (or the module cannot be loaded: a test failure
// says why).
std::optional<File> Read(const std::string& path, const Options& options = {});

}  // namespace video_reader

// The module's one export.
extern "C" bool KyTestReadVideo(const std::string& path, const video_reader::Options& options,
                                video_reader::File* out);
