// What a recording plays, read back as a player reads it: its container, its
// size, how long it plays and the frame number on the test card of each of
// its pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace video_reader {

struct PlayedVideo {
  std::string format;  // the demuxer that took it
  int width = 0;
  int height = 0;
  double seconds = 0;  // how long it plays
  // The frame number on the card of each decoded picture, in order; -1 for
  // a picture that carries no card.
  std::vector<int64_t> cards;
};

// Nothing when the file does not play.
std::optional<PlayedVideo> Play(const std::string& file);

// Frame numbers first, first + 1, ... count of them.
std::vector<int64_t> Numbers(int64_t first, int count);

}  // namespace video_reader
