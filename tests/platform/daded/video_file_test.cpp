// The download's file writer on its own: frames of awkward sizes (many tiny
// ones, ones larger than a write, odd ones the AVI pads) come back from the
// file byte for byte and in order, in every container; a file that cannot be
// written is never reported finished.
#include "platform/daded/video_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/video_reader.h"

namespace daded_standin {
namespace {

namespace fs = std::filesystem;

// Frames of the given sizes, their bytes a running pattern that shows any
// byte out of place.
std::shared_ptr<const EncodedRecording> Recording(const std::vector<std::size_t>& sizes) {
  auto rec = std::make_shared<EncodedRecording>();
  rec->width = 64;
  rec->height = 48;
  rec->timeBaseNum = 1;
  rec->timeBaseDen = 25;
  rec->extradata = {0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0xB5, 0x09};
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EncodedRecording::Packet p;
    p.data.resize(sizes[i]);
    for (std::uint8_t& b : p.data) {
      x = x * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(x >> 23);
    }
    p.key = i % 10 == 0;
    rec->bytes += p.data.size();
    rec->packets.push_back(std::move(p));
  }
  return rec;
}

// The frames as the container hands them out. Their bytes are made up: the
// file is not probed, which would decode them.
std::vector<std::vector<std::uint8_t>> ReadFrames(const std::string& path) {
  video_reader::Options options;
  options.probe = false;
  options.packets = true;
  std::optional<video_reader::File> file = video_reader::Read(path, options);
  return file ? std::move(file->packets) : std::vector<std::vector<std::uint8_t>>{};
}

// The writer takes a descriptor; the tests write over their own files.
int OpenForWriting(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SizesCase {
  const char* label;
  std::vector<std::size_t> sizes;
};

std::vector<std::size_t> Repeat(std::vector<std::size_t> pattern, std::size_t times) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
  return out;
}

class VideoFileFrames : public ::testing::TestWithParam<SizesCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kyvideo-video-file-" + std::to_string(::getpid()) + "-" + GetParam().label);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(VideoFileFrames, ComeBackInOrderByteForByte) {
  const auto rec = Recording(GetParam().sizes);
  for (const char* format : {"avi", "mp4", "m4v"}) {
    SCOPED_TRACE(format);
    const std::string path = (dir_ / (std::string("f.") + format)).string();
    {
      VideoFileWriter writer;
      ASSERT_TRUE(writer.Open(OpenForWriting(path), format, rec));
      for (std::size_t i = 0; i < rec->packets.size(); ++i) ASSERT_TRUE(writer.Write(i));
      ASSERT_TRUE(writer.Finish());
    }
    if (std::string(format) == "m4v") {
      // The bare stream: its header, then the frames, nothing between.
      std::vector<std::uint8_t> expected = rec->extradata;
      for (const auto& p : rec->packets)
        expected.insert(expected.end(), p.data.begin(), p.data.end());
      EXPECT_TRUE(ReadBytes(path) == expected);
      continue;
    }
    const auto frames = ReadFrames(path);
    ASSERT_EQ(frames.size(), rec->packets.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
      ASSERT_TRUE(frames[i] == rec->packets[i].data) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, VideoFileFrames,
                         ::testing::Values(
                             // More pieces than one gathered write takes.
                             SizesCase{"ManyTinyFrames", Repeat({1, 37, 200, 3}, 1500)},
                             // Frames larger than a write, odd sizes, tiny ones between.
                             SizesCase{"FramesAcrossWrites",
                                       Repeat({300001, 17, (1u << 20) + 3, 70001, 1, 524288}, 3)},
                             SizesCase{"OneFrame", {5}}),
                         [](const auto& info) { return std::string(info.param.label); });

// The writer writes up to whole MiB of the file and keeps the rest back.
// Here an AVI chunk header (the muxer's own bytes, copied) lies across such
// a boundary while other copied bytes wait: what the writer copied must stay
// until it is written.
TEST(VideoFile, AChunkHeaderAcrossAWriteBoundary) {
  const fs::path dir =
      fs::temp_directory_path() / ("kyvideo-video-file-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "f.avi").string();
  auto write = [&](const std::shared_ptr<const EncodedRecording>& rec) {
    VideoFileWriter writer;
    bool ok = writer.Open(OpenForWriting(path), "avi", rec);
    for (std::size_t i = 0; ok && i < rec->packets.size(); ++i) ok = writer.Write(i);
    return ok && writer.Finish();
  };
  // Where the first frame's bytes start: after the headers.
  const auto probe = Recording({4096});
  ASSERT_TRUE(write(probe));
  const auto bytes = ReadBytes(path);
  const auto& first = probe->packets[0].data;
  const auto found = std::search(bytes.begin(), bytes.end(), first.begin(), first.end());
  ASSERT_NE(found, bytes.end());
  const auto headers = static_cast<std::size_t>(found - bytes.begin());
  constexpr std::size_t kMiB = 1 << 20;
  constexpr std::size_t kChunkHeader = 8;
  ASSERT_LT(headers, kMiB / 2);
  for (std::size_t before = 1; before < kChunkHeader; ++before) {
    SCOPED_TRACE(before);
    // The first frame runs past 1 MiB; the third frame's chunk header starts
    // this many bytes before 2 MiB (one later when the second frame is
    // padded), while the second's waits.
    const std::size_t firstSize = kMiB - headers + 1000;
    const std::size_t secondAt = headers + firstSize + kChunkHeader;
    const std::size_t secondSize = 2 * kMiB - before - secondAt;
    std::vector<std::size_t> sizes{firstSize, secondSize};
    for (std::size_t i = 0; i < 8; ++i) sizes.push_back(3000 + i);
    const auto rec = Recording(sizes);
    ASSERT_TRUE(write(rec));
    const auto frames = ReadFrames(path);
    ASSERT_EQ(frames.size(), rec->packets.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
      ASSERT_TRUE(frames[i] == rec->packets[i].data) << "frame " << i;
  }
  fs::remove_all(dir);
}

TEST(VideoFile, AFileThatCannotBeWrittenIsNotFinished) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto rec = Recording(Repeat({40000, 900}, 40));
  for (const char* format : {"avi", "mp4", "m4v"}) {
    SCOPED_TRACE(format);
    VideoFileWriter writer;
    if (!writer.Open(OpenForWriting("/dev/full"), format, rec))
      continue;  // refused at once: fine too
    bool ok = true;
    for (std::size_t i = 0; ok && i < rec->packets.size(); ++i) ok = writer.Write(i);
    EXPECT_FALSE(ok && writer.Finish());
  }
}

}  // namespace
}  // namespace daded_standin
