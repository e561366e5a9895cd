/*
 * Plays a file through the video reader and turns each decoded picture into the frame number read
 * off its test card, with -1 where no card is found. The format, size and duration come from the
 * reader's result once the file has been read.
 */
#include "tests/support/played_video.h"

#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/video_reader.h"

namespace video_reader {

std::optional<PlayedVideo> Play(const std::string& file) {
  PlayedVideo video;
  Options options;
  options.pictures = [&](const uint32_t* argb, int width, int height) {
    // The whole picture is searched for the card.
    const int rect[4] = {0, 0, width, height};
    VaVediTestCard card{};
    video.cards.push_back(VaVediTestReadCard(argb, width, rect, &card) ? card.frameNumber : -1);
    return true;
  };
  const std::optional<File> read = Read(file, options);
  if (!read) return std::nullopt;
  video.format = read->format;
  video.width = read->width;
  video.height = read->height;
  // Prefers the reported duration and falls back to the stream's when that is not positive.
  video.seconds = read->seconds > 0 ? read->seconds : read->streamSeconds;
  return video;
}

std::vector<int64_t> Numbers(int64_t first, int count) {
  std::vector<int64_t> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = first + i;
  return out;
}

}  // namespace video_reader
