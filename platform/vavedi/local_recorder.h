// Local recording of one play instance: every frame the instance takes goes
// to the file of the running recording. A name ending in ".avi" or ".mp4"
// gets real video of that container: the card the player draws for each
// frame, encoded as MPEG-4 on the recording's own thread (video_recording.h).
// Any other name gets the frames as received, the player's own format. A
// frame that cannot be written (the disk is full) ends the recording at
// once: the file keeps the whole frames written before it, still a file
// that plays, and is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sim/video_muxer.h"

namespace vavedi_standin {

class VideoRecording;

// Creates the file of a recording, new, at a Windows path (UTF-8); its
// descriptor, or -1.
int OpenRecordFile(const char* pathUtf8);

// The bytes of a recording's file on the recordings' disk: what would grow
// the file past the space left (LocalRecorder::SetSpaceLeft) is refused as
// on a full disk, after what still fits.
class RecordOutput final : public kysim::MuxOutput {
 public:
  explicit RecordOutput(int fd) : fd_(fd) {}
  ~RecordOutput() override;
  RecordOutput(const RecordOutput&) = delete;
  RecordOutput& operator=(const RecordOutput&) = delete;

  bool Write(const std::uint8_t* data, std::size_t size) override;
  std::int64_t Seek(std::int64_t offset, int whence) override;
  std::int64_t Size() override { return size_; }
  // Cuts the file back to size bytes (where its last whole frame ends).
  void Cut(std::int64_t size);
  // Reads up to size bytes from at; how many it read.
  std::size_t ReadAt(std::int64_t at, std::uint8_t* data, std::size_t size);
  // False when the file could not be closed as written.
  bool Close();

 private:
  int fd_;
  std::int64_t pos_ = 0;
  std::int64_t size_ = 0;
};

class LocalRecorder {
 public:
  enum class State : std::uint8_t { kNone, kRecording, kFailed };

  // recordedCards: the frames are recorded ones (the player's cards say
  // "Playback"). onFailed runs on the recording's thread when a write of a
  // video recording failed and ended it; no lock of the recorder is held.
  LocalRecorder(bool recordedCards, std::function<void()> onFailed);
  ~LocalRecorder();
  LocalRecorder(const LocalRecorder&) = delete;
  LocalRecorder& operator=(const LocalRecorder&) = delete;

  // The path is a Windows path; the file is made new (kyplat::CreateNewFile).
  // A second start ends the first recording first. False when the file
  // cannot be created, its name is taken or the path is refused.
  bool Start(const char* pathUtf8);
  // Ends the recording, the frames it took written first. kRecording when
  // it was stopped as it should; kFailed when its file could not be written
  // (now or earlier); kNone when nothing recorded.
  State Stop();
  // The frame the instance took. True when this write failed and so ended a
  // recording in the player's own format (written at once); a video
  // recording reports its failure through onFailed.
  bool Write(const void* data, std::size_t length);
  State state();
  // Until every frame taken so far is in the file or the recording ended
  // (true); false after the timeout.
  bool WaitWritten(unsigned timeoutMs);

  // Test control: local recordings may write that many more bytes in all,
  // then a write fails as on a full disk (after writing what still fits);
  // -1 (the default) for no limit.
  static void SetSpaceLeft(std::int64_t bytes);

 private:
  const bool recordedCards_;
  const std::function<void()> onFailed_;
  std::mutex mu_;
  // A recording in the player's own format.
  std::unique_ptr<RecordOutput> native_;
  std::int64_t whole_ = 0;  // bytes of the whole frames written
  bool failed_ = false;
  // A video recording.
  std::shared_ptr<VideoRecording> video_;
};

}  // namespace vavedi_standin
